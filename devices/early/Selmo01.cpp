/*
 * Keeps the settings of a touch-key microcontroller and turns them into C start-up code. Values
 * arrive from the data file through ReadRecords or from the property grid through StoreEdit.
 * ComputeSettings then replaces the requested timer periods and PWM duties with ones the hardware
 * can reach, and ShowGroup writes the results back into the grid. GenerateCode uses the register
 * counts left by that compute step, so it has to run after it. I2C, SPI, the interval timer and
 * the watchdog are handed to shared helpers, which receive this part's register names, masks and
 * vector numbers.
 */
#include "devices/early/Selmo01.h"

#include "devices/blocks/bit/BitPeriodSelect.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/clock/RcOrExternalClock.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/clock/Stop1ClockSwitch.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/blocks/timer/CrTimerInit.h"
#include "devices/blocks/extint/ExtInts.h"
#include "devices/early/TimerItems.h"
#include "devices/blocks/i2c/TwoAddressI2c.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// The position in this list is clkMode, so kIntFreqHz here and kSccr in EmitClockInit must keep
// the same order and the same five entries.
const char* const kIntFreq[] = {"8.0M", "4.0M", "2.0M", "1.0M", "125K"};
const double kIntFreqHz[] = {8000000.0, 4000000.0, 2000000.0, 1000000.0, 125000.0};
const common::RcOrExternalClockPart kClock = {kIntFreq, "One of: 8MHz ~ 125KHz", 12.0, true, true, kIntFreqHz, 8000000.0};
constexpr int kDefaultBitPeriod = 5;
// EmitExINTInit decodes these by position: 0 to 2 are levels and 3 to 5 are edges. Reordering the
// texts would change the generated register bits and the meaning of stored records.
const char* const kDetection[] = {"level HIGH", "level LOW", "level BOTH", "edge RISING", "edge FALLING", "edge BOTH"};
// Position 2 is tested as PWM in BestFitTimer and ShowGroup, so a new function has to go at the
// end.
const char* const kFunction[] = {"Timer", "Capture", "PWM"};
const char* const kPolarity[] = {"Low first", "High first"};

// Timer prescalers by clock-select code.
const int kTimerPrescalers[] = {1, 4, 8, 16, 64, 256, 1024, 2048};

// Each number is the position of the matching name in InitVectorTable. External interrupts 0 to 3
// need no constant because their vector equals their input number.
constexpr int kVecSpi = 8, kVecI2c = 9, kVecTimer0 = 12, kVecWdt = 21, kVecBit = 22, kVecExt4 = 28;

// Registers, pins (SS, MISO, MOSI, clock), interrupt enable, slave speed hidden.
const common::PinEnableSpiPart kSpi = {"SPICR0", "SPISR0", "SS", "MiSo", "MoSi", "SCLK",
                                       {"IE1", 0x04, kVecSpi}, false};

// Smallest period, in ms, that replaces a zero or negative one in ComputeSettings.
const double kRefreshPeriodFloor = static_cast<double>(1e-4f);

}  // namespace

// InitVectorTable is virtual, but a call made from the constructor runs this class's version, even
// if a class derived from it overrides the method.
CDev_Selmo01::CDev_Selmo01() {
  InitDefaults();
  InitVectorTable();
}

// ---- Settings, records, clock -----------------------------------------------------------

void CDev_Selmo01::InitDefaults() {
  // Safe to call again on a used object: every setting is assigned, not just left to its
  // initializer. The computed timer counts also drop to 0 and stay there until the next
  // ComputeSettings.
  clkFlag = false;
  clkMode = 0;
  clkFreq = 8000000.0;
  bitUse = bitInterrupt = false;
  bitPeriodSelect = kDefaultBitPeriod;
  for (auto& e : extInt) e = extIntSetting{};
  i2c = common::TwoAddressI2c{};
  spi = common::PinEnableSpi{};
  for (auto& t : timers) t = timerSetting{};
  touchUse = touchInterrupt = false;
  touchSwitchControl = 0;
  wdt = common::kWdtrCount;
}

void CDev_Selmo01::InitVectorTable() {
  // The index in this list is the vector number, and the empty strings hold the places of unnamed
  // vectors. Dropping one would shift every later name: "WDT" at 21, "BIT" at 22 and "Ext4" at 28
  // must agree with the kVec constants.
  common::SetVectorsByName(*this, {"Ext0", "Ext1", "Ext2", "Ext3", "", "TouchSignal|Touch Signal interrupt", "", "",
                                   "SPI", "I2C", "", "", "Timer0", "Timer1", "Timer2", "Timer3", "", "EEPROM", "", "",
                                   "", "WDT", "BIT", "", "", "", "", "", "Ext4"});
}

double CDev_Selmo01::GetSystemClock() { return common::RcOrExternalClockHz(*this, kClock); }

// The clock fields belong to the base record, so they are only brought into range here and not
// parsed.
bool CDev_Selmo01::ReadRecords(const CDataReader* in) {
  // An RC choice beyond the five is the 8 MHz the part starts on: the clock count, the grid
  // and the clock code then agree.
  clkMode = ClampIndex(clkMode, 5, 0);
  clkFreq = ClampReal(clkFreq, 1000000.0, 12000000.0);
  common::ReadBitSelectRecord(in, bitUse, bitInterrupt, bitPeriodSelect);
  // The 6 is the number of entries in kDetection.
  common::ReadDetectionInputs(in, "EXTINT", extInt, 6);
  common::ReadTwoAddressI2cRecord(i2c, in);
  common::ReadPinEnableSpi(spi, in);
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    // The line is scanned twice: first for the channel number alone, to reject anything but 0 to 3
    // before it indexes timers, then in full into that channel.
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 3) return;
    timerSetting& t = timers[n];
    // The field order must match the Printf in WriteRecords. A line that ends early leaves the
    // remaining fields as they were.
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %lf",
               {n, t.use, t.interrupt, t.reservedFlag, t.function, t.periodMs, t.captureCount, t.highFirst,
                t.dutyPercent});
    // An unknown function number becomes 0, a plain timer. The period is not checked here;
    // ComputeSettings raises a value of 0 or less.
    t.function = ClampIndex(t.function, 3, 0);
    t.captureCount &= 0xFFFF;
    t.dutyPercent = ClampReal(t.dutyPercent, 0.0, 100.0);
  });
  if (auto rest = in->FindFirst("Touch")) {
    // Scanned through an int because the setting is a single byte. It starts from the current
    // value, so a line without the third number changes nothing: 300 in the record becomes 44.
    int control = touchSwitchControl;
    ScanRecord(*rest, "%d %d %d", {touchUse, touchInterrupt, control});
    touchSwitchControl = static_cast<uint8_t>(control & 0xFF);
  }
  wdt.Read(in);
  return true;
}

bool CDev_Selmo01::WriteRecords(CDataWriter* out) {
  common::WriteBitSelectRecord(out, bitUse, bitInterrupt, bitPeriodSelect);
  common::WriteDetectionInputs(out, "EXTINT", extInt);
  common::WriteTwoAddressI2cRecord(i2c, out);
  common::WritePinEnableSpi(spi, out);
  for (int n = 0; n < 4; ++n) {
    const timerSetting& t = timers[n];
    // The channel number is joined to the key, as in "TMR2 1 0 ...", which is why ReadRecords
    // looks for the prefix "TMR" and takes the digit from the rest.
    out->Printf("TMR%d %d %d %d %d %lf %d %d %lf\n", n, t.use, t.interrupt, t.reservedFlag, t.function, t.periodMs,
                t.captureCount, t.highFirst, t.dutyPercent);
  }
  out->Printf("Touch %d %d %d\n", touchUse, touchInterrupt, touchSwitchControl);
  wdt.Write(out);
  return true;
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Selmo01::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildRcOrExternalClockGroup(*this, grid, kClock);
  return true;
}

bool CDev_Selmo01::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  // The touch sensor has no group: its settings change through the working data file only.
  common::BuildBitSelectGroup(*this, grid, bitUse, bitInterrupt, bitPeriodSelect);
  common::BuildExtIntGroup(*this, grid, extInt, "INT", kDetection, "One of: level or edge");
  common::BuildTwoAddressI2cGroup(*this, grid, i2c);
  common::BuildPinEnableSpiGroup(*this, grid, spi);
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  for (int n = 0; n < 4; ++n) BuildTimerChannelProperties(n, AddCollapsedSubGroup(g, Fmt("Timer%d", n)));
  wdt.Build(*this, grid);
  return true;
}

// The order of the items is fixed, because ShowGroup addresses them by position: 3 period, 4
// frequency, 5 TDR, 6 polarity, 7 duty. The period helper adds two of them.
void CDev_Selmo01::BuildTimerChannelProperties(int n, CGridProperty* g) {
  const timerSetting& t = timers[n];
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, t.function, kFunction, "Function", "One of: Timer, Capture, PWM");
  common::AddTimerPeriodItems(g, t.periodMs);
  AddTextProperty(g, "TDR (CDR)", Fmt("0x%4X", t.captureCount), "Specifies the TDR (CDR) register value");
  AddComboProperty(g, t.highFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  common::AddTimerDutyItem(g, t.dutyPercent);
}

// ---- Edits -------------------------------------------------------------------------------

void CDev_Selmo01::StoreEdit(const std::string& group, CGridProperty* prop) {
  const int k = GetComboIndex(prop);
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  int hex = 0;
  auto readHex = [&]() { return ReadHexItem(prop, hex); };

  if (EqualsNoCase(group, "System clock")) common::StoreRcOrExternalClockEdit(*this, prop, kClock);
  // Groups whose name starts with '#' are single pins of the I/O ports.
  if (!group.empty() && group[0] == '#') StoreIoPortProperty(prop);
  // These four calls get no group name and run for every edit, so an item name added to this
  // device must not collide with one that they handle.
  common::StoreBitSelectEdit(prop, bitUse, bitInterrupt, bitPeriodSelect);
  common::StoreExtIntEdit(extInt, prop, "INT");
  common::StoreTwoAddressI2cEdit(i2c, prop);
  common::StorePinEnableSpiEdit(spi, prop);

  if (StartsWithNoCase(group, "Timer")) {
    // The channel is the digit at position 5, so "Timer2" gives 2. The enclosing
    // "Timer/Capture/PWM" group has no digit there and is skipped.
    const int n = ChannelDigit(group, 5, 4);
    if (n >= 0) {
      timerSetting& t = timers[n];
      // Function and TDR are handled here because StoreTimerItem does not know them. Hex text that
      // cannot be read keeps the old count, and a larger value loses its upper bits: 12345 hex is
      // stored as 0x2345.
      if (is("Function")) t.function = ClampInt(k, 0, 2);
      else if (is("TDR (CDR)")) t.captureCount = readHex() ? hex & 0xFFFF : t.captureCount;
      else early::StoreTimerItem(t, prop, early::kTypedPeriodFloor);
    }
  }
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.Store(*this, prop);
}

// ---- Refresh -----------------------------------------------------------------------------

void CDev_Selmo01::ComputeSettings() {
  clkMode = ClampIndex(clkMode, 5, 0);
  if (wdt.wdtCount < 1) wdt.wdtCount = 1;
  // Read after clkMode is corrected, since the searches below depend on this frequency.
  const double fx = GetSystemClock();
  BestFitScl(fx);
  for (int n = 0; n < 4; ++n) {
    // A record can bring in 0 or a negative period, and ShowGroup later divides 1000 by it.
    if (timers[n].periodMs <= 0) timers[n].periodMs = kRefreshPeriodFloor;
    BestFitTimer(n, fx);
  }
}

void CDev_Selmo01::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    common::ShowRcOrExternalClockGroup(*this, g, kClock);
  } else if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
  } else if (EqualsNoCase(name, "I2C interface")) {
    common::ShowTwoAddressI2cGroup(g, i2c, false);
  } else if (StartsWithNoCase(name, "SPI")) {
    common::ShowPinEnableSpiGroup(g, spi, kSpi);
  } else if (StartsWithNoCase(name, "Timer")) {
    for (int s = 0; s < g->GetSubItemsCount(); ++s) {
      CGridProperty* sub = g->GetSubItem(s);
      const int n = ChannelDigit(sub->GetName(), 5, 4);
      // Sub-items that are not a timer channel are passed over before n is used as an index.
      if (!sub->IsGroup() || n < 0) continue;
      const timerSetting& t = timers[n];
      // Polarity and duty can be edited only for PWM. The TDR item stays disabled for every
      // function and just shows the stored count.
      EnableItem(sub, 6, t.function == 2);
      EnableItem(sub, 7, t.function == 2);
      EnableItem(sub, 5, false);
      SetItemText(sub, 3, Fmt("%.6lf", t.periodMs));
      // Period and frequency are two views of one setting: 0.5 ms is shown as 2000 Hz.
      SetItemText(sub, 4, Fmt("%.6lf", 1000 / t.periodMs));
      SetItemText(sub, 7, Fmt("%.6lf", t.dutyPercent));
      SetItemText(sub, 5, Fmt("0x%04X", t.captureCount & 0xFFFF));
    }
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    wdt.Show(g);
  }
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Selmo01::BestFitTimer(int n, double fx) {
  if (n < 0 || n > 3) return;
  timerSetting& t = timers[n];
  const bool pwm = t.function == 2;
  // PWM walks from the largest prescaler, so on equal error the smaller one wins.
  common::ClockFit r = common::FitClock(fx, t.periodMs, kTimerPrescalers, pwm, 4, 65536);
  // The requested period is overwritten by the reached one, so the grid, the record and the
  // generated registers agree. The register holds one less than the count, which lets 65536 counts
  // fit in 16 bits as 0xFFFF.
  t.prescalerSelect = r.index;
  t.periodCount = r.counts - 1;
  t.periodMs = r.periodMs;
  if (!pwm) return;
  // The duty is fitted against the full count, so periodCount must already be set. For a 1 ms PWM
  // at 8 MHz with prescaler 1 that is 8000 counts, while the register value is 7999.
  common::DutyFit d = common::FitDuty(t.periodCount + 1, t.dutyPercent);
  t.dutyCount = d.dutyCount;
  t.dutyPercent = d.dutyPercent;
}

void CDev_Selmo01::BestFitScl(double fx) {
  common::BestFitTwoAddressI2c(i2c, fx);
}

// ---- Code generation ------------------------------------------------------------------

bool CDev_Selmo01::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  // EmitClockInit passes the same IE3 bit and vector for the switch to the external clock, so both
  // places must change together.
  common::EmitBitSelectInit(*this, bitUse, bitInterrupt, bitPeriodSelect, {"IE3", 0x10, kVecBit});
  EmitExINTInit();
  common::EmitTwoAddressI2cInit(*this, i2c, IrqEnable{"IE1", 0x08, kVecI2c}, common::RequireSdaSclPins);
  common::EmitPinEnableSpiInit(*this, spi, kSpi);
  for (int n = 0; n < 4; ++n) EmitTimerInit(n);
  wdt.EmitWdtmr(*this, {"IE3", 0x08, kVecWdt});
  return true;
}

void CDev_Selmo01::EmitPortInit() {
  const FuncHeader h = common::OpenPortInit(*this, {0, 1, 2, 3});
  static const char* const kTouchInputs[] = {"CS7", "CS6", "CS5", "CS4", "CS3", "CS2", "CS1", "CS0", ""};
  AddCodeLine("Set port functions", h, nullptr);
  AddCodeLine("P07~00", h, Fmt("P0FSR = 0x%02X;", PinFunctionMask(kTouchInputs) & 0xFF));
  // The statement starts with "//", so it reaches the generated source as a hint only: the I2C pin
  // choice is left to the user to fill in.
  AddCodeLine("I2C : P10~11(0) or P13~14(1)", h, "//PSR1 = 0x??;");
}

void CDev_Selmo01::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  // With an external clock both oscillator pins must have their OSC function, and the switch
  // sequence is emitted. The return keeps the internal RC lines out.
  if (clkFlag) {
    AddCodeLine("external clock", h, nullptr);
    RequirePinFunction("Xi", "OSC");
    RequirePinFunction("Xo", "OSC");
    const common::CodeLine sccr[] = {{"SCCR = 0x81;", "External clock"}};
    common::EmitStop1Switch(*this, common::Stop1Order::EnableFirst, IrqEnable{"IE3", 0x10, kVecBit}, sccr);
    return;
  }
  ForbidPinFunction("Xi");
  ForbidPinFunction("Xo");
  const int m = ClampIndex(clkMode, 5, 0);
  // Choice 0 is the 8 MHz clock the part starts on, so no register write is needed.
  if (m == 0) {
    AddCodeLine("Nothing to do for the default clock", h, nullptr);
    return;
  }
  static const double kMHz[] = {8.0, 4.0, 2.0, 1.0};
  static const int kSccr[] = {0x00, 0x20, 0x40, 0x60, 0x03};
  // kMHz has four entries only. The test for 4 picks the fixed 125KHz text and so avoids reading
  // past the array.
  AddCodeLine(m == 4 ? std::string("internal RC clock (125KHz)") : Fmt("internal RC clock (%lfMHz)", kMHz[m]), h,
              nullptr);
  AddCodeLine("clock changed", h, Fmt("SCCR = 0x%02X;", kSccr[m]));
}

void CDev_Selmo01::EmitExINTInit() {
  if (!early::OpenExtIntInit(*this, extInt)) return;
  const FuncHeader h("void ExINT_init()");
  int edge = 0, pola = 0, both = 0, enab = 0, ie = 0, ie4 = 0;
  for (int n = 0; n < 5; ++n) {
    const extIntSetting& e = extInt[n];
    if (!e.use) continue;
    const int bit = 1 << n;
    enab |= bit;
    const int d = e.detection;
    // Edge, polarity and both are independent masks with one bit per input. Falling edge (4) on
    // input 1 sets 0x02 in edge and in polarity, rising edge (3) sets it in edge alone, and level
    // HIGH (0) sets none.
    if (d > 2) edge |= bit;
    if (d == 1 || d == 4) pola |= bit;
    if (d == 2 || d == 5) both |= bit;
    if (e.interrupt) {
      // Input 4 is enabled in a different register from inputs 0 to 3 and has its own vector, 28.
      if (n < 4) ie |= bit;
      else ie4 |= 0x10;
      EmitInterruptRoutine(n < 4 ? n : kVecExt4);
    }
  }
  // Masking with 0x80 keeps bit 7 of the register, which does not belong to these inputs.
  AddCodeLine("level / edge", h, Fmt("EIEDGE = (EIEDGE & 0x80) | 0x%02X;", edge));
  AddCodeLine("polarity", h, Fmt("EIPOLA = (EIPOLA & 0x80) | 0x%02X;", pola));
  AddCodeLine("both polarity", h, Fmt("EIBOTH = (EIBOTH & 0x80) | 0x%02X;", both));
  // Flags are cleared after the detection mode is set and before any interrupt is enabled, so a
  // flag raised by the change itself does not cause a false interrupt.
  AddCodeLine("clear all flags", h, "EIFLAG = 0x00;");
  if (ie) AddCodeLine("INT. 3~0", h, Fmt("IE |= 0x%02X;", ie));
  if (ie4) AddCodeLine("INT. 4", h, Fmt("IE4 |= 0x%02X;", ie4));
  AddCodeLine("enable INT pin", h, Fmt("EIENAB = 0x%02X;", enab));
}

void CDev_Selmo01::EmitTimerInit(int n) {
  if (n < 0 || n > 3) return;
  const timerSetting& t = timers[n];
  static const early::CrTimerRegs kRegs = {"T%dDRL = 0x%02X;",  "T%dDRH = 0x%02X;",  "PWM%dPRL = 0x%02X;",
                                           "PWM%dPRH = 0x%02X;", "PWM%dDRL = 0x%02X;", "PWM%dDRH = 0x%02X;",
                                           "T%dCR1 = 0x%02X;",  nullptr,             false};
  // The last value tells the helper whether external interrupt n is already in use with its own
  // interrupt. Timer n uses bit n of IE2 and vector 12 + n, so Timer3 gets 0x08 and vector 15.
  early::EmitCrTimerInit(*this,
                         {n, t.use, t.interrupt, t.function, false, t.periodMs, t.dutyPercent, t.highFirst,
                          t.prescalerSelect, t.periodCount, t.dutyCount, extInt[n].use && extInt[n].interrupt},
                         kRegs, {"IE2", 1 << n, kVecTimer0 + n});
}
