/*
 * Holds the settings of one microcontroller part and turns them into grid groups, file records and
 * C initialisation code. The base class drives the work in slots (after the basic interval timer,
 * the external interrupts and the watch-dog timer), and the Read, Write, Build and Emit methods
 * place this part's blocks around its own. Edits land in plain members through StoreOwnEdit;
 * Compute then derives the achievable values from the system clock, and ShowOwnGroup puts them
 * back into the grid. The emitters print those derived values, so Compute has to run after a
 * change and before code is generated.
 */
#include "devices/touch/Ebrel03.h"

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/clock/ClockRecords.h"
#include "devices/blocks/clock/RcPllClock.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/touch/EbrelCommon.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// Vector numbers passed to the emitters. Each equals the position of its name in the list of
// InitVectorTable, counted from 0 (SIO is entry 11, WT entry 20), so the two have to change
// together.
constexpr int kVecExt10 = 1, kVecExt12 = 2, kVecKey = 5, kVecSio = 11, kVecTimer0 = 13, kVecWt = 20;

const char* const kClockSource[] = {"Internal RC", "External", "PLL", ""};
// The grid labels and the frequencies in Hz below are matched by index; a new entry needs a place
// in both, and the limit of 4 used with this index has to follow.
const char* const kInternalFreq[] = {"1.0", "2.0", "4.0", "8.0", ""};
const double kInternalHz[] = {1000000.0, 2000000.0, 4000000.0, 8000000.0};
// kPllFreq, kPllHz and kPllCode are three columns of one table with 16 rows. Index 5, for example,
// is shown as 9.011, computes with 9011000 Hz and has code 5, so PLLCR gets 10. Reordering one
// column alone would program another frequency than the one shown.
const char* const kPllFreq[] = {"19.988", "18.022", "14.025", "11.993", "9.994", "9.011", "7.012", "5.997",
                                "4.997",  "4.506",  "3.506",  "2.998",  "2.499", "2.253", "1.753", "1.499", ""};
const double kPllHz[] = {19988000.0, 18022000.0, 14025000.0, 11993000.0, 9994000.0, 9011000.0,
                         7012000.0,  5997000.0,  4997000.0,  4506000.0,  3506000.0, 2998000.0,
                         2499000.0,  2253000.0,  1753000.0,  1499000.0};
// PLLCR takes twice the code of the chosen frequency.
const int kPllCode[] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
// Limits in MHz for the external clock. They apply to a value read from a file, after scaling to
// Hz, and are handed to the helper that stores a typed one.
constexpr double kMinExtMHz = 1.0;
constexpr double kMaxExtMHz = 12.0;

const char* const kLvIndicator[] = {"Not use", "2.4V", "2.8V", "3.2V", "3.9V", ""};
// The code PORCR needs before the chip lets its power-on reset be switched off. Placeholder:
// the value must be confirmed against the chip's documentation before a generated project
// relies on disabling the power-on reset.
constexpr int kPorDisableCode = 0x5A;

// The position in this list is the number that EmitLCDInit shifts into LCDCRL and that the LCD
// record stores, so reordering the entries changes the meaning of existing files.
const char* const kDutyBias[] = {"1/8, 1/4, 80K", "1/6, 1/4, 80K", "1/5, 1/3, 80K",
                                 "1/4, 1/3, 80K", "1/3, 1/3, 80K", "1/3, 1/2, 80K",
                                 "1/3, 1/2, 160K", "1/2, 1/2, 80K", "1/2, 1/2, 160K", ""};
const char* const kLcdClock[] = {"WT_in / 256", "WT_in / 128", "WT_in / 64", "WT_in / 32", ""};

const common::QuadTimerTables& kTimerTables = common::QuadTimerPrescalers(false);

// Entries 0..7 are the keys, 10 and 12 the external interrupts.
constexpr ebrel::PartForm kForm{13, "WDTRC", 1, true, true};

}  // namespace

// Virtual calls made while the base is being constructed do not reach this class's overrides, so
// the defaults and the vector table are set up here, once the base part is complete.
CDev_Ebrel03::CDev_Ebrel03() : CEbrelDevice(kForm) {
  InitDefaults();
  InitVectorTable();
}

// ---- Settings and records -----------------------------------------------------------------

void CDev_Ebrel03::InitDefaults() {
  // The base resets its own settings first; the lines after it then set this part's values.
  CEbrelDevice::InitDefaults();
  clockSource = 0;
  internalClockIndex = 0;
  pllClockIndex = 0;
  externalClockHz = 8000000.0;
  porEnable = true;
  lviLevel = 0;
  // Assigning a fresh block puts back the initial value of every member at once, so a setting
  // added to the block needs no line here.
  buz = common::BuzzerBlock{};
  lcdDisplay = lcdExtBias = lcdPtrBias = false;
  lcdDutyBias = lcdClock = 0;
  lcdFrameHz = 0.0;
  sio = common::SioBlock{};
  for (auto& t : timers) t = timerSetting{};
  wt = common::WtBlock{};
}

// The BOD and the buzzer follow the basic interval timer; the LCD, SIO and timers the external
// interrupts; the watch timer the watch-dog timer.
void CDev_Ebrel03::ReadOwnRecords(const CDataReader* in) {
  // A missing record leaves the present values alone, so a file without it keeps whatever was set
  // before the read.
  if (auto rest = in->FindFirst("Bod")) {
    ScanRecord(*rest, "%d %d", {porEnable, lviLevel});
    // The level is also an index into the five entries of kLvIndicator, so a number from a file is
    // limited before the grid or EmitBODInit uses it.
    lviLevel = ClampIndex(lviLevel, 5, 0);
  }
  buz.Read(in);
  if (auto rest = in->FindFirst("LCD")) {
    ScanRecord(*rest, "%d %d %d %d %d", {lcdDisplay, lcdExtBias, lcdPtrBias, lcdDutyBias, lcdClock});
    lcdDutyBias = ClampIndex(lcdDutyBias, 9, 0);
    lcdClock = ClampIndex(lcdClock, 4, 0);
  }
  sio.Read(in);
  common::ReadQuadTimers(in, timers);
  wt.Read(in);
}

// The slots and the order within each mirror ReadOwnRecords, and each format string must list the
// same fields in the same order as its scan. The frame frequency is not written, since Compute
// derives it again from the stored settings.
void CDev_Ebrel03::WriteOwnRecords(CDataWriter* out, ebrel::Slot slot) {
  switch (slot) {
    case ebrel::Slot::AfterBit:
      out->Printf("Bod %d %d\n", porEnable, lviLevel);
      buz.Write(out);
      break;
    case ebrel::Slot::AfterExtInt:
      out->Printf("LCD %d %d %d %d %d\n", lcdDisplay, lcdExtBias, lcdPtrBias, lcdDutyBias, lcdClock);
      sio.Write(out);
      common::WriteQuadTimers(out, timers);
      break;
    case ebrel::Slot::AfterWdt:
      wt.Write(out);
      break;
  }
}

bool CDev_Ebrel03::ReadClock(const CDataReader* in) {
  // Without a usable clock record the method reports false and skips the limits below.
  if (!common::ReadClockRecord4(in, clockSource, internalClockIndex, pllClockIndex, externalClockHz)) return false;
  clockSource = ClampIndex(clockSource, 3, 0);
  internalClockIndex = ClampIndex(internalClockIndex, 4, 0);
  // The index picks the PLLCR code as well as the frequency.
  pllClockIndex = ClampIndex(pllClockIndex, 16, 0);
  // The value is in Hz, so the MHz limits are scaled: a stored 20000000 becomes 12000000.
  externalClockHz = ClampReal(externalClockHz, kMinExtMHz * 1000000, kMaxExtMHz * 1000000);
  return true;
}

bool CDev_Ebrel03::WriteClock(CDataWriter* out) {
  return common::WriteClockRecord4(out, clockSource, internalClockIndex, pllClockIndex, externalClockHz);
}

// The searches all work from this frequency, so it must not be zero. An unknown source or an index
// outside its table falls through to 1 MHz at the end.
double CDev_Ebrel03::GetSystemClock() {
  switch (clockSource) {
    case 0:
      if (internalClockIndex >= 0 && internalClockIndex < 4) return kInternalHz[internalClockIndex];
      break;
    case 1:
      return externalClockHz;
    case 2:
      if (pllClockIndex >= 0 && pllClockIndex < 16) return kPllHz[pllClockIndex];
      break;
    default:
      break;
  }
  return 1000000.0;
}

bool CDev_Ebrel03::PinHasFeature(int pin, int feature) {
  // Decides by the pin's name and not by its number. The debounce names are the bits that
  // EmitPortInit can write to P0DB (P00, P01) and P1DB (P10 to P17), so the two must agree.
  const std::string name = GetPinFunctionName(NameIndex(0), pin);
  switch (feature) {
    case PIN_PULLUP:
    case PIN_OPEN_DRAIN:
      return name != "P72";
    case PIN_DEBOUNCE:
      for (const char* n : {"P00", "P01", "P10", "P11", "P12", "P13", "P14", "P15", "P16", "P17"})
        if (name == n) return true;
      return false;
    default:
      return false;
  }
}

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Ebrel03::BuildClockProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return false;
  AddComboProperty(g, ClampIndex(clockSource, 3, 0), kClockSource, "Clock source",
                   "One of: Internal RC or External, PLL");
  AddComboProperty(g, ClampIndex(internalClockIndex, 4, 0), kInternalFreq, "Int. Freq. (MHz)",
                   "One of: 1MHz, 2MHz, 4MHz, 8MHz");
  AddComboProperty(g, ClampIndex(pllClockIndex, 16, 0), kPllFreq, "PLL Freq. (MHz)", "Select PLL frequency");
  // The clock is kept in Hz and shown in MHz: 8000000 appears as 8.000000.
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", externalClockHz / 1000000),
                  "Specifies the external clock frequency : 1.0 ~ 12MHz");
  return true;
}

// Uses the same slots as the records and the emitted code, so a block added in one of the three
// places belongs in the same slot of the other two.
void CDev_Ebrel03::BuildOwnGroups(CPropertyGrid* grid, ebrel::Slot slot) {
  switch (slot) {
    case ebrel::Slot::AfterBit:
      BuildBODProperties(grid);
      buz.Build(*this, grid);
      break;
    case ebrel::Slot::AfterExtInt:
      BuildLCDProperties(grid);
      sio.Build(*this, grid);
      common::BuildQuadTimerGroup(*this, grid, timers);
      break;
    case ebrel::Slot::AfterWdt:
      wt.Build(*this, grid);
      break;
  }
}

bool CDev_Ebrel03::BuildBODProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "BOD control");
  if (!g) return false;
  AddEnableProperty("Power On Reset", g, porEnable);
  AddComboProperty(g, ClampIndex(lviLevel, 5, 0), kLvIndicator, "L.V. indicator", "Select Low voltage detection level");
  return true;
}

bool CDev_Ebrel03::BuildLCDProperties(CPropertyGrid* grid) {
  // The order of the items matters: ShowOwnGroup rewrites the frame frequency by its position, 5
  // counted from 0. An item inserted before it would receive the number instead. Edits are matched
  // by item name, so the labels here and in StoreOwnEdit must be identical.
  CGridProperty* g = AddCollapsedGroup(grid, "LCD driver");
  if (!g) return false;
  AddOnOffProperty("Display", g, lcdDisplay);
  AddYesNoProperty("Use ext. bias", g, lcdExtBias);
  AddYesNoProperty("Use P-TR bias", g, lcdPtrBias);
  AddComboProperty(g, ClampIndex(lcdDutyBias, 9, 0), kDutyBias, "Duty Bias R",
                   "Select one of duty & bias set from the list");
  AddComboProperty(g, ClampIndex(lcdClock, 4, 0), kLcdClock, "LCD frequency", "Select one of LCD frequency list");
  AddDisplayProperty(g, "Frame frequency", Fmt("%.6lf", lcdFrameHz), "It shows calculated frame frequency")
      ->Enable(false);
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

bool CDev_Ebrel03::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  // Picks the block by group name, then the setting by item name. The result is true once the
  // group is one of this part's, even if no item matched; false tells the caller that the group is
  // not handled here.
  if (EqualsNoCase(group, "System clock")) {
    common::StoreRcPllClockEdit(prop, clockSource, internalClockIndex, pllClockIndex, externalClockHz, kMinExtMHz,
                                kMaxExtMHz);
  } else if (EqualsNoCase(group, "BOD control")) {
    if (IsNamed(prop, "Power On Reset")) porEnable = IsSecondChoice(prop);
    else if (IsNamed(prop, "L.V. indicator")) lviLevel = GetComboIndex(prop);
  } else if (EqualsNoCase(group, "Buzzer")) {
    buz.Store(prop);
  } else if (EqualsNoCase(group, "LCD driver")) {
    if (IsNamed(prop, "Display")) lcdDisplay = IsSecondChoice(prop);
    else if (IsNamed(prop, "Use ext. bias")) lcdExtBias = IsSecondChoice(prop);
    else if (IsNamed(prop, "Use P-TR bias")) lcdPtrBias = IsSecondChoice(prop);
    else if (IsNamed(prop, "Duty Bias R")) lcdDutyBias = GetComboIndex(prop);
    else if (IsNamed(prop, "LCD frequency")) lcdClock = GetComboIndex(prop);
  } else if (StartsWithNoCase(group, "SIO")) {
    sio.Store(prop);
  } else if (StartsWithNoCase(group, "Timer")) {
    common::StoreQuadTimerItem(*this, timers, prop, ebrel::kTypedMinimumMs);
  } else if (EqualsNoCase(group, "Watch timer")) {
    wt.Store(prop);
  } else {
    return false;
  }
  return true;
}

void CDev_Ebrel03::Compute() {
  // One reading of the clock serves the whole refresh, so all results rest on the same frequency.
  const double fx = GetSystemClock();
  BestFitBit(fx);
  BestFitBuzzer(fx);
  CalcLcdFrameHz(fx);
  BestFitSioBaud(fx);
  common::FitQuadTimers(timers, fx, kTimerTables, ebrel::kShownMinimumMs);
}

bool CDev_Ebrel03::ShowOwnGroup(CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) common::ShowRcPllClockGroup(g, clockSource, externalClockHz);
  else if (EqualsNoCase(name, "Buzzer")) buz.Show(g);
  else if (StartsWithNoCase(name, "LCD")) SetItemText(g, 5, Fmt("%.6lf", lcdFrameHz));
  else if (StartsWithNoCase(name, "SIO")) sio.Show(g);
  else if (StartsWithNoCase(name, "Timer")) common::ShowQuadTimers(g, timers);
  else if (EqualsNoCase(name, "Watch timer")) wt.Show(g);
  else return false;
  return true;
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Ebrel03::BestFitBuzzer(double fx) { buz.BestFit(fx); }

// The LCD clock choices are divisions of WT_in, so the result depends on the watch timer's clock
// source as well as on the LCD settings. An edit in the Watch timer group can therefore change the
// frame frequency at the next Compute.
void CDev_Ebrel03::CalcLcdFrameHz(double fx) {
  lcdFrameHz = common::LcdFrameHz(fx, wt.wtClockSource, lcdClock, lcdDutyBias);
}

void CDev_Ebrel03::BestFitSioBaud(double fx) { sio.BestFit(fx); }

// ---- Vectors and code generation ----------------------------------------------------------

void CDev_Ebrel03::InitVectorTable() {
  // The position in the list is the vector number and an empty string marks a number without a
  // name. Removing an empty entry would shift each vector behind it.
  common::SetVectorsByName(*this, {"", "Ext10", "Ext12", "", "", "KEY", "", "", "", "", "", "SIO", "", "Timer0",
                                   "Timer1", "Timer2", "Timer3", "", "", "", "WT", "WDT", "BIT"});
}

void CDev_Ebrel03::EmitOwnInit(ebrel::Slot slot) {
  switch (slot) {
    case ebrel::Slot::AfterBit:
      EmitBODInit();
      buz.Emit();
      break;
    case ebrel::Slot::AfterExtInt:
      EmitLCDInit();
      sio.Emit(*this, kVecSio);
      // The quad timers get the external interrupt settings too, and the number of the first timer
      // vector; Timer0 to Timer3 sit at 13 to 16 in the vector list.
      common::EmitQuadTimers(*this, timers, ext, kVecTimer0);
      break;
    case ebrel::Slot::AfterWdt:
      wt.Emit(*this, kVecWt);
      break;
  }
}

void CDev_Ebrel03::EmitExINTInit() {
  common::EmitExtInt10And12(*this, ext, kVecExt10, kVecExt12);
  ext.EmitKey(*this, kVecKey);
}

void CDev_Ebrel03::EmitPortInit() {
  // Writes a block of register lines for each port first, then the selection registers that hand
  // pins over to their special functions.
  const FuncHeader h = common::OpenPortInit(*this);
  for (int x = 0; x < 8; ++x) {
    PortMasks m = PortMasksOf(*this, x);
    // Of port 7 only P72 exists as a port bit.
    if (x == 7) {
      m.direction &= 0x04;
      m.pullUp &= 0x04;
      m.openDrain &= 0x04;
    }
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", x, m.direction));
    AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", x, m.pullUp));
    AddCodeLine("open drain", h, Fmt("P%XOD = 0x%02X;", x, m.openDrain));
    // Port 0 has debounce on P00 and P01 alone, so the mask keeps the other pins' bits out of
    // P0DB, where bits 7 and 6 set the debounce clock. Port 1 uses all eight bits.
    if (x == 0)
      AddCodeLine("bit7~6(debounce clock), bit1~0=P01~00 debounce", h, Fmt("P0DB = 0x%02X;", m.debounce & 0x03));
    if (x == 1) AddCodeLine("P17~10 debounce", h, Fmt("P1DB = 0x%02X;", m.debounce));
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", x, 0));
    AddCodeLine(nullptr, h, nullptr);
  }
  AddCodeLine("Set port functions", h, nullptr);
  // Pairs such as COM3/SEG1 share one selection bit: either name selects the pin's LCD use.
  const char* const p0[] = {"REM", "BUZo", "T2o", "So", "SCK", "T0o", ""};
  // Names and bits are paired by position, and the empty string and -1 end the two lists. With
  // BUZo and SCK selected, P0FSR becomes 0x10 plus 0x02, that is 0x12.
  const int p0v[] = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01, -1};
  const char* const p2[] = {"COM3", "SEG1", "COM2", "SEG0", "COM1", "COM0", "VLC3", "VLC2", "VLC1", "VLC0", ""};
  const int p2v[] = {0x80, 0x80, 0x40, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, -1};
  const char* const p3[] = {"SEG9", "SEG8", "SEG7", "SEG6", "SEG5", "COM7", "SEG4",
                            "COM6", "SEG3", "COM5", "SEG2", "COM4", ""};
  const int p3v[] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x02, 0x01, 0x01, -1};
  const char* const p4[] = {"SEG17", "SEG16", "SEG15", "SEG14", "SEG13", "SEG12", "SEG11", "SEG10", ""};
  const char* const p5[] = {"SEG25", "SEG24", "SEG23", "SEG22", "SEG21", "SEG20", "SEG19", "SEG18", ""};
  const char* const p6[] = {"SEG31", "SEG30", "SEG29", "SEG28", "SEG27", "SEG26", ""};
  // Port 6 has only six names, so its bits are given explicitly and start at 0x20; the full lists
  // of ports 4 and 5 are passed without values.
  const int p6v[] = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01, -1};
  AddCodeLine("P0 selection", h, Fmt("P0FSR = 0x%02X;", PinFunctionMask(p0, p0v)));
  AddCodeLine("P2 selection", h, Fmt("P2FSR = 0x%02X;", PinFunctionMask(p2, p2v)));
  AddCodeLine("P3 selection", h, Fmt("P3FSR = 0x%02X;", PinFunctionMask(p3, p3v)));
  AddCodeLine("P4 selection", h, Fmt("P4FSR = 0x%02X;", PinFunctionMask(p4)));
  AddCodeLine("P5 selection", h, Fmt("P5FSR = 0x%02X;", PinFunctionMask(p5)));
  AddCodeLine("P6 selection", h, Fmt("P6FSR = 0x%02X;", PinFunctionMask(p6, p6v)));
}

void CDev_Ebrel03::EmitClockInit() {
  // Both indexes are limited before the tables are read, because the argument list below looks up
  // the RC and the PLL entry whichever source is chosen.
  const int rc = ClampIndex(internalClockIndex, 4, 0);
  const int pll = ClampIndex(pllClockIndex, 16, 0);
  common::EmitRcXtalPllClockInit(
      *this, {clockSource, rc, 0, kInternalHz[rc] / 1000000, kPllHz[pll] / 1000000, kPllCode[pll] * 2, true});
}

void CDev_Ebrel03::EmitBODInit() {
  // With the power-on reset on and the indicator unused, which are the defaults, no BOD_init is
  // written at all.
  if (porEnable && lviLevel == 0) return;
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  AddCodeLine(porEnable ? "Enable POR" : "Disable POR", h,
              Fmt("PORCR = 0x%02X;", porEnable ? 0x00 : kPorDisableCode));
  // Bit 4 switches the indicator on and the low two bits hold the level less one: level 3 (3.2V)
  // gives 0x10 | 2 = 0x12, and level 0 gives 0x00.
  AddCodeLine("Set LVI level", h, Fmt("LVICR = 0x%02X;", lviLevel <= 0 ? 0 : 0x10 | ((lviLevel - 1) & 3)));
}

void CDev_Ebrel03::EmitLCDInit() {
  const FuncHeader h("void LCD_init()");
  OpenInitFunction(h, "initialize LCD");
  AddCodeLine(Fmt("Frame freq. = %.6lfHz", lcdFrameHz), h, nullptr);
  const int crh = (lcdDisplay ? 0x01 : 0) | (lcdExtBias ? 0x02 : 0) | (lcdPtrBias ? 0x08 : 0);
  AddCodeLine("LCD control High", h, Fmt("LCDCRH = 0x%02X;", crh));
  // The duty and bias number starts at bit 2, above the two clock bits. Entry 5 with clock 2 gives
  // 20 | 2 = 0x16. A number outside 0 to 8 counts as 0, so it cannot spill into higher bits.
  const int crl = ((lcdDutyBias > 8 || lcdDutyBias < 0 ? 0 : lcdDutyBias) * 4) | (lcdClock & 3);
  AddCodeLine("LCD control Low", h, Fmt("LCDCRL = 0x%02X;", crl));
}
