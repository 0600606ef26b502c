/*
 * Holds the settings of one microcontroller and turns them into C start-up code. Settings arrive
 * from text records through ReadRecords and ReadClock, or from property grid edits through
 * StoreEdit, and rest in the members that the searches, grid and emitters share. ComputeSettings
 * then normalises them and fits dividers, counts and duties to the system clock, writing the
 * results back into the same members. ShowGroup displays the outcome and GenerateCode prints it as
 * register writes. GenerateCode runs no timer or baud search itself, so ComputeSettings has to run
 * after a change and before code is generated.
 */
#include "devices/tavel1/Tavel02.h"

#include <algorithm>
#include <cmath>

#include "devices/blocks/i2c/I2cRoleLines.h"
#include "devices/blocks/adc/AdcBlocks.h"
#include "devices/blocks/bit/BitPeriodSelect.h"
#include "devices/blocks/wdt/BitWdt.h"
#include "devices/blocks/clock/ClockRecords.h"
#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/blocks/timer/JoinedTimers.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/clock/Stop1ClockSwitch.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/uart/UctrlUartChannels.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/tavel1/Tavel1Blocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"

namespace {

// One PLL choice: the label for the combo box and the generated comment, the resulting system
// clock in Hz, and the code written to PLLCR.
struct PllRow {
  const char* text;
  double hz;
  int pllcr;
};
// pllIndex is a position in this table, so inserting or reordering rows changes what an index
// already held means. The register codes do not follow the order of the frequencies and can't be
// computed from the position.
const PllRow kPll[17] = {
    {"32.768K", 32768, 0x00},   {"1.38M", 1384448, 0x1F},   {"1.84M", 1843200, 0x17},   {"2.30M", 2301952, 0x0F},
    {"2.76M", 2760704, 0x07},   {"2.77M", 2768896, 0x1D},   {"3.68M", 3686400, 0x15},   {"4.60M", 4603904, 0x0D},
    {"5.52M", 5521408, 0x05},   {"5.53M", 5537792, 0x1B},   {"7.37M", 7372800, 0x13},   {"9.20M", 9207808, 0x0B},
    {"11.04M", 11042816, 0x03}, {"11.07M", 11075584, 0x19}, {"14.74M", 14745600, 0x11}, {"18.41M", 18415616, 0x09},
    {"22.08M", 22085632, 0x01},
};
// Must equal the number of rows in kPll: it bounds the index when a clock record is read, when the
// system clock is looked up and when PLLCR is emitted.
constexpr int kPllCount = 17;

// The inner triple is an interrupt enable: register, bit mask and vector number. The same shape is
// used for the other interrupts below, and its last number must agree with the order of names in
// InitVectorTable.
const common::PinEnableSpiPart kSpi = {"SPICR0", "SPISR0", "SS0", "MiSo0", "MoSi0", "SCK0", {"IE1", 0x04, 8}, true};
// A typed buzzer frequency reads from its leading number; the search settles in two passes.
constexpr common::BuzzerPart kBuzzer{.leadingNumber = true};
// UART0 and UART1: their Rx/Tx enable bits in IE1 and their vectors.
const common::UctrlChannelIrqs kUartIrqs[] = {{0x01, 0x02, 6, 7}, {0x10, 0x20, 10, 11}};

// The option position is the stored value. GetSystemClock, ShowClock and EmitClockInit test for 0,
// 1 and 2 directly, so a new source has to be added in those places too.
const char* const kClockSources[] = {"4MHz Ring OSC", "External", "fSub/PLL"};
// Position 0 means no trigger; EmitADCInit writes the others to ADCM2 as position minus one. The
// count of 9 is repeated as a literal where the trigger is clamped.
const char* const kTriggers[] = {"Not use",   "Ext. low voltage INT", "B.I.T. INT", "WDT INT",   "Ext. INT0",
                                 "Ext. INT1", "Timer0 INT",           "Timer2 INT", "Timer3 INT"};
// The position goes unchanged into the low three bits of ADCM2, so the eight entries have to stay
// in register order.
const char* const kSampling[] = {"fx/2", "fx/4", "fx/8", "fx/16", "fx/32", "fx/64", "fx/128", "fx/256"};
const char* const kLviDetections[] = {"Rising", "Falling", "Both"};
const char* const kTimerFunctions2[] = {"Timer", "Capture"};
// Position 2 is PWM, which the searches, the grid refresh and the emitters test as `function ==
// 2`. Timer0 uses the shorter list above and so can't be given that value.
const char* const kTimerFunctions3[] = {"Timer", "Capture", "PWM"};
const char* const kClockExternal[] = {"Clock", "External"};
const char* const kClockTimer0[] = {"Clock", "Timer0 input"};
const char* const kWdtActions[] = {"Interrupt", "Reset"};
const char* const kWtPeriods[] = {"Fwck/2048", "Fwck/8192", "Fwck/16384", "Fwck/16384*(WTR+1)"};
const char* const kWtSources[] = {"fSub", "fx/256", "fx/128", "fx/64"};
const char* const kIrEdges[] = {"Rising", "Falling", "Edge"};
const char* const kIrFilters[] = {"Not use",        "Noise < 1cycle", "Noise < 2cycle", "Noise < 3cycle",
                                  "Noise < 4cycle", "Noise < 5cycle", "Noise < 6cycle", "Noise < 7cycle"};

// The position of a divisor is Timer0's clock code, 0 to 6; code 7 is left for the external input.
// BestFitTimer1 also looks up a divisor here when Timer1 counts Timer0's clock.
const int kTimer0Divisors[] = {2, 4, 16, 64, 256, 1024, 4096};
// Positions 0 to 2 are Timer1's clock codes; code 3 selects Timer0's input instead.
const int kTimer1Divisors[] = {1, 2, 16};
// Positions 0 to 7 fill the 3-bit clock field of Timer2 to Timer4. These timers need no code for
// the external input, which is chosen by a bit in a second register.
const int kTimer2Divisors[] = {1, 4, 8, 16, 64, 256, 1024, 2048};

// Single-precision constants the stored files and shown values have always carried.
const double kShortestPeriodMs = static_cast<double>(1e-4f);
// Replaces a zero or negative frame time when the grid is built and at each refresh. Edits and
// records are held to at least 1 ms before that.
const double kShortestFrameMs = static_cast<double>(0.001f);

// The name both builds the group and recognises it again in StoreEdit and ShowGroup, so the three
// have to use the same text.
const char* const kClockGroup = "System clock";

// The width of 2 is a minimum and cuts nothing off: 0x123 would print three digits. Timer values
// are masked to 8 bits by the caller first.
std::string Fmt02(int v) { return Fmt("0x%02X", v); }

}  // namespace

CDev_Tavel02::CDev_Tavel02() = default;
CDev_Tavel02::~CDev_Tavel02() = default;

// Puts the blocks back to their member defaults. Timer2 to Timer4 are marked 16-bit because they
// have no 8-bit mode, while Timer0 and Timer1 start as 8-bit; only Timer0 offers the width as a
// choice.
void CDev_Tavel02::InitDefaults() {
  clockSource = 0;
  pllIndex = 0;
  extFrequency = 8000000.0;
  adc = {};
  bit = {};
  buzzer = {};
  for (auto& e : extInt) e = {};
  for (auto& c : i2c) c = {};
  spi = {};
  for (int t = 0; t < 5; ++t) {
    timer[t] = {};
    timer[t].sixteenBit = t >= 2;
    timer[t].polarityHigh = false;
  }
  for (auto& u : uart) u = {};
  wdt = {};
  wt = {};
  extLvi = {};
  ir = {};
}

// The position in the list is the vector number that the emitters pass with an interrupt enable:
// "IR" is 0, "Timer0" is 12, "ADC" is 17 and "Ext4" is 24. Inserting a name shifts every later
// vector and would break those literals.
void CDev_Tavel02::InitVectorTable() {
  common::SetVectorsByName(*this, {"IR", "Ext0", "Ext1", "Ext2", "Ext3", "CEC", "USART0_Rx", "USART0_Tx", "SPI",
                                   "I2C0", "USART1_Rx", "USART1_Tx", "Timer0", "Timer1", "Timer2", "Timer3", "Timer4",
                                   "ADC", "EEPROM", "WT", "WDT", "BIT", "I2C1", "extLvi|Ext. level interrupt", "Ext4",
                                   "Ext5", "Ext6", "Ext7"});
}

// ======================================================================================
// Records
// ======================================================================================

bool CDev_Tavel02::ReadRecords(const CDataReader* in) {
  // If the record is absent the current A/D settings stay as they are. The two fields are repaired
  // differently: a trigger outside 0..8 falls back to "Not use", while the sampling code is
  // masked, so 9 becomes 1.
  if (auto rest = in->FindFirst("ADC")) {
    ScanRecord(*rest, "%d %d %d %d", {adc.use, adc.interrupt, adc.trigger, adc.sampling});
    adc.trigger = ClampIndex(adc.trigger, 9, 0);
    adc.sampling &= 0x07;  // a 3-bit field of ADCM2
  }
  common::ReadBitSelectRecord(in, bit.use, bit.interrupt, bit.period, {.maskOnRead = true});
  buzzer.Read(in);
  common::ReadDetectionInputs(in, "EXTINT", extInt);
  common::ReadTwoAddressI2cChannels(i2c, in);
  common::ReadPinEnableSpi(spi, in);
  // The callback repairs one timer after it is read. Timer0 has two functions and the others
  // three, so a PWM code is refused for Timer0. Timer1's count is cut to its 8-bit register;
  // Timer0 keeps 16 bits because its width can be switched later.
  common::ReadTimerChannels(in, timer, false, [](int t, common::TimerChannel& s) {
    s.function = ClampIndex(s.function, t == 0 ? 2 : 3, 0);
    s.tdr &= t == 1 ? 0xFF : 0xFFFF;
    s.dutyPercent = ClampReal(s.dutyPercent, 0.0, 100.0);
  });
  common::ReadUartChannels(in, uart, 2);
  // Values the UART can't use go back to a plain frame: 8 data bits when outside 5..9 and 1 stop
  // bit when outside 1..2.
  for (common::UartChannel& u : uart) {
    u.parity = ClampIndex(u.parity, 3, 0);
    if (u.dataBits < 5 || u.dataBits > 9) u.dataBits = 8;
    if (u.stopBits < 1 || u.stopBits > 2) u.stopBits = 1;
  }
  wdt.Read(in);
  wt.Read(in);
  if (auto rest = in->FindFirst("extLvi")) {
    ScanRecord(*rest, "%d %d %d", {extLvi.use, extLvi.interrupt, extLvi.detection});
    // The grid shows the first option for anything else; the code follows what it shows.
    extLvi.detection = ClampIndex(extLvi.detection, 3, 0);
  }
  // A record is scanned into a copy of the current settings, repaired there and then stored, so ir
  // receives only repaired values. If several IR records exist, the last one read decides.
  in->ForEach("IR", [&](std::string_view rest, std::string_view) {
    IrSettings r = ir;
    ScanRecord(rest, "%d %d %d %d %d %d %lf %lf",
               {r.use, r.interrupt, r.wakeUp, r.subClock, r.edge, r.filter, r.target, r.frameMs});
    r.edge = ClampIndex(r.edge, 3, 0);
    r.filter = ClampIndex(r.filter, 8, 0);
    // The grid takes nothing below 1 for either value.
    if (r.target < 1.0) r.target = 1.0;
    if (r.frameMs < 1.0) r.frameMs = 1.0;
    ir = r;
  });
  return true;
}

// Field order in the formats must match the ones in ReadRecords, since the fields carry no names.
// The IR target and frame time are written with six decimals, so finer digits are lost on a save.
bool CDev_Tavel02::WriteRecords(CDataWriter* out) {
  out->Printf("ADC %d %d %d %d\n", adc.use, adc.interrupt, adc.trigger, adc.sampling);
  common::WriteBitSelectRecord(out, bit.use, bit.interrupt, bit.period);
  buzzer.Write(out);
  common::WriteDetectionInputs(out, "EXTINT", extInt);
  common::WriteTwoAddressI2cChannels(i2c, out);
  common::WritePinEnableSpi(spi, out);
  common::WriteTimerChannels(out, timer, false);
  common::WriteUartChannels(out, uart);
  wdt.Write(out);
  wt.Write(out);
  out->Printf("extLvi %d %d %d\n", extLvi.use, extLvi.interrupt, extLvi.detection);
  out->Printf("IR %d %d %d %d %d %d %lf %lf\n", ir.use, ir.interrupt, ir.wakeUp, ir.subClock, ir.edge, ir.filter,
              ir.target, ir.frameMs);
  return true;
}

bool CDev_Tavel02::ReadClock(const CDataReader* in) {
  // When the clock record can't be read the repairs below are skipped and the caller gets false.
  // The index limits protect later lookups in kPll.
  if (!common::ReadClockRecord3(in, clockSource, pllIndex, extFrequency)) return false;
  clockSource = ClampIndex(clockSource, 3, 0);
  pllIndex = ClampIndex(pllIndex, kPllCount, 0);
  // The grid accepts 1 to 16 MHz; a hand-edited file is held to the same range.
  extFrequency = ClampReal(extFrequency, 1000000.0, 16000000.0);
  return true;
}

bool CDev_Tavel02::WriteClock(CDataWriter* out) {
  return common::WriteClockRecord3(out, clockSource, pllIndex, extFrequency);
}

// ======================================================================================
// Property groups
// ======================================================================================

bool CDev_Tavel02::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  // ShowClock addresses these items by position, with 1 for the PLL and 2 for the external
  // frequency, while StoreEdit matches their titles. Moving or renaming an item means changing the
  // matching method as well. The frequency is shown in MHz but held in Hz.
  CGridProperty* g = AddCollapsedGroup(grid, kClockGroup);
  AddComboProperty(g, clockSource, kClockSources, "Clock source", "One of: Int. 4MHz or Ext., fSub/PLL");
  std::vector<std::string> pll;
  for (const PllRow& r : kPll) pll.emplace_back(r.text);
  AddComboProperty(g, pllIndex, pll, "PLL Freq. (Hz)", "Select PLL frequency");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", extFrequency / 1000000.0),
                  "Specifies the external clock frequency : 1 ~ 16MHz");
  return true;
}

namespace {
std::string PeriodText(double ms) { return Fmt("%.6lf", ms); }
// Converts a period in ms to Hz, so 0.5 gives 2000.000000. A period of 0, which FitPeriod leaves
// when nothing was found, shows as 1 to avoid dividing by zero.
std::string FrequencyText(double ms) { return Fmt("%.6lf", ms == 0.0 ? 1.0 : 1000.0 / ms); }

// Timer0 counts 8 or 16 bits, Timer1 8 bits on the clock or Timer0, Timer2..4 16 bits; the TDR
// shows as kept.
const tavel1::TimerItemLayout kTimerLayouts[3] = {
    {kTimerFunctions2, "One of: Timer or Capture", "One of: 8bit or 16bit", kClockExternal,
     "One of: clock or external input", -1, false, false, 0, false},
    {kTimerFunctions3, "One of: Timer, Capture, PWM", nullptr, kClockTimer0, "One of: clock or Timer0 input", 2, false,
     true, 1, false},
    {kTimerFunctions3, "One of: Timer, Capture, PWM", nullptr, kClockExternal, "One of: clock or external input", 4,
     false, true, 1, false},
};
}  // namespace

bool CDev_Tavel02::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  // Group and item titles here are the keys StoreEdit looks for, and the order of items fixes the
  // positions used by the Show methods. In the IR group, for example, the target frequency is item
  // 6 and the frame time item 7.
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  AddUseProperty(g, adc.use);
  AddEnableProperty("Interrupt", g, adc.interrupt);
  AddComboProperty(g, adc.trigger, kTriggers, "External trigger", "One of: Not use or trigger source");
  AddComboProperty(g, adc.sampling, kSampling, "Sampling Freq.", "One of: fx/2 ~ fx/256");
  common::BuildBitSelectGroup(*this, grid, bit.use, bit.interrupt, bit.period);
  buzzer.Build(*this, grid);
  common::BuildExtIntGroup(*this, grid, extInt, "INT");
  g = AddCollapsedGroup(grid, "Ext. LVI");
  AddUseProperty(g, extLvi.use);
  AddEnableProperty("Interrupt", g, extLvi.interrupt);
  AddComboProperty(g, extLvi.detection, kLviDetections, "Detection", "One of: Rising, Falling, Both");
  g = AddCollapsedGroup(grid, "I2C interface");
  for (int c = 0; c < 2; ++c) {
    // A channel whose SDA pin does not exist on the device gets no subgroup. Subgroup positions
    // can therefore differ from channel numbers, which is why ShowGroup takes the number from the
    // subgroup's name.
    if (FindPinByName(Fmt("SDA%d", c)) == -1) continue;
    common::AddTwoAddressI2cItems(*this, AddCollapsedSubGroup(g, Fmt("I2C%d", c)), i2c[c]);
  }
  if (ir.target < 1.0) ir.target = 1.0;
  if (ir.frameMs <= 0.0) ir.frameMs = kShortestFrameMs;
  g = AddCollapsedGroup(grid, "IR receiver");
  AddUseProperty(g, ir.use);
  AddEnableProperty("Interrupt", g, ir.interrupt);
  AddEnableProperty("Wake up", g, ir.wakeUp);
  AddYesNoProperty("Use sub-clock", g, ir.subClock);
  AddComboProperty(g, ir.edge, kIrEdges, "Edge", "One of: Rising, Falling, Both");
  AddComboProperty(g, ir.filter, kIrFilters, "Filter", "One of: settings");
  AddTextProperty(g, "Target Freq.(Hz)", Fmt("%.3lf", ir.target), "Specifies target frequency (unit:Hz)");
  AddTextProperty(g, "Frame time (ms)", Fmt("%.6lf", ir.frameMs), "Specifies frame time (unit:ms)");
  common::BuildPinEnableSpiGroup(*this, grid, spi);
  g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  for (int n = 0; n < 5; ++n) {
    CGridProperty* sub = AddCollapsedSubGroup(g, Fmt("Timer%d", n));
    const common::TimerChannel& t = timer[n];
    // Timer0 and Timer1 each have a layout of their own; Timer2, Timer3 and Timer4 share the
    // third.
    tavel1::AddTimerItems(*this, sub, n, kTimerLayouts[n < 2 ? n : 2], t);
  }
  common::BuildUartChannelGroup(*this, grid, uart, true);
  g = AddCollapsedGroup(grid, "Watch-dog timer");
  AddUseProperty(g, wdt.wdtUse);
  AddComboProperty(g, wdt.wdtReset ? 1 : 0, kWdtActions, "Action", "One of: interrupt or Reset");
  AddTextProperty(g, "WDTR (8bit Hex)", Fmt02(wdt.wdtCount), "Specifies Watch-dog timer's 8bit count value");
  g = AddCollapsedGroup(grid, "Watch timer");
  AddUseProperty(g, wt.wtUse);
  AddEnableProperty("Interrupt", g, wt.wtInterrupt);
  AddComboProperty(g, wt.wtPeriod, kWtPeriods, "Period", "One of: Watch timer periods");
  AddComboProperty(g, wt.wtClockSource, kWtSources, "Clock source", "One of: Fsub(Sub freq.) or Fx(Main freq.)");
  AddTextProperty(g, "WTR (7bit Hex)", Fmt02(wt.wtCount), "Specifies Watch timer's 7bit count value");
  return true;
}


// ======================================================================================
// Edits and refresh
// ======================================================================================

void CDev_Tavel02::StoreEdit(const std::string&, CGridProperty* prop) {
  // An edit is routed first by the title of its parent group and then by its own title. For yes/no
  // items option 1 means on, so `on` is valid only for those, and `option` serves the real lists.
  const std::string& parent = prop->GetParent()->GetName();
  const std::string& name = prop->GetName();
  auto is = [&](const char* n) { return EqualsNoCase(name, n); };
  const int option = GetComboIndex(prop);
  const bool on = option == 1;

  if (EqualsNoCase(parent, kClockGroup)) {
    if (is("Clock source")) clockSource = option;
    else if (is("PLL Freq. (Hz)")) pllIndex = option;
    else if (is("Ext. Freq. (MHz)")) {
      double mhz;
      // The number is typed in MHz and limited to 1..16, matching the range ReadClock enforces in
      // Hz. Text without a leading number leaves the old frequency in place.
      if (ReadItemLeadingDouble(prop, mhz)) extFrequency = TypedMHzAsSaved(mhz, 1.0, 16.0);
    }
  }
  // Groups whose name starts with '#' belong to the I/O pins and are handled by the shared port
  // code.
  if (!parent.empty() && parent[0] == '#') StoreIoPortProperty(prop);
  if (EqualsNoCase(parent, "A/D convertor")) {
    if (is("Use or not")) adc.use = on;
    else if (is("Interrupt")) adc.interrupt = on;
    else if (is("External trigger")) adc.trigger = option;
    else if (is("Sampling Freq.")) adc.sampling = option;
  }
  // This helper, like the external interrupt and SPI ones below, is handed the edit without a
  // check of the group here, so matching the group is left to the helper.
  common::StoreBitSelectEdit(prop, bit.use, bit.interrupt, bit.period);
  if (EqualsNoCase(parent, "Buzzer")) buzzer.Store(prop, kBuzzer);
  common::StoreExtIntEdit(extInt, prop, "INT");
  // The channel number is the digit after the prefix: "I2C1" gives 1. A negative result means the
  // parent is not a channel subgroup, and the edit is passed over. The same variable is reused for
  // the timers and UARTs below.
  int n = StartsWithNoCase(parent, "I2C") ? ChannelDigit(parent, 3, 2) : -1;
  if (n >= 0) common::StoreTwoAddressI2cItem(i2c[n], prop);
  common::StorePinEnableSpiEdit(spi, prop);
  // The TDR is held to the register's width so the file and the code agree.
  if ((n = StartsWithNoCase(parent, "Timer") ? ChannelDigit(parent, 5, 5) : -1) >= 0)
    tavel1::StoreTimerItem(prop, timer[n], {common::TypedNumber::Leading, 0, n == 1 ? 0xFF : 0xFFFF});
  if ((n = StartsWithNoCase(parent, "UART") ? ChannelDigit(parent, 4, 2) : -1) >= 0) {
    common::UartChannel& u = uart[n];
    if (is("Use or not")) u.use = on;
    else common::StoreUartChannelItem(u, prop, common::TypedNumber::Leading, common::BitCountEdit::KeepOutside);
  }
  if (EqualsNoCase(parent, "Watch-dog timer")) wdt.Store(*this, prop);
  if (EqualsNoCase(parent, "Watch timer")) wt.Store(prop);
  if (EqualsNoCase(parent, "Ext. LVI")) {
    if (is("Use or not")) extLvi.use = on;
    else if (is("Interrupt")) extLvi.interrupt = on;
    else if (is("Detection")) extLvi.detection = option;
  }
  if (EqualsNoCase(parent, "IR receiver")) {
    double d;
    if (is("Use or not")) ir.use = on;
    else if (is("Interrupt")) ir.interrupt = on;
    else if (is("Wake up")) ir.wakeUp = on;
    else if (is("Use sub-clock")) ir.subClock = on;
    else if (is("Edge")) ir.edge = option;
    else if (is("Filter")) ir.filter = option;
    else if (is("Target Freq.(Hz)")) {
      // The lower limit of 1 Hz matters because ComputeIr divides the clock by this value.
      if (ReadItemLeadingDouble(prop, d)) ir.target = d < 1.0 ? 1.0 : d;
    } else if (is("Frame time (ms)")) {
      if (ReadItemLeadingDouble(prop, d)) ir.frameMs = d < 1.0 ? 1.0 : d;
    }
  }
}

// Every setting the refresh normalises and every search, whether or not a group shows it,
// so the code always carries what the searches found.
void CDev_Tavel02::ComputeSettings() {
  // Read once so that each search in this pass works from the same clock. The searches depend on
  // it, so a change of clock source, PLL or external frequency needs a new pass.
  const double fx = GetSystemClock();
  if (ir.target < 1.0) ir.target = 1.0;
  if (ir.frameMs <= 0.0) ir.frameMs = kShortestFrameMs;
  buzzer.BestFit(fx, kBuzzer);
  BestFitScl(fx, 0);
  BestFitScl(fx, 1);
  // The ascending order matters: Timer1 may count Timer0's clock, and BestFitTimer1 then reads the
  // clock code that BestFitTimer0 has just chosen.
  for (int t = 0; t < 5; ++t) {
    common::TimerChannel& s = timer[t];
    // Gives the search a positive request. This also recovers a timer whose previous search found
    // nothing and left the period at 0.
    if (s.periodMs <= 0.0) s.periodMs = kShortestPeriodMs;
    // PWM runs from the timer's own clock, so an external input selection is dropped before the
    // search. The emitters would otherwise choose the external input bits for a PWM timer.
    if (t >= 1 && s.function == 2) s.extInput = false;
    if (t == 0) BestFitTimer0(fx);
    else if (t == 1) BestFitTimer1(fx);
    else BestFitTimer(t, fx);
  }
  // Joined with Timer0 into one 16-bit timer, Timer1 is not free for anything else.
  if (timer[0].use && timer[0].sixteenBit) timer[1].use = false;
  BestFitBaud(fx, 0);
  BestFitBaud(fx, 1);
}

// Refreshes one top-level group from the members, chosen by its title. Channel blocks are matched
// by prefix because their group titles carry more text, as in "Timer/Capture/PWM". Groups without
// a branch here need no refresh from this method.
void CDev_Tavel02::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, kClockGroup)) {
    ShowClock(g);
  } else if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
  } else if (EqualsNoCase(name, "Buzzer")) {
    buzzer.Show(g);
  } else if (StartsWithNoCase(name, "I2C")) {
    for (int k = 0; k < g->GetSubItemsCount(); ++k) {
      CGridProperty* sub = g->GetSubItem(k);
      const int n = ChannelDigit(sub->GetName(), 3, 2);
      if (n >= 0) common::ShowTwoAddressI2cGroup(sub, i2c[n], true);
    }
  } else if (StartsWithNoCase(name, "SPI")) {
    common::ShowPinEnableSpiGroup(g, spi, kSpi);
  } else if (StartsWithNoCase(name, "Timer")) {
    ShowTimers(g);
  } else if (StartsWithNoCase(name, "UART")) {
    ShowUART(g);
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    wdt.Show(g);
  } else if (EqualsNoCase(name, "Watch timer")) {
    wt.Show(g);
  } else if (EqualsNoCase(name, "IR receiver")) {
    SetItemText(g, 6, Fmt("%.3lf", ir.target));
    SetItemText(g, 7, Fmt("%.6lf", ir.frameMs));
  }
}

// Shows just the setting that the chosen source uses: the PLL list for source 2, the external
// frequency for source 1, and neither for the 4 MHz ring oscillator.
void CDev_Tavel02::ShowClock(CGridProperty* g) {
  ShowItem(g, 1, clockSource == 2);
  ShowItem(g, 2, clockSource == 1);
  SetItemText(g, 2, Fmt("%.6lf", extFrequency / 1000000.0));
}

void CDev_Tavel02::ShowTimers(CGridProperty* g) {
  for (int k = 0; k < g->GetSubItemsCount(); ++k) {
    CGridProperty* sub = g->GetSubItem(k);
    const int t = ChannelDigit(sub->GetName(), 5, 5);
    if (t < 0) continue;
    const common::TimerChannel& s = timer[t];
    // Timer0 has an extra item for its width, so its period, frequency and count sit at 5, 6 and
    // 7, one later than in the other timers. It has no PWM items, hence the early `continue`.
    if (t == 0) {
      const bool clock = !s.extInput;
      ShowItem(sub, 5, clock);
      ShowItem(sub, 6, clock);
      ShowItem(sub, 7, !clock);
      SetItemText(sub, 5, PeriodText(s.periodMs));
      SetItemText(sub, 6, FrequencyText(s.periodMs));
      // Display follows the selected width: a stored 0x1234 shows as 0x34 in 8-bit mode, and the
      // stored value is not changed by that.
      SetItemText(sub, 7, s.sixteenBit ? Fmt("0x%04X", s.tdr & 0xFFFF) : Fmt02(s.tdr & 0xFF));
      continue;
    }
    if (t == 1) {
      // While Timer0 runs as a 16-bit timer, Timer1 is part of it: it shows as unused and its
      // items are locked. The loop also unlocks them again once the timers are separate.
      const bool joined = timer[0].use && timer[0].sixteenBit;
      if (joined) ShowOption(sub->GetSubItem(0), 0);
      for (int i = 0; i < sub->GetSubItemsCount(); ++i) EnableItem(sub, i, !joined);
    }
    const bool pwm = s.function == 2;
    // PWM forces the clock item to "Clock" and locks it. Unlocking is limited to Timer2 and up,
    // because for Timer1 the loop above has already set the state and enabling the item here would
    // undo the lock of a joined timer.
    if (pwm) {
      ShowOption(sub->GetSubItem(3), 0);
      EnableItem(sub, 3, false);
    } else if (t >= 2) {
      EnableItem(sub, 3, true);
    }
    ShowItem(sub, 7, pwm);
    ShowItem(sub, 8, pwm);
    SetItemText(sub, 8, Fmt("%.6lf", s.dutyPercent));
    // Tells whether the counting rate is known, so that a period can be shown instead of a raw
    // count. Timer1 on Timer0's input still has a known rate as long as Timer0 runs from the
    // clock; it is unknown when both are set to their inputs.
    const bool known = t == 1 ? (!s.extInput || !timer[0].extInput) : !s.extInput;
    ShowItem(sub, 4, known);
    ShowItem(sub, 5, known);
    ShowItem(sub, 6, !known);
    SetItemText(sub, 4, PeriodText(s.periodMs));
    SetItemText(sub, 5, FrequencyText(s.periodMs));
    SetItemText(sub, 6, t == 1 ? Fmt02(s.tdr & 0xFF) : Fmt("0x%04X", s.tdr & 0xFFFF));
  }
}

void CDev_Tavel02::ShowUART(CGridProperty* g) {
  for (int k = 0; k < g->GetSubItemsCount(); ++k) {
    CGridProperty* sub = g->GetSubItem(k);
    const int n = ChannelDigit(sub->GetName(), 4, 2);
    if (n >= 0) SetItemText(sub, 4, Fmt("%.6lf", uart[n].baud));
  }
}

// ======================================================================================
// Searches
// ======================================================================================

double CDev_Tavel02::GetSystemClock() {
  // Gives the clock in Hz that the searches and ComputeIr work from. PLL index 0 yields the 32768
  // Hz sub-clock itself. An unknown source or an index outside the table gives 8 MHz rather than
  // reading past kPll.
  switch (clockSource) {
    case 0: return 4000000.0;
    case 1: return extFrequency;
    case 2: return (pllIndex >= 0 && pllIndex < kPllCount) ? kPll[pllIndex].hz : 8000000.0;
    default: return 8000000.0;
  }
}

// A channel outside 0..1 is ignored, which keeps the index inside i2c; BestFitBaud guards uart in
// the same way.
void CDev_Tavel02::BestFitScl(double fx, int channel) {
  if (channel < 0 || channel > 1) return;
  common::BestFitTwoAddressI2c(i2c[channel], fx);
}

void CDev_Tavel02::BestFitBaud(double fx, int channel) {
  if (channel >= 0 && channel <= 1) common::FitUartChannel(uart[channel], fx, true);
}

namespace {

// The search of one timer on `divisors` (n = 4 .. nHigh, tried in the order given) for its
// period: the count and the achieved period are written back, and the chosen divisor's
// position in `divisors` returned. The request is held to what the divisors reach.
int FitPeriod(common::TimerChannel& t, double fx, std::span<const int> divisors, int nHigh) {
  // Counts are numbers of ticks from 4 to nHigh, while the register value kept in t.count is one
  // less, so 250 ticks are stored as 249. The caller has to know the order of its list to turn the
  // returned position into a clock code.
  const common::ClockFit fit = common::FitClock(fx, t.periodMs, divisors, false, 4, nHigh);
  // A request that is not a number leaves no candidate: no count and no period.
  t.count = fit.found ? fit.counts - 1 : -1;
  // The request is overwritten with the period really achieved, so the grid and the generated
  // comments show that value and the next refresh starts from it.
  t.periodMs = fit.found ? fit.periodMs : 0.0;
  return fit.found ? fit.index : 0;
}

// The PWM duty count for a period of n counts (the shared duty search), and the duty it gives.
void SetPwmDuty(common::TimerChannel& t, int n) {
  // Needs the period to be fitted first, since n is the number of ticks in it (t.count + 1). The
  // requested duty is replaced by the one the whole-number count can give.
  const common::DutyFit d = common::FitDuty(n, t.dutyPercent);
  t.dutyCount = d.dutyCount;
  t.dutyPercent = d.dutyPercent;
}

// A timer counting an external input counts the typed TDR; no search re-derives its period.
void CountTdr(common::TimerChannel& t) {
  // The typed value is used as it is, without the minus one that FitPeriod applies.
  t.count = t.tdr;
  t.periodMs = AsSaved(t.periodMs);
}

}  // namespace

void CDev_Tavel02::BestFitTimer0(double fx) {
  common::TimerChannel& t = timer[0];
  if (t.extInput) {
    // Code 7 follows the seven divisor positions 0..6 and selects the EC0 input.
    t.clockSelect = 7;
    CountTdr(t);
    return;
  }
  const int top = t.sixteenBit ? 0xFFFF : 0xFF;
  // With a 4 MHz clock, 1 ms and 8 bits, divisor 2 would need 2000 ticks and 4 would need 1000,
  // both beyond 256. Divisor 16 needs exactly 250, so clockSelect becomes 2 and count 249. In
  // 16-bit mode up to 65536 ticks are allowed.
  t.clockSelect = FitPeriod(t, fx, kTimer0Divisors, top + 1);
}

void CDev_Tavel02::BestFitTimer1(double fx) {
  common::TimerChannel& t = timer[1];
  if (t.function == 2) {
    // PWM tries the divisors from slowest to fastest, the reverse of kTimer1Divisors, so the
    // position is turned round to get the code: 16 is found at 0 and gives 2. The limit of 1024
    // ticks comes from the 10-bit PWM period, against 256 for the 8-bit timer.
    static const int kOrder[] = {16, 2, 1};
    t.clockSelect = 2 - FitPeriod(t, fx, kOrder, 1024);
    SetPwmDuty(t, t.count + 1);
  } else if (t.extInput) {
    t.clockSelect = 3;
    const common::TimerChannel& t0 = timer[0];
    // If Timer0 also counts an external input, no rate is known and the typed count is used as it
    // stands.
    if (t0.extInput) {
      CountTdr(t);
      return;
    }
    // Timer1 must accept the divisor Timer0 already uses, so the search gets a list of one; Timer0
    // code 2 gives divisor 16. The returned position is dropped on purpose, as clockSelect has to
    // stay 3.
    const int one[] = {kTimer0Divisors[ClampIndex(t0.clockSelect, 7, 0)]};
    FitPeriod(t, fx, one, 256);
  } else {
    t.clockSelect = FitPeriod(t, fx, kTimer1Divisors, 256);
  }
}

void CDev_Tavel02::BestFitTimer(int n, double fx) {
  if (n < 2 || n > 4) return;
  common::TimerChannel& t = timer[n];
  if (t.function == 2) {
    // The reverse of kTimer2Divisors, so 7 minus the position is the clock code: 2048 at position
    // 0 gives 7, and 1 at position 7 gives 0. A change to either list has to be made in both.
    static const int kDescending[] = {2048, 1024, 256, 64, 16, 8, 4, 1};
    t.clockSelect = 7 - FitPeriod(t, fx, kDescending, 65536);
    SetPwmDuty(t, t.count + 1);
  } else if (t.extInput) {
    // The clock field is unused here; EmitTimerInit selects the external input with a bit in
    // TnCR1.
    t.clockSelect = 0;
    CountTdr(t);
  } else {
    t.clockSelect = FitPeriod(t, fx, kTimer2Divisors, 65536);
  }
}


// ======================================================================================
// Emitters
// ======================================================================================

bool CDev_Tavel02::GenerateCode() {
  // Ports and clock come first, ahead of the peripheral setup. EmitTimer1Init relies on
  // ComputeSettings having cleared Timer1's use flag when Timer0 is 16-bit, so that the pair is
  // not set up twice.
  EmitPortInit();
  EmitClockInit();
  EmitADCInit();
  EmitBITInit();
  buzzer.Emit();
  EmitExINTInit();
  EmitI2CInit();
  common::EmitPinEnableSpiInit(*this, spi, kSpi);
  EmitTimer0Init();
  EmitTimer1Init();
  for (int t = 2; t <= 4; ++t) EmitTimerInit(t);
  common::EmitUctrlUartChannels(*this, uart, {"IE1", "enable UART0~1 interrupt", kUartIrqs, true});
  common::EmitWdtInit(*this, wdt.wdtUse, wdt.wdtReset, false, wdt.wdtCount, {"IE3", 0x04, 20});
  wt.Emit(*this, {"WTMR", "WTR", true}, {"IE3", 0x02, 19});
  EmitextLviInit();
  EmitIRInit();
  return true;
}

void CDev_Tavel02::EmitPortInit() {
  const FuncHeader h = common::OpenPortInit(*this, {0, 1, 2, 3, 4, 5});
  AddCodeLine("Set port function", h, nullptr);
  // Bit n is set when a pin is currently assigned to ANn. With AN0 and AN3 selected the value is
  // 0x09; with no analog pin it is 0x00 and is still written.
  int psr2 = 0;
  for (int n = 0; n < 8; ++n)
    if (FindPinBySelectedFunction(Fmt("AN%d", n)) != -1) psr2 |= 1 << n;
  AddCodeLine("AN7 ~ AN0", h, Fmt("PSR2 = 0x%02X;", psr2));
}

void CDev_Tavel02::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction("void clock_init()", "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  const int pll = ClampIndex(pllIndex, kPllCount, 0);
  // The ring oscillator needs no register writes, but clock_init is still declared and called, so
  // its body holds just comments.
  if (clockSource == 0) {
    AddCodeLine("4MHz ring OSC.", h, nullptr);
    AddCodeLine("Nothing to do for the default clock", h, nullptr);
    return;
  }
  std::vector<common::CodeLine> select;
  if (clockSource == 1) {
    AddCodeLine("external clock", h, nullptr);
    RequirePinFunction("Xin", "OSC");
    RequirePinFunction("Xout", "OSC");
    select.push_back({"SCCR = 0x81;", "External clock"});
  } else if (clockSource == 2) {
    AddCodeLine(Fmt("PLL clock (%sHz)", kPll[pll].text), h, nullptr);
    RequirePinFunction("SXIN", "OSC");
    RequirePinFunction("SXOUT", "OSC");
    // The PLL divider is placed before the SCCR line so that it is set when the clock is switched
    // over. Index 6, for instance, gives 3.68 MHz and PLLCR = 0x15.
    select.push_back({Fmt("PLLCR = 0x%02X;", kPll[pll].pllcr), "set PLL divider"});
    select.push_back({"SCCR = 0x82;", "fSub / PLL clock"});
  }
  // Both sources share this switching sequence, which receives the lines gathered above. The
  // interrupt named here is the basic interval timer's, the same register bit and vector that
  // EmitBITInit uses.
  common::EmitStop1Switch(*this, common::Stop1Order::BccrFirst, {"IE3", 0x08, 21}, select);
}

void CDev_Tavel02::EmitADCInit() {
  if (!adc.use) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  AddCodeLine("setting", h, "ADCM = 0x00;");
  const int sampling = adc.sampling & 0x07;
  const int trigger = ClampIndex(adc.trigger, 9, 0);
  // Bit 7 turns the trigger on, bits 6..4 hold the source minus one and bits 2..0 the sampling
  // code. Trigger 4 (Ext. INT0) with sampling 2 (fx/8) gives 0x30 | 0x80 | 0x02 = 0xB2. Without a
  // trigger just the sampling code remains.
  const int adcm2 = trigger == 0 ? sampling : (((trigger - 1) << 4) | 0x80 | sampling);
  AddCodeLine("trigger source, frequency", h, Fmt("ADCM2 = 0x%02X;", adcm2));
  AddCodeLine("Sample & Hold time > 1", h, "ADCSH = 0x03;");
  if (adc.interrupt) EmitIrqEnable(*this, h, {"IE2", 0x20, 17}, "enable ADC interrupt");
  common::EmitAdcmStart();
  // Also emits a polling read function, whether or not the interrupt is enabled. It waits for bit
  // 0x10 of ADCM before it reads ADCR and then clears bit 0x40; the result is 8 bits wide.
  const FuncHeader read("unsigned char ADC_read()");
  DeclareFunction(read.text(), "read A/D convertor");
  AddCodeLine("read A/D convertor", read, nullptr);
  AddCodeLine(nullptr, read, "unsigned char adcVal;");
  AddCodeLine(nullptr, read, "");
  AddCodeLine("wait ADC busy", read, "while(!(ADCM & 0x10));");
  AddCodeLine("read ADC", read, "adcVal = ADCR;");
  AddCodeLine("stop ADC", read, "ADCM &= ~0x40;");
  AddCodeLine(nullptr, read, "return\tadcVal;");
}

void CDev_Tavel02::EmitBITInit() {
  common::EmitBitSelectInit(*this, bit.use, bit.interrupt, bit.period, {"IE3", 0x08, 21});
}

void CDev_Tavel02::EmitExINTInit() {
  // INT0..3 enable in IE0 bits 1..4, INT4..7 in IE4 bits 0..3.
  common::EmitExtIntInit(*this, extInt, "INT", [&](FuncHeader h, int mask) {
    // The vectors lie in two ranges: INT0..3 use 1..4 and INT4..7 use 24..27. A mask of 0x15
    // (INT0, INT2, INT4) creates routines 1, 3 and 24 and writes IE0 |= 0x0A and IE4 |= 0x01.
    for (int n = 0; n < 8; ++n)
      if (mask & (1 << n)) EmitInterruptRoutine(n < 4 ? n + 1 : n + 20);
    if (mask & 0x0F) AddCodeLine("INT. 3~0", h, Fmt("IE0 |= 0x%02X;", (mask & 0x0F) << 1));
    if (mask >> 4) AddCodeLine("INT. 7~4", h, Fmt("IE4 |= 0x%02X;", mask >> 4));
  });
}

void CDev_Tavel02::EmitextLviInit() {
  if (!extLvi.use) return;
  const FuncHeader h("void extLvi_init()");
  OpenInitFunction(h, "initialize ext. low voltage detection");
  // Indexed by the detection option, in the order of kLviDetections; the code for both edges is
  // the two single-edge codes combined.
  static const int kCodes[] = {0x05, 0x03, 0x07};
  AddCodeLine("setting", h, Fmt("EXTLVIC = 0x%02X;", kCodes[ClampIndex(extLvi.detection, 3, 0)]));
  if (extLvi.interrupt) EmitIrqEnable(*this, h, {"IE3", 0x20, 23}, "Enable LVI interrupt");
}

// Both channels share one generated I2C_init, which is left out when neither is used. The
// `written` flag puts a separator between the channels just when both are present.
void CDev_Tavel02::EmitI2CInit() {
  if (!i2c[0].use && !i2c[1].use) return;
  const FuncHeader h("void I2C_init()");
  OpenInitFunction(h, "initialize I2C interface");
  bool written = false;
  for (int c = 0; c < 2; ++c) {
    const common::TwoAddressI2c& s = i2c[c];
    if (!s.use) continue;
    if (written) AddCodeLine(nullptr, h, nullptr);
    written = true;
    common::EmitI2cRoleLines(
        h, {Fmt("I2C%d ", c), Fmt("I2CSCLLR%d", c), Fmt("I2CSCLHR%d", c), Fmt("I2CSAR%d0", c), Fmt("I2CSAR%d1", c)},
        {s.master, s.sclHz, s.highDuty, s.lowCount, s.highCount, s.address0, s.address1});
    // Adds up the mode bits: 0x48 as the base, 0x10 more with the interrupt and 0x04 more for a
    // master. A master with interrupt gets 0x5C.
    AddCodeLine("setting", h, Fmt("I2CMR%d = 0x%02X;", c, (s.interrupt ? 0x58 : 0x48) + (s.master ? 0x04 : 0)));
    // Both lines of a channel must be assigned to pins. If one is missing, the user is warned but
    // the code is still produced.
    if (FindPinBySelectedFunction(Fmt("SDA%d", c)) == -1 || FindPinBySelectedFunction(Fmt("SCL%d", c)) == -1)
      AddWarning(Fmt("I2C%d : Select one pair of SDA%d/SCL%d", c, c, c), false);
    static constexpr IrqEnable kIrqs[] = {{"IE1", 0x08, 9}, {"IE3", 0x10, 22}};
    if (s.interrupt) EmitIrqEnable(*this, h, kIrqs[c], Fmt("Enable I2C%d interrupt", c));
  }
}

namespace {
// A capture on timer n relies on external interrupt n, which has to be both in use and allowed to
// interrupt. The emitters call this to decide on a warning.
bool CaptureReady(const common::DetectionInput& e) { return e.use && e.interrupt; }
}  // namespace

void CDev_Tavel02::EmitTimer0Init() {
  // Joined, Timer1 holds the high byte; a T0 pin takes the timer output.
  const common::TimerPairRegs regs{.lower = 0, .ecPin = "EC0", .lowerOutput = "T0", .upperOutput = nullptr,
                                   .joinedTimer = 0x4C, .joinedCapture = 0x5C, .inputSelect = 0,
                                   .lowerIrq = {"IE2", 0x01, 12}};
  common::EmitLowerTimer(*this, common::JoinedTimerOf(timer[0]), regs, CaptureReady(extInt[0]));
}

void CDev_Tavel02::EmitTimer1Init() {
  const common::TimerChannel& s = timer[1];
  if (!s.use) return;
  const common::TimerChannel& t0 = timer[0];
  const FuncHeader h("void Timer1_init()");
  OpenInitFunction(h, "initialize Timer1");
  // The clock code sits in bits 3..2 beside the fixed 0x02: code 2 gives 0x0A and Timer0's input,
  // code 3, gives 0x0E. The function branches below add their own mode bits.
  const int cr = (s.extInput ? 3 : (s.clockSelect & 3)) * 4 + 0x02;
  // Bit 7 of T1PWHR drives the T1 pin. In PWM mode the same register also carries high count bits,
  // so there it is merged into one write.
  const int out = FindPinBySelectedFunction("T1") != -1 ? 0x80 : 0;
  if (s.function == 0) {
    if (!s.extInput) AddCodeLine(Fmt("8bit timer, period = %lfmS", s.periodMs), h, nullptr);
    else if (!t0.extInput) AddCodeLine(Fmt("8bit timer, period = %lfmS, using Timer0 clock", s.periodMs), h, nullptr);
    else AddCodeLine("8bit timer, using Timer0 clock", h, nullptr);
    AddCodeLine("timer setting", h, Fmt("T1CR = 0x%02X;", cr));
    if (out) AddCodeLine("enable T1 output", h, Fmt("T1PWHR = 0x%02X;", out));
    AddCodeLine("period count", h, Fmt("T1DR = 0x%02X;", s.count & 0xFF));
  } else if (s.function == 1) {
    if (!s.extInput) AddCodeLine(Fmt("8bit capture, period = %lfmS", s.periodMs), h, nullptr);
    else if (t0.extInput) AddCodeLine("8bit capture, using Timer0 clock", h, nullptr);
    else AddCodeLine(Fmt("8bit capture, period = %lfmS, using Timer0 clock", s.periodMs), h, nullptr);
    if (out) AddCodeLine("enable T1 output", h, Fmt("T1PWHR = 0x%02X;", out));
    AddCodeLine("capture setting", h, Fmt("T1CR = 0x%02X;", cr | 0x10));
    AddCodeLine("period count", h, Fmt("T1DR = 0x%02X;", s.count & 0xFF));
    if (!CaptureReady(extInt[1])) AddWarning("Capture1 : You have to enable Ext.interrupt 1", false);
  } else if (s.function == 2) {
    AddCodeLine(Fmt("10bit PWM, period = %lfmS ( %lfHz )", s.periodMs, 1000 / s.periodMs), h, nullptr);
    AddCodeLine(Fmt("    PWM duty = %lf%%", s.dutyPercent), h, nullptr);
    // When T1 is already the selected function of a pin, no further pin function is requested.
    if (FindPinBySelectedFunction("T1") == -1) RequirePinFunction("T1", "PWM1");
    // Mode bit 0x20 and polarity bit 0x80 join the clock bits: with clock code 2 the value is
    // 0x2A, or 0xAA when the polarity is high.
    AddCodeLine("PWM setting", h, Fmt("T1CR = 0x%02X;", (cr | 0x20) + (s.polarityHigh ? 0x80 : 0)));
    // The 10-bit values are split: period bits 9..8 go to bits 3..2 and duty bits 9..8 to bits
    // 1..0. A count of 999 (0x3E7) and a duty of 500 (0x1F4) give 0x0D here, with 0xE7 and 0xF4 in
    // the low registers.
    const int high = (((s.count >> 8) & 3) << 2) | ((s.dutyCount >> 8) & 3) | out;
    AddCodeLine("period & duty High", h, Fmt("T1PWHR = 0x%02X;", high));
    AddCodeLine("period Low", h, Fmt("T1PPR = 0x%02X;", s.count & 0xFF));
    AddCodeLine("duty Low", h, Fmt("T1PDR = 0x%02X;", s.dutyCount & 0xFF));
  }
  // Comes after the mode and count registers, so the counter is cleared once they hold their new
  // values.
  AddCodeLine("clear counter", h, "T1CR |= 0x01;");
  if (s.interrupt) EmitIrqEnable(*this, h, {"IE2", 0x02, 13}, "Enable Timer1 interrupt");
}

void CDev_Tavel02::EmitTimerInit(int t) {
  if (t < 2 || t > 4) return;
  const common::TimerChannel& s = timer[t];
  if (!s.use) return;
  const std::string hHeader = Fmt("void Timer%d_init()", t);
  const FuncHeader h(hHeader);
  OpenInitFunction(h, Fmt("initialize Timer%d", t));
  const int cl = s.count & 0xFF, ch = (s.count >> 8) & 0xFF;
  const int dl = s.dutyCount & 0xFF, dh = (s.dutyCount >> 8) & 0xFF;
  // `port` collects the bits for TnCR1 and `cr` those for TnCR. With an external input, port gets
  // 0x04 and the clock field in cr stays 0; otherwise the clock code goes to bits 4..2, so code 7
  // gives 0x9E.
  int port = 0, cr = 0x82;
  if (s.extInput) port = 0x04;
  else cr = (s.clockSelect & 7) * 4 | 0x82;
  if (FindPinBySelectedFunction(Fmt("T%d", t)) != -1) port += 0x02;
  // Shared by timer and capture mode; PWM writes the same period count to its own PWMn registers.
  auto counts = [&] {
    AddCodeLine("period count Low", h, Fmt("T%dDRL = 0x%02X;", t, cl));
    AddCodeLine("period count High", h, Fmt("T%dDRH = 0x%02X;", t, ch));
  };
  if (s.function == 0) {
    if (!s.extInput) AddCodeLine(Fmt("16bit timer, period = %lfmS", s.periodMs), h, nullptr);
    else AddCodeLine(Fmt("16bit timer, use external input EC%d", t), h, nullptr);
    AddCodeLine("timer setting", h, Fmt("T%dCR = 0x%02X;", t, cr));
    counts();
  } else if (s.function == 1) {
    if (s.extInput) AddCodeLine(Fmt("16bit capture, use external input EC%d", t), h, nullptr);
    else AddCodeLine(Fmt("16bit capture, period = %lfmS", s.periodMs), h, nullptr);
    // Capture is 0x20 and PWM 0x40 here, while Timer1 uses 0x10 and 0x20 for them, so the masks
    // can't be exchanged between the two emitters.
    AddCodeLine("capture setting", h, Fmt("T%dCR = 0x%02X;", t, cr | 0x20));
    counts();
    if (!CaptureReady(extInt[t])) AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", t, t), false);
  } else if (s.function == 2) {
    AddCodeLine(Fmt("16bit PWM, period = %lfmS ( %lfHz )", s.periodMs, 1000 / s.periodMs), h, nullptr);
    AddCodeLine(Fmt("    PWM duty = %lf%%", s.dutyPercent), h, nullptr);
    AddCodeLine("PWM setting", h, Fmt("T%dCR = 0x%02X;", t, cr | 0x40));
    // On these timers the polarity is in TnCR1, not in the control register as on Timer1. That is
    // why TnCR1 is written after the function branches.
    if (s.polarityHigh) port += 0x01;
    AddCodeLine("period count Low", h, Fmt("PWM%dLPR = 0x%02X;", t, cl));
    AddCodeLine("period count High", h, Fmt("PWM%dHPR = 0x%02X;", t, ch));
    AddCodeLine("duty count Low", h, Fmt("PWM%dLDR = 0x%02X;", t, dl));
    AddCodeLine("duty count High", h, Fmt("PWM%dHDR = 0x%02X;", t, dh));
  }
  AddCodeLine("port setting", h, Fmt("T%dCR1 = 0x%02X;", t, port));
  AddCodeLine("clear counter", h, Fmt("T%dCR |= 0x01;", t));
  // Enable bit and vector follow from the timer number: Timer2 gets 0x04 and vector 14, Timer4
  // gets 0x10 and vector 16.
  if (s.interrupt) EmitIrqEnable(*this, h, {"IE2", 1 << t, t + 12}, Fmt("Enable Timer%d interrupt", t));
}

// The prescaler is half the clock-to-target ratio, rounded, minus one; the frame is the number of
// target cycles in the frame time. At 4 MHz, 38000 Hz and 20 ms, the ratio's half is 52.63, which
// rounds to 53 and gives 52, and the frame is 760.
CDev_Tavel02::IrRegisters CDev_Tavel02::ComputeIr() {
  const double clock = ir.subClock ? 32768.0 : GetSystemClock();
  const int clockCode = ir.subClock ? 3 : 1;
  // Both counts are 16-bit registers: a request beyond them takes the nearest end rather
  // than wrapping (a prescaler of -1 would otherwise become the slowest one).
  double v = std::trunc(clock / ir.target * 0.5 + 0.5) - 1;
  double frame = std::trunc(ir.frameMs / 1000 * ir.target);
  IrRegisters r;
  r.prescaler = static_cast<int>(ClampReal(v, 0.0, 65535.0));
  r.frame = static_cast<int>(ClampReal(frame, 0.0, 65535.0));
  // Follows the order of kIrEdges: rising, falling, both.
  static const int kEdgeCodes[] = {3, 1, 0};
  const int e = kEdgeCodes[ClampIndex(ir.edge, 3, 0)];
  // Packs the wake-up flag in bit 7, the edge code in bits 6..5, the filter in bits 4..2 and the
  // clock code in bits 1..0. Falling edge, filter 2, system clock and wake-up give 0x20 | 0x08 |
  // 0x01 | 0x80 = 0xA9.
  r.conf = ((((e << 3) | (ir.filter & 7)) << 2) | clockCode | (ir.wakeUp ? 0x80 : 0)) & 0xFF;
  return r;
}

void CDev_Tavel02::EmitIRInit() {
  if (!ir.use) return;
  const FuncHeader h("void IR_init()");
  OpenInitFunction(h, "initialize IR receiver");
  // Worked out at this point from the current settings and system clock, as the register values
  // are not kept in ir. The two 16-bit values are then written as low and high bytes.
  const IrRegisters r = ComputeIr();
  AddCodeLine("prescaler low", h, Fmt("IRC_PRES0 = 0x%02X;", r.prescaler & 0xFF));
  AddCodeLine("prescaler high", h, Fmt("IRC_PRES1 = 0x%02X;", (r.prescaler >> 8) & 0xFF));
  AddCodeLine("frame period low", h, Fmt("IRC_FRMP0 = 0x%02X;", r.frame & 0xFF));
  AddCodeLine("frame period high", h, Fmt("IRC_FRMP1 = 0x%02X;", (r.frame >> 8) & 0xFF));
  AddCodeLine("configuration", h, Fmt("IRC_CONF = 0x%02X;", r.conf));
  if (ir.interrupt) EmitIrqEnable(*this, h, {"IE0", 0x01, 0}, "Enable IR interrupt");
}
