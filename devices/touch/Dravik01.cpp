/*
 * Adds to the shared CDravikDevice base what one touch device needs for itself: clock choice, SPI,
 * external LVD, touch settings, the vector table and the C init code generated from them. Saved
 * records and property grid edits fill members such as clkMode, extLvd and touch, and the Emit
 * methods turn the clock, interrupt, LVD and SPI settings into register writes. The slot argument
 * tells a hook how far the base has come: LVD work happens at AfterExtInt, SPI work at AfterI2c.
 * INT0 to INT6 and the LVD share their edge, polarity and enable registers, so each init function
 * preserves the other's bits.
 */
#include "devices/touch/Dravik01.h"

#include "devices/blocks/clock/RcClockBlock.h"
#include "devices/blocks/clock/Stop1ClockSwitch.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kClockSource[] = {"Internal RC", "External"};
const char* const kIntFreq[] = {"16.0M", "8.0M", "4.0M", "2.0M", "125K"};
// Parallel to kIntFreq, with clkMode as the index into both: mode 2 is shown as 4.0M and counts as
// 4000000 Hz. A change of order or length must also reach the limits in GetSystemClock and
// ReadClock and the cases in EmitClockInit.
const double kIntFreqHz[] = {16000000.0, 8000000.0, 4000000.0, 2000000.0, 125000.0};
// Registers, pins (SS, MISO, MOSI, clock), interrupt enable, slave speed hidden.
const common::PinEnableSpiPart kSpi = {"SPICR", "SPISR", "SS", "MiSo", "MoSi", "SCLK", {"IE1", 0x04, 8}, true};
const char* const kKeyDetection[] = {"Single", "Multi"};
const char* const kTouchResponse[] = {"10ms", "20ms", "40ms", "80ms", "0.1s", "0.5s", "1s", "Scan stop"};

// Either spelling of the UART lines counts as selected: the group looks for "RxD", the
// warnings name "RX" and "TX".
const char* const kRxNames[] = {"RX", "RxD"};
const char* const kTxNames[] = {"TX", "TxD"};

// Also the fallback for a saved index out of range, and the mode for which clock_init writes no
// SCCR value.
const int kDefaultClockMode = 1;  // 8 MHz

// With two codes given, c stays -1, which lies outside the detection codes 0 to 5 kept on reading,
// so just those two can match.
bool Detects(int detection, int a, int b, int c = -1) { return detection == a || detection == b || detection == c; }

// The three vector numbers must agree with the positions of ADC, BIT and WDT in InitVectorTable.
constexpr dravik::PartForm kForm{
    .uartEveryLine = true,
    .uartGroupPin = "RxD",
    .adcVector = 18,
    .bitVector = 22,
    .wdtVector = 21,
    .adcAvref = true,
    .uartPins = {kRxNames, kTxNames, "UART : Select pin function as RX", "UART : Select pin function as TX"},
    .uartNeedsRxD = true,
};

}  // namespace

CDev_Dravik01::CDev_Dravik01() : CDravikDevice(kForm) {
  InitDefaults();
  InitVectorTable();
}

// Hands the base the blocks it handles for this device. SPI and the external LVD are not among
// them, which is why this class reads, writes, shows and emits them through its own hooks.
dravik::Blocks CDev_Dravik01::OwnParts() {
  return {.adc = &adc, .extInt = extInt, .timers = timer, .touch = touch, .uarts = {&uart, 1}};
}

// ---- Settings and records -----------------------------------------------------------------

void CDev_Dravik01::InitDefaults() {
  // The base sets its defaults first, so the values below have the last word. Assigning fresh
  // structs also drops any LVD or SPI settings made earlier.
  CDravikDevice::InitDefaults();
  clkFlag = false;
  clkMode = kDefaultClockMode;
  clkFreq = 8000000.0;
  extLvd = extLvdStruct{};
  spi = common::PinEnableSpi{};
}

void CDev_Dravik01::ReadOwnRecords(const CDataReader* in) {
  // A detection code outside 0 to 5 is stored as 0, so a saved 9 loads as 0 and the later mask
  // choices see a known code.
  in->ForEach("EXTLVD", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d", {extLvd.use, extLvd.interrupt, extLvd.output, extLvd.detection});
    extLvd.detection = ClampIndex(extLvd.detection, 6, 0);
  });
  common::ReadPinEnableSpi(spi, in);
}

// The slot fixes where each record lands in the saved output: EXTLVD after the external
// interrupts, SPI after I2C. Other slots write nothing here.
void CDev_Dravik01::WriteOwnRecords(CDataWriter* out, dravik::Slot slot) {
  if (slot == dravik::Slot::AfterExtInt)
    out->Printf("EXTLVD %d %d %d %d\n", extLvd.use, extLvd.interrupt, extLvd.output, extLvd.detection);
  else if (slot == dravik::Slot::AfterI2c)
    common::WritePinEnableSpi(spi, out);
}

bool CDev_Dravik01::ReadClock(const CDataReader* in) {
  // When the parent read fails, the limits below are not applied and the failure is passed on.
  // After a good read, a saved mode of 7 becomes 1.
  if (!CDev_Parent::ReadClock(in)) return false;
  // An unknown RC index is the 8 MHz that the clock and clock_init already fall back to; the
  // external clock stays within what the grid accepts.
  clkMode = ClampIndex(clkMode, 5, kDefaultClockMode);
  clkFreq = ClampReal(clkFreq, 1000000.0, 12000000.0);
  return true;
}

// The external frequency wins whenever clkFlag is set, and clkMode is then ignored. A mode outside
// the table gives 8 MHz, in step with the default branch of EmitClockInit.
double CDev_Dravik01::GetSystemClock() {
  if (clkFlag) return clkFreq;
  if (clkMode >= 0 && clkMode <= 4) return kIntFreqHz[clkMode];
  return 8000000.0;
}

// ---- Property groups and edits -----------------------------------------------------------

bool CDev_Dravik01::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, clkFlag ? 1 : 0, kClockSource, "Clock source", "One of: Internal RC or External");
  AddComboProperty(g, ClampIndex(clkMode, 5, 0), kIntFreq, "Int. Freq. (MHz)", "One of: 16MHz ~ 125KHz");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", clkFreq / 1000000),
                  "Specifies the external clock frequency : 1 ~ 12MHz");
  return true;
}

void CDev_Dravik01::BuildOwnGroups(CPropertyGrid* grid, dravik::Slot slot) {
  if (!grid) return;
  if (slot == dravik::Slot::AfterI2c) common::BuildPinEnableSpiGroup(*this, grid, spi);
  if (slot != dravik::Slot::AfterExtInt) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. LVD");
  AddUseProperty(g, extLvd.use);
  AddEnableProperty("Interrupt", g, extLvd.interrupt);
  AddEnableProperty("Output", g, extLvd.output);
  AddComboProperty(g, ClampIndex(extLvd.detection, 6, 0), common::kDetectionOptions, "Detection", "One of: level or edge");
}

// The first four touch bytes are plain on/off flags, while touch[4] and touch[5] hold packed
// register bits. For touch[4] = 0x0D, bit 3 selects Multi and the low three bits give 5, shown as
// 0.5s.
bool CDev_Dravik01::BuildTouchProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Touch sensor");
  AddUseProperty(g, touch[0] != 0);
  AddEnableProperty("INT.(Signal)", g, touch[1] != 0);
  AddEnableProperty("INT.(Proximity)", g, touch[2] != 0);
  AddEnableProperty("INT.(Data Sync)", g, touch[3] != 0);
  CGridProperty* tscrh = AddCollapsedSubGroup(g, "TSCRH : Switch control Reg.");
  AddComboProperty(tscrh, (touch[4] >> 3) & 1, kKeyDetection, "Key detection", "One of: Single or Multi key");
  AddComboProperty(tscrh, touch[4] & 7, kTouchResponse, "Touch s/w", "One of: response time or power down mode");
  CGridProperty* tsrxer = AddCollapsedSubGroup(g, "TSRXER : Switch Receiver enable Reg.");
  AddEnableProperty("Proximity s/w", tsrxer, (touch[5] & 0x80) != 0);
  AddEnableProperty("Receiver", tsrxer, (touch[5] & 0x01) != 0);
  return true;
}

// Returns true once the group is recognised, even if no property name matched. Property names are
// compared as text, so they must stay the same as the labels used when the groups were built.
bool CDev_Dravik01::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  const int index = GetComboIndex(prop);
  const bool flag = index == 1;
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  if (EqualsNoCase(group, "System clock")) {
    double mhz = 0;
    if (is("Clock source")) clkFlag = EqualsNoCase(prop->GetValue(), "External");
    else if (is("Int. Freq. (MHz)")) clkMode = index;
    else if (is("Ext. Freq. (MHz)") && ParseLeadingDouble(prop->GetValue(), mhz))
      clkFreq = TypedMHzAsSaved(mhz, 1.0, 12.0);
  } else if (EqualsNoCase(group, "Ext. LVD")) {
    if (is("Use or not")) extLvd.use = flag;
    else if (is("Interrupt")) extLvd.interrupt = flag;
    else if (is("Output")) extLvd.output = flag;
    else if (is("Detection")) extLvd.detection = index;
  } else {
    // Groups not handled above are offered to the SPI first, then to the touch settings; false
    // means that neither took the edit.
    return common::StorePinEnableSpiEdit(spi, prop) || StoreTouchEdit(group, prop);
  }
  return true;
}

bool CDev_Dravik01::StoreTouchEdit(const std::string& group, const CGridProperty* prop) {
  const bool flag = IsSecondChoice(prop);
  if (EqualsNoCase(group, "Touch sensor")) {
    static const char* const kFlags[] = {"Use or not", "INT.(Signal)", "INT.(Proximity)", "INT.(Data Sync)"};
    // The order of kFlags is the index into touch, so "INT.(Proximity)" sets touch[2].
    for (int i = 0; i < 4; ++i)
      if (IsNamed(prop, kFlags[i])) touch[i] = flag ? 1 : 0;
    return true;
  }
  if (StartsWithNoCase(group, "TSCRH")) {
    // Each edit replaces its own bits and keeps the rest of the byte. Choosing 40ms, index 2, with
    // touch[4] at 0x0D clears the low three bits to 0x08 and stores 0x0A, so Multi survives.
    if (IsNamed(prop, "Key detection")) touch[4] = static_cast<uint8_t>((touch[4] & ~0x08) | (flag ? 0x08 : 0));
    else if (IsNamed(prop, "Touch s/w"))
      touch[4] = static_cast<uint8_t>((touch[4] & ~0x07) | (GetComboIndex(prop) & 0x07));
    return true;
  }
  if (StartsWithNoCase(group, "TSRXER")) {
    if (IsNamed(prop, "Proximity s/w")) touch[5] = static_cast<uint8_t>((touch[5] & ~0x80) | (flag ? 0x80 : 0));
    else if (IsNamed(prop, "Receiver")) touch[5] = static_cast<uint8_t>((touch[5] & ~0x01) | (flag ? 0x01 : 0));
    return true;
  }
  return false;
}

// Returning false leaves the group unclaimed, as happens here for the LVD and touch groups.
bool CDev_Dravik01::ShowOwnGroup(CGridProperty* g, double) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    common::ShowRcClockGroup(*this, g);
  } else if (StartsWithNoCase(name, "SPI")) {
    common::ShowPinEnableSpiGroup(g, spi, kSpi);
  } else {
    return false;
  }
  return true;
}

// ---- Vectors and code generation ----------------------------------------------------------

void CDev_Dravik01::InitVectorTable() {
  // The position in this list is the vector number: Ext4 stands at 28 and EXTLVD at 31. Adding or
  // dropping an entry shifts all later ones and breaks the numbers in kForm, kSpi and the Emit
  // methods.
  common::SetVectorsByName(*this, {"Ext0", "Ext1", "Ext2", "Ext3", "TouchSignal|Touch Signal interrupt",
                                   "TouchProx|Touch Proximity interrupt", "TouchSync|Touch Raw data Sync. interrupt",
                                   "", "SPI", "I2C", "USART_Rx", "USART_Tx", "Timer0", "Timer1", "Timer2", "Timer3", "",
                                   "", "ADC", "", "", "WDT", "BIT", "", "", "", "", "", "Ext4", "Ext5", "Ext6",
                                   "EXTLVD"});
}

void CDev_Dravik01::EmitPortFunctions(const FuncHeader& h) { dravik::EmitAnalogPortFunctions(*this, h); }

void CDev_Dravik01::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  if (clkFlag) {
    RequirePinFunction("Xi", "OSC");
    RequirePinFunction("Xo", "OSC");
    AddCodeLine("external clock", h, nullptr);
    // The wake-up from STOP1 comes through the BIT interrupt, whether or not the BIT is used.
    const common::CodeLine toExternal[] = {{"SCCR = 0x81;", "External clock"}};
    common::EmitStop1Switch(*this, common::Stop1Order::EnableFirst, IeOfVector(22), toExternal);
    return;
  }
  // On the internal clock the oscillator pins must not be selected as such, the reverse of the
  // external branch above.
  ForbidPinFunction("Xi");
  ForbidPinFunction("Xo");
  switch (clkMode) {
    case 0:
    case 2:
    case 3: {
      // Entry 1 only keeps both tables aligned with clkMode, since mode 1 goes to the default
      // branch. Mode 2 picks 4.0 and 0x40, giving "SCCR = 0x40;".
      static const double kMHz[] = {16.0, 8.0, 4.0, 2.0};
      static const int kSccr[] = {0x00, 0x20, 0x40, 0x60};
      AddCodeLine(Fmt("internal RC clock (%lfMHz)", kMHz[clkMode]), h, nullptr);
      AddCodeLine("clock changed", h, Fmt("SCCR = 0x%02X;", kSccr[clkMode]));
      break;
    }
    case 4:
      AddCodeLine("internal RC clock (125KHz)", h, nullptr);
      AddCodeLine("clock changed", h, "SCCR = 0x03;");
      break;
    default:
      AddCodeLine("Nothing to do for the default clock", h, nullptr);
      break;
  }
}

// ExINT_init is generated before ExtLVD_init; with neither in use, this slot adds no code.
void CDev_Dravik01::EmitOwnInit(dravik::Slot slot) {
  if (slot == dravik::Slot::AfterI2c) common::EmitPinEnableSpiInit(*this, spi, kSpi);
  if (slot != dravik::Slot::AfterExtInt) return;
  EmitExINTInit();
  EmitExtLVDInit();
}

void CDev_Dravik01::EmitExINTInit() {
  const common::DetectionMasks m = common::DetectionMasksOf(extInt);
  // With no pin enabled, no function is generated at all.
  if (!m.enable) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  int ie = 0, ie4 = 0, ie5 = 0;
  for (int n = 0; n < 7; ++n) {
    // A used pin needs its pin function even when its interrupt is off; only the enable bit and
    // the routine depend on the interrupt setting.
    if (!extInt[n].use) continue;
    RequirePinFunction(Fmt("INT%d", n), "Ext. interrupt");
    if (!extInt[n].interrupt) continue;
    // The enable bits follow the vector numbers, six to a register. INT5 has vector 29, so it sets
    // bit 5 of IE4, 0x20, while INT6 has vector 30 and starts IE5 at bit 0.
    if (n <= 3) ie |= 1 << n;
    else if (n <= 5) ie4 |= 1 << n;
    else ie5 |= 0x01;
    EmitInterruptRoutine(n <= 3 ? n : n + 24);
  }
  // The 0x80 mask keeps bit 7, which belongs to the external LVD, in this and the next two
  // registers and in EIENAB.
  AddCodeLine("level / edge", h, Fmt("EIEDGE = (EIEDGE & 0x80) | 0x%02X;", m.edge));
  AddCodeLine("polarity", h, Fmt("EIPOLA = (EIPOLA & 0x80) | 0x%02X;", m.polarity));
  AddCodeLine("both polarity", h, Fmt("EIBOTH = (EIBOTH & 0x80) | 0x%02X;", m.both));
  // Flags are cleared after the detection setup and before the interrupts are enabled, so an old
  // flag does not trigger a routine at once. The pins themselves are enabled last.
  AddCodeLine("clear all flags", h, "EIFLAG = 0x00;");
  if (ie) AddCodeLine("INT. 3~0", h, Fmt("IE |= 0x%02X;", ie));
  if (ie4) AddCodeLine("INT. 5,4", h, Fmt("IE4 |= 0x%02X;", ie4));
  if (ie5) AddCodeLine("INT. 6", h, Fmt("IE5 |= 0x%02X;", ie5));
  AddCodeLine("enable INT pin", h, Fmt("EIENAB = (EIENAB & 0x80) | 0x%02X;", m.enable));
}

void CDev_Dravik01::EmitExtLVDInit() {
  if (!extLvd.use) return;
  const FuncHeader h("void ExtLVD_init()");
  OpenInitFunction(h, "initialize external interrupt");
  const int d = extLvd.detection;
  // Bit 0 is set in both cases; bit 1 is added when the output is enabled.
  AddCodeLine("set ext. LVD", h, Fmt("EXTLVD = 0x%02X;", extLvd.output ? 0x03 : 0x01));
  // Here bit 7 is replaced and the bits of INT0 to INT6 are kept. Detection 4 sets it in EIEDGE
  // and EIPOLA but clears it in EIBOTH; detection 0 clears it in all three.
  AddCodeLine("level / edge", h, Fmt("EIEDGE = (EIEDGE & 0x7F) | 0x%02X;", Detects(d, 3, 4, 5) ? 0x80 : 0));
  AddCodeLine("polarity", h, Fmt("EIPOLA = (EIPOLA & 0x7F) | 0x%02X;", Detects(d, 1, 4) ? 0x80 : 0));
  AddCodeLine("both polarity", h, Fmt("EIBOTH = (EIBOTH & 0x7F) | 0x%02X;", Detects(d, 2, 5) ? 0x80 : 0));
  AddCodeLine("clear all flags", h, "EIFLAG = 0x00;");
  if (extLvd.interrupt) {
    AddCodeLine("INT. ExtLVD", h, "IE5 |= 0x02;");
    EmitInterruptRoutine(31);
  }
  // The bit is constant because an unused LVD has already returned above. It comes last, once
  // detection and interrupt are set up.
  AddCodeLine("enable ExtLVD", h, Fmt("EIENAB = (EIENAB & 0x7F) | 0x%02X;", 0x80));
}
