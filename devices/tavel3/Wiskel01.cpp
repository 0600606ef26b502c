/*
 * Keeps the settings of one microcontroller part and turns them into a stored record, a property
 * grid and generated C initialisation code. An edit enters through StoreEdit; ComputeSettings then
 * replaces the wished periods, duties and rates with ones the registers can reach, ShowValues puts
 * those back into the grid, and GenerateCode prints the register values. The settings are the
 * state all these steps share, and the emitters read counts and prescalers that the searches fill
 * in, so ComputeSettings has to run before them. I2C, SPI and UART compete for one serial block,
 * and switching one on by an edit switches the others off.
 */
#include "devices/tavel3/Wiskel01.h"

#include <cctype>
#include <cmath>
#include <span>

#include "devices/blocks/i2c/I2cRoleLines.h"
#include "devices/blocks/buzzer/BuzzerPairSearch.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/uart/UartReadWrite.h"
#include "devices/kit/UnlockKeys.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "devices/blocks/serial/UsiSerialLines.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kIntFreq[] = {"0.625", "1.25", "2.5", "5.0", "10.0", "20.0"};
// Same order as kIntFreq, whose texts are in MHz: entry 3 is "5.0" and 5000000 Hz.
const double kIntFreqHz[] = {625000.0, 1250000.0, 2500000.0, 5000000.0, 10000000.0, 20000000.0};
constexpr int kDefaultClockMode = 1;
const char* const kTrigger[] = {"ADST", "Timer 3 signal"};
const common::AdccrlAdcForm kAdcForm{.triggers = kTrigger};
// Eight entries fill the three-bit field at the top of compFilter, so "Not use" is stored as 7 and
// not as 0.
const char* const kNoiseFilter[] = {"fx/1", "fx/2", "fx/4", "fx/8", "fx/16", "fx/32", "fx/64", "Not use"};
const char* const kHysteresis[] = {"5mV", "20mV"};
const char* const kOutput[] = {"Low", "High"};
const char* const kCompInterrupt[] = {"Not use", "Rising edge", "Falling edge", "Both edge"};
const char* const kFunction[] = {"Timer", "Capture", "PWM"};
const char* const kPolarity[] = {"Low first", "High first"};
const char* const kChannelMode[] = {"6-CH", "A-CH"};
const char* const kOverflow[] = {"0.0128", "0.0256", "0.0512", "0.1024", "0.4096", "1.6384", "3.2768", "13.1072"};

// In these three tables the position, not the divisor, goes into the timer's three-bit register
// field: divide by 32 is entry 3 for Timer0, entry 2 for Timer1 and Timer2. Reordering a table
// changes the generated code.
const int kTimer0Prescalers[] = {2, 4, 8, 32, 128, 512, 2048};
const int kTimer12Prescalers[] = {512, 128, 32, 8, 4, 2, 1};
const int kTimer3Prescalers[] = {128, 64, 32, 16, 8, 4, 2, 1};
// Positions of "Capture" and "PWM" in kFunction, the form in which the grid's choice is kept;
// "Timer" is 0.
constexpr int kFunctionCapture = 1;
constexpr int kFunctionPwm = 2;
constexpr int kBuzzerPrescalers = 7;
constexpr int kWindow100 = 2;

// Which USI role an edit switched on; the other two are switched off.
enum UsiRole { kUsiI2c, kUsiSpi, kUsiUart };

// 16000000.0 is the upper end of the "0.4 ~ 16MHz" range that the help text quotes, so change the
// two together.
const tavel3::RcCrystalClock kClock{kIntFreq, kIntFreqHz, kDefaultClockMode,
                                    {"Int. Freq. (MHz)", "One of: 625KHz, 1.25MHz, 2.5MHz, 5MHz, 10MHz, 20MHz",
                                     "Specifies the external clock frequency : 0.4 ~ 16MHz"},
                                    tavel3::kCrystalMinHz, 16000000.0, true};

// The part's watchdog clears and restarts when this code is written to WDTC.
std::string WdtClearLine() { return Fmt("WDTC = 0x%02X;", common::kWiskel01WdtClearRun); }

// The number, not the position, identifies a vector, since 2 to 5, 13 and 16 are not listed. The
// same numbers are tested in EmitInterruptRoutine and passed in each IrqEnable. The enable bits
// used below follow from them, six vectors to a register in the order IE, IE1, IE2, IE3: Timer2
// has 15, and 15 = 2 * 6 + 3 gives IE2 with bit 3, 0x08.
const common::VectorSlot kVectors[] = {
    {0, "INT_Ext0_3()", "External interrupt 0 ~ 3"}, {1, "INT_Ext4_7()", "External interrupt 4 ~ 7"},
    {6, "INT_Timer3()", "Timer3 interrupt"}, {7, "INT_HiZ()", "High impedance interrupt"},
    {8, "INT_USI_I2C()", "USI I2C interrupt"}, {9, "INT_USI_Rx()", "USI Rx interrupt"},
    {10, "INT_USI_Tx()", "USI Tx interrupt"}, {11, "INT_Ext11()", "External interrupt 11"},
    {12, "INT_Timer0()", "Timer0 interrupt"}, {14, "INT_Timer1()", "Timer1 interrupt"},
    {15, "INT_Timer2()", "Timer2 interrupt"}, {17, "INT_Ext12()", "External interrupt 12"},
    {18, "INT_ADC()", "ADC interrupt"}, {19, "INT_CMP012()", "CMP012 interrupt"},
    {20, "INT_CMP3()", "CMP3 interrupt"}, {21, "INT_WDT()", "Watch-dog timer interrupt"},
    {22, "INT_BIT()", "BIT interrupt"}, {23, "INT_Ext13()", "External interrupt 13"},
};
const char* const kDebouncePins[] = {"P17", "P16", "P15", "P14", "P13", "P12", "P11", "P10", "P24", "P23", "P35"};
const tavel3::PartInfo kInfo{&kClock, 24, kVectors, kDebouncePins};

}  // namespace

// The base constructor runs before this class's members exist, so the defaults are set here, once
// they do.
CDev_Wiskel01::CDev_Wiskel01() : PartDevice(kInfo) { InitDefaults(); }

// ---- Settings, records, clock and pin features ------------------------------------------

void CDev_Wiskel01::InitDefaults() {
  // The base goes first, then the blocks here are reset by assigning fresh values, so a second
  // call leaves none of their earlier settings behind.
  PartDevice::InitDefaults();
  adc = common::AdccrlAdcBlock{};
  bit = tavel3::BitTimer{};
  buzzer = tavel3::BuzzerGroup{};
  compControl = compPolarity = compFilter = 0;
  opampUse = false;
  for (auto& e : extInts) e = tavel3::ExtIntSettings{};
  i2c = common::I2cChannel{};
  spi = common::SpiChannel{};
  for (int n = 0; n < 4; ++n) {
    timers[n] = tavel3::TimerSettings{};
    // Timer0 is the 8-bit timer and the other three are 16-bit, which agrees with the limits of
    // 256 and 65536 steps in the searches. Timer1 and Timer2 start with the polarity flag set,
    // Timer0 and Timer3 with it clear.
    timers[n].bitCount = n != 0;
    timers[n].pwmPolarity = n == 1 || n == 2;
  }
  timer3ChannelMode = false;
  uart = common::UartChannel{};
  wdt = common::WindowWdt{};
}

// The result is true in every case: a record that FindFirst does not find leaves its settings as
// they were. Several values are masked or clamped right after the scan, because they later serve
// as table positions or are shifted into register bytes.
bool CDev_Wiskel01::ReadRecords(const CDataReader* in) {
  adc.Read(in, kAdcForm);
  bit.Read(in);
  buzzer.Read(in);
  // Matched on "COM" and read from the fifth character, so any earlier line starting "COM"
  // is taken for the record, as stored files of this part expect.
  if (auto rest = in->FindFirst("COM")) {
    // For "COMP 16 4 0" the rest is "P 16 4 0", and dropping one character leaves the three
    // numbers. The size test keeps substr from being asked to start past the end of a shorter
    // rest, which would throw.
    std::string_view values = rest->size() > 1 ? rest->substr(1) : std::string_view();
    ScanRecord(values, "%d %d %d", {compControl, compPolarity, compFilter});
    compControl &= 0xFF;
    compPolarity &= 0xFF;
    compFilter &= 0xFF;
  }
  tavel3::ReadExtInts(in, extInts);
  if (auto rest = in->FindFirst("I2C")) {
    ScanRecord(*rest, "%d %d %d %d %lf %lf", {i2c.use, i2c.interrupt, i2c.master, i2c.address, i2c.highDuty, i2c.sclHz});
    // An I2C address takes the upper seven bits of its byte, so bit 0 is cleared: 0x51 is kept as
    // 0x50.
    i2c.address &= 0xFE;
    i2c.highDuty = ClampReal(i2c.highDuty, 0.0, 100.0);
  }
  // Matched on "OPA" and read from the sixth character, as for the comparator record.
  if (auto rest = in->FindFirst("OPA")) {
    std::string_view values = rest->size() > 2 ? rest->substr(2) : std::string_view();
    ScanRecord(values, "%d", {opampUse});
  }
  if (auto rest = in->FindFirst("SPI")) {
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %lf",
               {spi.use, spi.interrupt, spi.master, spi.msbFirst, spi.edge, spi.twoPin, spi.ssPin, spi.txEnable,
                spi.rxEnable, spi.speedHz});
    // Read as two requests by EmitSPIInit: 1 is Rx, 2 is Tx, 3 is both and 0 is neither.
    spi.interrupt = ClampIndex(spi.interrupt, 4, 0);
    spi.edge = ClampIndex(spi.edge, 4, 0);
  }
  // The channel number follows the keyword directly, so "TMR2 1 0 ..." arrives as "2 1 0 ...". The
  // line is scanned twice: once for the number alone, because timers[n] may be touched only after
  // n is known to be 0 to 3, then again for all its fields. A line without a usable number is
  // skipped.
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 3) return;
    tavel3::TimerSettings& t = timers[n];
    ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %d %d %lf %lf %lf",
               {n, t.use, t.interrupt, t.bitCount, t.inputSource, t.function, t.periodMs, t.tdr, t.pwmPolarity,
                t.polarityB, t.spare, t.pwmDuty, t.dutyB, t.dutyC});
    t.inputSource = ClampIndex(t.inputSource, 2, 0);
    t.function = ClampIndex(t.function, 3, 0);
    t.periodMs = StoredPeriodMs(t.periodMs);
    t.tdr &= 0xFFFF;
    // Timer3's spare value carries the channel mode, which no other field keeps, so a reopened
    // project shows the mode it was saved with; 0, as every earlier file holds it, is "6-CH".
    if (n == 3) timer3ChannelMode = t.spare != 0;
    t.pwmDuty = ClampReal(t.pwmDuty, 0.0, 100.0);
    t.dutyB = ClampReal(t.dutyB, 0.0, 100.0);
    t.dutyC = ClampReal(t.dutyC, 0.0, 100.0);
  });
  tavel3::ReadUart(in, uart, true);
  wdt.Read(in);
  return true;
}

// The order of the values in each line is the order in which ReadRecords scans them, so a field
// added or moved here has to be added or moved there as well.
bool CDev_Wiskel01::WriteRecords(CDataWriter* out) {
  adc.Write(out, kAdcForm);
  bit.Write(out);
  buzzer.Write(out);
  out->Printf("COMP %d %d %d\n", compControl, compPolarity, compFilter);
  tavel3::WriteExtInts(out, extInts);
  out->Printf("I2C %d %d %d %d %lf %lf\n", i2c.use, i2c.interrupt, i2c.master, i2c.address, i2c.highDuty, i2c.sclHz);
  out->Printf("OPAMP %d\n", opampUse);
  out->Printf("SPI %d %d %d %d %d %d %d %d %d %lf\n", spi.use, spi.interrupt, spi.master, spi.msbFirst, spi.edge,
              spi.twoPin, spi.ssPin, spi.txEnable, spi.rxEnable, spi.speedHz);
  for (int n = 0; n < 4; ++n) {
    const tavel3::TimerSettings& t = timers[n];
    // Timer3 puts its channel mode into the spare slot as 0 or 1. The other timers write back the
    // number they hold, so loading and saving a project does not change it.
    const int spare = n == 3 ? (timer3ChannelMode ? 1 : 0) : t.spare;
    out->Printf("TMR%d %d %d %d %d %d %lf %d %d %d %d %lf %lf %lf\n", n, t.use, t.interrupt, t.bitCount, t.inputSource,
                t.function, t.periodMs, t.tdr, t.pwmPolarity, t.polarityB, spare, t.pwmDuty, t.dutyB, t.dutyC);
  }
  tavel3::WriteUart(out, uart);
  wdt.Write(out);
  return true;
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Wiskel01::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return true;
  adc.Build(*this, grid, kAdcForm);
  bit.Build(*this, grid);
  buzzer.Build(*this, grid);
  CGridProperty* g = AddCollapsedGroup(grid, "Comparator");
  // compFilter packs three things: the noise filter in bits 7 to 5, the hysteresis in bit 4 and
  // one filter switch for each comparator in bits 3 to 0. 0xB2, for example, shows "fx/32", "20mV"
  // and the filter on for Comp1.
  AddComboProperty(g, (compFilter >> 5) & 7, kNoiseFilter, "Noise filter", "One of: list");
  AddComboProperty(g, (compFilter >> 4) & 1, kHysteresis, "Hysterisys", "One of: 5mV or 20mV");
  for (int n = 0; n < 4; ++n) {
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("Comp%d", n));
    // The upper half of compControl says which comparators are in use, the lower half holds their
    // output level, and compPolarity has two bits for each comparator. compControl 0x24 thus means
    // Comp1 in use and "High" for Comp2. EmitCOMPInit writes these bytes out as they are, so the
    // layout is that of the registers.
    AddUseProperty(s, (compControl >> (4 + n)) & 1);
    AddComboProperty(s, (compControl >> n) & 1, kOutput, "Output", "One of: Low or High");
    AddComboProperty(s, (compPolarity >> (2 * n)) & 3, kCompInterrupt, "Interrupt", "One of: list");
    AddEnableProperty("Filter", s, (compFilter >> n) & 1);
  }
  static const int kExtIntOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  tavel3::BuildExtInts(*this, grid, extInts, kExtIntOrder);
  // The group is built only if the part has a pin of this name, as with SPI and UART below.
  // ShowValues therefore has to cope with these groups being absent.
  if (FindPinByName("SCL") >= 1) common::AddI2cChannelItems(*this, AddCollapsedGroup(grid, "I2C interface"), i2c);
  g = AddCollapsedGroup(grid, "OPAMP");
  AddUseProperty(g, opampUse);
  if (FindPinByName("MiSo") >= 1) common::AddSpiChannelItems(*this, AddCollapsedGroup(grid, "SPI interface"), spi, true);
  CGridProperty* timerGroup = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  CGridProperty* t0Group = AddCollapsedSubGroup(timerGroup, "Timer0");
  const tavel3::TimerSettings& t0 = timers[0];
  // ShowTimerGroup addresses these items by position, with the period as item 2 and the frequency
  // as item 3. Inserting an item before them means changing the numbers there too.
  AddUseProperty(t0Group, t0.use);
  AddEnableProperty("Interrupt", t0Group, t0.interrupt);
  AddTextProperty(t0Group, "Period (ms)", Fmt("%.6lf", t0.periodMs), "Specifies the timer period");
  AddTextProperty(t0Group, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t0.periodMs)), "Specifies the timer or PWM frequency");
  // Timer1 and Timer2 share one builder; the span ends before Timer3, whose items are built
  // separately.
  tavel3::BuildWideTimerGroups(*this, timerGroup, std::span<const tavel3::TimerSettings>(timers, 3), 1);
  BuildTimer3Properties(AddCollapsedSubGroup(timerGroup, "Timer3"));
  if (FindPinByName("RxD") >= 1) tavel3::BuildUart(*this, grid, uart);
  wdt.Build(*this, grid, kOverflow);
  return true;
}

// Two other methods depend on this list. StoreTimerEdit recognises the items by their names, and
// ShowTimerGroup by their positions: 3 and 4 are period and frequency, 5 to 10 are the PWM items
// it hides for other functions, and 8 to 10 are the duties. A renamed, added or moved item has to
// be followed up in both.
void CDev_Wiskel01::BuildTimer3Properties(CGridProperty* g) {
  const tavel3::TimerSettings& t = timers[3];
  static const char* const kDutyHelp = "Specifies the PWM duty. 20 means -> 20 vs 80";
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, ClampIndex(t.function, 3, 0), kFunction, "Function", "One of: Timer, Capture, PWM");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
  AddComboProperty(g, t.pwmPolarity ? 1 : 0, kPolarity, "PWM xA polarity", "One of: Low or High first");
  AddComboProperty(g, t.polarityB ? 1 : 0, kPolarity, "PWM xB polarity", "One of: Low or High first");
  AddComboProperty(g, timer3ChannelMode ? 1 : 0, kChannelMode, "Channel mode", "One of:6-CH or A-CH");
  AddTextProperty(g, "PWM duty A (%)", Fmt("%.6lf", t.pwmDuty), kDutyHelp);
  AddTextProperty(g, "PWM duty B (%)", Fmt("%.6lf", t.dutyB), kDutyHelp);
  AddTextProperty(g, "PWM duty C (%)", Fmt("%.6lf", t.dutyC), kDutyHelp);
}

// ---- Edits and refresh ------------------------------------------------------------------

// The one USI serves one role at a time: switching a role on switches the other two off, each
// with its own warning.
void CDev_Wiskel01::EnableUsi(int which) {
  struct Role {
    bool* use;
    const char* warning;
  };
  const Role i2cRole{&i2c.use, "I2C is disabled"};
  const Role spiRole{&spi.use, "SPI is disabled"};
  const Role uartRole{&uart.use, "UART is disabled"};
  // This starting pair suits I2C, and the other two branches replace both entries. The order is
  // that of the warnings, so switching UART on reports I2C before SPI.
  Role others[2] = {uartRole, spiRole};
  if (which == kUsiI2c) {
    i2c.use = true;
  } else if (which == kUsiSpi) {
    spi.use = true;
    others[0] = i2cRole;
    others[1] = uartRole;
  } else {
    uart.use = true;
    others[0] = i2cRole;
    others[1] = spiRole;
  }
  for (const Role& r : others) {
    // A role that is already off is passed over, so a warning appears only when the switch really
    // took the block away from another role.
    if (!*r.use) continue;
    *r.use = false;
    AddWarning(r.warning, true);
  }
}

// The group name picks the block and the item name picks the field. The tests run one after
// another without an early return, so group names must stay distinct enough that one edit does not
// match two blocks. The value is prepared up front as text, list position and yes/no choice, and
// each branch uses the form that fits its item.
void CDev_Wiskel01::StoreEdit(const std::string& group, CGridProperty* prop) {
  const std::string& text = prop->GetValue();
  const int index = GetComboIndex(prop);
  const bool second = IsSecondChoice(prop);
  double real = 0;
  auto readReal = [&]() { return ParseLeadingDouble(text, real); };

  if (EqualsNoCase(group, "A/D convertor")) adc.Store(prop, kAdcForm);
  bit.StoreEdit(group, prop);
  buzzer.StoreEdit(group, prop);
  if (EqualsNoCase(group, "Comparator")) {
    // Only the field being edited is replaced: with compFilter at 0x13, picking "fx/32" (5) keeps
    // the low five bits and gives 0x13 | 0xA0 = 0xB3.
    if (IsNamed(prop, "Noise filter")) compFilter = (compFilter & 0x1F) | ((index & 7) << 5);
    else if (IsNamed(prop, "Hysterisys")) compFilter = (compFilter & ~0x10) | (second ? 0x10 : 0);
  }
  // The digit test keeps the parent group "Comparator", which also starts with "Comp", out of this
  // branch.
  if (StartsWithNoCase(group, "Comp") && group.size() > 4 && std::isdigit(static_cast<unsigned char>(group[4]))) {
    // 99 is out of range on purpose: if no number can be read, n keeps it and the test below
    // rejects the edit.
    int n = 99;
    ScanRecord(std::string_view(group).substr(4), "%d", {n});
    if (n >= 0 && n < 4) {
      // The second argument is a mask, not a bit number: Comp2 in use is 0x10 << 2 = 0x40. The
      // interrupt choice is two bits wide and is therefore cleared before the new value is put in;
      // choice 3 for Comp2 sets 0x30.
      auto setBit = [&](int& reg, int bit) { reg = second ? (reg | bit) : (reg & ~bit); };
      if (IsNamed(prop, "Use or not")) setBit(compControl, 0x10 << n);
      else if (IsNamed(prop, "Output")) setBit(compControl, 0x01 << n);
      else if (IsNamed(prop, "Interrupt")) compPolarity = (compPolarity & ~(3 << (2 * n))) | ((index & 3) << (2 * n));
      else if (IsNamed(prop, "Filter")) setBit(compFilter, 0x01 << n);
    }
  }
  tavel3::StoreExtIntEdit(extInts, group, prop);
  // "Use or not" is kept away from the shared store function, because switching on has to go
  // through EnableUsi to release the block from the other roles. Switching off concerns this
  // role's own flag alone. SPI and UART below follow the same pattern.
  if (StartsWithNoCase(group, "I2C")) {
    if (!IsNamed(prop, "Use or not")) common::StoreI2cChannelItem(i2c, prop, common::TypedNumber::Leading);
    else if (second) EnableUsi(kUsiI2c);
    else i2c.use = false;
  }
  if (EqualsNoCase(group, "OPAMP") && IsNamed(prop, "Use or not")) opampUse = second;
  if (StartsWithNoCase(group, "SPI")) {
    if (!IsNamed(prop, "Use or not")) common::StoreSpiChannelItem(spi, prop, common::TypedNumber::Leading);
    else if (second) EnableUsi(kUsiSpi);
    else spi.use = false;
  }
  if (StartsWithNoCase(group, "Timer")) {
    // The channel is the digit right after "Timer". The enclosing group "Timer/Capture/PWM" has a
    // slash in that place, so it yields no channel and is left alone.
    const int n = ChannelDigit(group, 5, 4);
    if (n >= 0) {
      StoreTimerEdit(n, prop);
      StoreOneShotProperty(prop->GetName(), n, prop);
    }
  }
  if (StartsWithNoCase(group, "UART")) {
    int v = 0;
    if (IsNamed(prop, "Use or not")) {
      if (second) EnableUsi(kUsiUart);
      else uart.use = false;
    } else if (IsNamed(prop, "Rx interrupt")) {
      uart.rxInterrupt = second;
    } else if (IsNamed(prop, "Tx interrupt")) {
      uart.txInterrupt = second;
    } else if (IsNamed(prop, "Operation")) {
      uart.sync = second;
    } else if (IsNamed(prop, "Baudrate") && readReal()) {
      uart.baud = real;
    } else if (IsNamed(prop, "Parity")) {
      uart.parity = index;
    } else if (IsNamed(prop, "Data bit count") && ParseLeadingInt(text, v)) {
      // A typed number outside the range is moved to the nearest end, so 12 data bits become 9;
      // text without a number leaves the setting unchanged.
      uart.dataBits = ClampInt(v, 5, 9);
    } else if (IsNamed(prop, "Stop bit count") && ParseLeadingInt(text, v)) {
      uart.stopBits = ClampInt(v, 1, 2);
    }
  }
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.Store(prop);
}

// The names tested here are those of the Timer3 group; an item with another name goes on to the
// store function shared by the timers. The caller has already limited n to 0 to 3.
void CDev_Wiskel01::StoreTimerEdit(int n, const CGridProperty* prop) {
  tavel3::TimerSettings& t = timers[n];
  double v = 0;
  // Text that does not start with a number leaves the duty as it was, and 150 is kept as 100.
  auto takeDuty = [&](double& duty) {
    if (ParseLeadingDouble(prop->GetValue(), v)) duty = ClampReal(v, 0.0, 100.0);
  };
  if (IsNamed(prop, "PWM xA polarity")) t.pwmPolarity = IsSecondChoice(prop);
  else if (IsNamed(prop, "PWM xB polarity")) t.polarityB = IsSecondChoice(prop);
  else if (IsNamed(prop, "Channel mode")) timer3ChannelMode = IsSecondChoice(prop);
  else if (IsNamed(prop, "PWM duty A (%)")) takeDuty(t.pwmDuty);
  // In "A-CH" mode the B and C items only mirror duty A.
  else if (IsNamed(prop, "PWM duty B (%)")) { if (!timer3ChannelMode) takeDuty(t.dutyB); }
  else if (IsNamed(prop, "PWM duty C (%)")) { if (!timer3ChannelMode) takeDuty(t.dutyC); }
  else tavel3::StoreTimerItem(t, prop, {0xFFFF, false});
}

// The clock mode is settled first, then the system clock is read, because the searches all work
// from fx. They overwrite the wished values with the achieved ones, so what the engineer typed is
// not kept separately.
void CDev_Wiskel01::ComputeSettings() {
  clkMode = tavel3::RcClockMode(*this, kClock);
  const double fx = GetSystemClock();
  bit.Fit(fx);
  BestFitBuzzer(fx);
  common::FitI2cChannel(i2c, fx);
  common::FitSpiChannel(spi, fx);
  for (int n = 0; n < 4; ++n) {
    tavel3::TimerSettings& t = timers[n];
    // Written as "not greater than zero" so that it catches a NaN as well as zero and negative
    // periods. Without a positive period the frequency shown as 1000 / periodMs would be
    // meaningless.
    if (!(t.periodMs > 0)) t.periodMs = tavel3::kRefreshPeriodFloor;
    // PWM counts the clock only.
    if ((n == 1 || n == 2) && t.function == kFunctionPwm) t.inputSource = 0;
  }
  BestFitTimer0(fx);
  BestFitTimer12(fx, 1);
  BestFitTimer12(fx, 2);
  BestFitTimer3(fx);
  BestFitBaud(fx);
  // While rcInStop is off, the window goes back to choice 2 whatever was picked, and ShowValues
  // then makes the grid show that choice.
  if (!wdt.rcInStop) wdt.window = kWindow100;
}

// Brings the grid in line with what ComputeSettings and EnableUsi changed. Groups are looked up by
// name and skipped when absent, since the serial groups are built only for parts with the matching
// pins.
void CDev_Wiskel01::ShowValues(CPropertyGrid* grid) {
  bit.Show(grid);
  buzzer.Show(grid);
  if (CGridProperty* g = grid->FindProperty("I2C interface")) common::ShowI2cChannel(g, i2c);
  if (CGridProperty* g = grid->FindProperty("SPI interface")) common::ShowSpiChannel(g, spi, true);
  tavel3::ForEachTimerGroup(grid, 4, [this](CGridProperty* s, int n) { ShowTimerGroup(s, n); });
  if (CGridProperty* g = grid->FindProperty("UART interface")) {
    SetItemText(g, 4, Fmt("%.6lf", uart.baud));
    // The flag is shown again because EnableUsi may have cleared it while the engineer was editing
    // the I2C or SPI group.
    ShowOption(SubItem(g, 0), uart.use ? 1 : 0);
  }
  if (CGridProperty* g = grid->FindProperty("Watch-dog timer")) ShowOption(SubItem(g, 3), wdt.window);
}

// The numbers are item positions in the groups built above. Frequency is 1000 divided by the
// period in milliseconds, so 0.5 ms shows as 2000 Hz; the division relies on ComputeSettings
// having replaced periods that are not above zero.
void CDev_Wiskel01::ShowTimerGroup(CGridProperty* g, int n) {
  const tavel3::TimerSettings& t = timers[n];
  const bool pwm = t.function == kFunctionPwm;
  if (n == 0) {
    SetItemText(g, 2, Fmt("%.6lf", t.periodMs));
    SetItemText(g, 3, Fmt("%.6lf", 1000 / t.periodMs));
    return;
  }
  if (n == 3) {
    for (int i = 5; i <= 10; ++i) ShowItem(g, i, pwm);
    SetItemText(g, 3, Fmt("%.6lf", t.periodMs));
    SetItemText(g, 4, Fmt("%.6lf", 1000 / t.periodMs));
    SetItemText(g, 8, Fmt("%.6lf", t.pwmDuty));
    // In "A-CH" mode items 9 and 10 display duty A and are locked, while dutyB and dutyC keep
    // values of their own. Going back to "6-CH" therefore brings those two duties into view again.
    SetItemText(g, 9, Fmt("%.6lf", timer3ChannelMode ? t.pwmDuty : t.dutyB));
    SetItemText(g, 10, Fmt("%.6lf", timer3ChannelMode ? t.pwmDuty : t.dutyC));
    EnableItem(g, 9, !timer3ChannelMode);
    EnableItem(g, 10, !timer3ChannelMode);
    return;
  }
  tavel3::ShowTimerItems(g, t, t.inputSource == 0, false);
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Wiskel01::BestFitBuzzer(double fx) {
  // An achieved frequency on the lower edge of an earlier prescaler/divider pair would pick
  // that pair on the next refresh; searching again from it settles on those registers now.
  common::BuzzerPairFit r = common::SettleOnAchieved(
      [fx](double f) { return common::FitBuzzerPair(fx, f, kBuzzerPrescalers); }, buzzer.frequency);
  // These three numbers are what EmitBUZInit packs into the two buzzer registers; the wished
  // frequency is replaced by the one they really give.
  buzzer.prescaler = r.clockIndex;
  buzzer.divider = r.countHigh;
  buzzer.count = r.count;
  buzzer.frequency = r.frequency;
}

void CDev_Wiskel01::BestFitTimer0(double fx) {
  // Eight bits allow at most 256 steps, so with the largest prescaler and a 10 MHz clock the
  // longest period is 2048 * 256 / 10 MHz, about 52.4 ms.
  tavel3::FitTimerCount(timers[0], fx, kTimer0Prescalers, 256, common::CandidateOrder::ProductFirst);
}

namespace {

// Fits the period before the duties, since a duty is a share of the steps the period ended up
// with. The last argument says how many of the three duties the timer has. Outside PWM the duties
// and their counts are left untouched.
void FitPeriodAndDuties(tavel3::TimerSettings& t, double fx, std::span<const int> prescalers, int duties) {
  tavel3::FitTimerCount(t, fx, prescalers, 65536, common::CandidateOrder::ProductFirst);
  if (t.function != kFunctionPwm) return;
  double* duty[3] = {&t.pwmDuty, &t.dutyB, &t.dutyC};
  int* dutyCount[3] = {&t.dutyCount, &t.dutyCountB, &t.dutyCountC};
  for (int k = 0; k < duties; ++k) {
    // The count register holds the number of steps less one, hence the + 1: a count of 999 is a
    // period of 1000 steps, and the duty is fitted to those 1000. The percentage is then replaced
    // by the achieved one.
    common::DutyFit d = common::FitDuty(t.count + 1, *duty[k]);
    *dutyCount[k] = d.dutyCount;
    *duty[k] = d.dutyPercent;
  }
}

}  // namespace

// PWM always takes the clock search, in agreement with ComputeSettings, which clears inputSource
// for it. The final 1 is the single duty these two timers have.
void CDev_Wiskel01::BestFitTimer12(double fx, int n) {
  tavel3::TimerSettings& t = timers[n];
  // The external input counts to the engineer's TDR value; the period is not the clock's.
  if (t.function != kFunctionPwm && t.inputSource != 0) tavel3::TakeExternalCount(t, 0xFFFF);
  else FitPeriodAndDuties(t, fx, kTimer12Prescalers, 1);
}

void CDev_Wiskel01::BestFitTimer3(double fx) { FitPeriodAndDuties(timers[3], fx, kTimer3Prescalers, 3); }

void CDev_Wiskel01::BestFitBaud(double fx) { common::FitUartChannel(uart, fx, true); }

// ---- Code generation ------------------------------------------------------------------

bool CDev_Wiskel01::EmitInterruptRoutine(int vector) {
  // The parent goes first, and if it reports false nothing is added. The lines below then extend
  // the routine whose header belongs to this vector.
  if (!CDev_Parent::EmitInterruptRoutine(vector)) return false;
  const std::string header = GetInterruptRoutineHeader(vector);
  const FuncHeader h(header);
  auto add = [&](const std::string& line) { AddSectionFunctionLine(line, SECTION_INTERRUPTS, h); };
  if (vector == 6) {
    // Five Timer3 events share vector 6, and three comparators share vector 19 below, so the
    // generated routine tests each flag by itself to tell the causes apart and clears only those
    // that are set.
    add("\tif (T3IFR & 0x10) T3IFR &= ~0x10;\t// clear Bottom match");
    add("\tif (T3IFR & 0x08) T3IFR &= ~0x08;\t// clear Period match");
    add("\tif (T3IFR & 0x04) T3IFR &= ~0x04;\t// clear A-CH match");
    add("\tif (T3IFR & 0x02) T3IFR &= ~0x02;\t// clear B-CH match");
    add("\tif (T3IFR & 0x01) T3IFR &= ~0x01;\t// clear C-CH match");
  } else if (vector == 19) {
    add("\tif (CMPFLAG & 0x04) CMPFLAG &= ~0x04;\t// clear COMP2");
    add("\tif (CMPFLAG & 0x02) CMPFLAG &= ~0x02;\t// clear COMP1");
    add("\tif (CMPFLAG & 0x01) CMPFLAG &= ~0x01;\t// clear COMP0");
  } else if (vector == 21) {
    // This is the same code that GenerateCode passes to wdt.Emit, so the routine and the init
    // function restart the watchdog in the same way.
    add("\t" + WdtClearLine() + "\t// WDT clear & run");
  }
  return true;
}

bool CDev_Wiskel01::GenerateCode() {
  EmitPortInit();
  tavel3::EmitRcOrCrystalClockInit(*this, kClock);
  EmitADCInit();
  bit.Emit(*this, IrqEnable{"IE3", 0x10, 22});
  EmitBUZInit();
  EmitCOMPInit();
  EmitExINTInit();
  EmitI2CInit();
  // The use flag is tested here because EmitOPAMPInit does not test it, unlike the other Emit
  // methods for optional blocks in this class.
  if (opampUse) EmitOPAMPInit();
  EmitSPIInit();
  EmitTimer0Init();
  EmitTimer12Init(1);
  EmitTimer12Init(2);
  EmitTimer3Init();
  EmitUARTInit();
  wdt.Emit(*this, IrqEnable{"IE3", 0x08, 21}, common::kWiskel01WdtClearRun);
  return true;
}

void CDev_Wiskel01::EmitPortInit() {
  static const common::PortDebounceLine kDebounce[] = {
      {1, "debounce : P17~P10", "P1DB = 0x%02X;"},
      {2, "bit7~6(debounce clock), bit2~0=P35,P24,23 debounce", "P23DB = 0x%02X;",
       [](std::span<const PortMasks> m) {
         // Gathers pins of two ports into one byte: bit 5 of port 3 moves to bit 2, and bits 4 and
         // 3 of port 2 move to bits 1 and 0. With P35 and P24 debounced the result is 4 | 2 =
         // 0x06.
         return (((m[3].debounce >> 5) & 1) << 2) | ((m[2].debounce >> 3) & 3);
       }}};
  // The external clock pins have no pull-up.
  common::EmitPortInitMasks(*this, 4, kDebounce, -1, 0, [this](std::span<PortMasks> m) {
    if (clkFlag) m[3].pullUp &= ~0x03;
  });
  // In each entry the name list and the bit list run in parallel. AN3 and AN0 selected together
  // give P1FSRH 0x80 | 0x02 = 0x82. Names that are alternatives on one bit repeat its value, as
  // RxD, SCL and MiSo do with 0x08, so the repeated numbers are intended.
  static const common::PortFunctionSelect kSelects[] = {
      {"P0FSR = 0x%02X;", "P0 selection",
       {"PWM3CB", "PWM3CA", "PWM3BB", "PWM3BA", "PWM3AB", "PWM3AA"}, {0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
      {"P1FSRH = 0x%02X;", "P1 selection High",
       {"AN3", "CMP3+", "AN2", "OPout", "AN1", "OP-", "AN0", "OP+"}, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
      {"P1FSRL = 0x%02X;", "P1 selection Low", {"CMP012-", "CMP2+", "CMP1+", "CMP0+"}, {0x08, 0x04, 0x02, 0x01}},
      {"P2FSRH = 0x%02X;", "P2 selection High",
       {"BUZo", "AN10", "AN9", "T1o", "PWM1o", "AN8"}, {0x10, 0x08, 0x04, 0x01, 0x01, 0x02}},
      {"P2FSRL = 0x%02X;", "P2 selection Low",
       {"T2o", "PWM2o", "AN7", "CMP0out", "AN6", "CMP1out", "AN5", "CMP2out", "AN4"},
       {0x40, 0x40, 0x80, 0x10, 0x20, 0x04, 0x08, 0x01, 0x02}},
      {"P3FSR = 0x%02X;", "P3 selection",
       {"SCK", "RxD", "SCL", "MiSo", "TxD", "SDA", "MoSi", "Xout", "Xin"},
       {0x10, 0x08, 0x08, 0x08, 0x04, 0x04, 0x04, 0x02, 0x01}},
  };
  common::EmitPortFunctionSelects(*this, "void port_init()", kSelects);
}

void CDev_Wiskel01::EmitADCInit() {
  adc.Emit(*this, kAdcForm);
}

void CDev_Wiskel01::EmitBUZInit() {
  if (!buzzer.use) return;
  const FuncHeader h("void BUZ_init()");
  OpenInitFunction(h, "initialize Buzzer");
  AddCodeLine(Fmt("Frequency (Hz) = %lf", buzzer.frequency), h, nullptr);
  // The prescaler starts at bit 1, so 3 gives 0x06. Bit 0 stays clear and the buzzer silent until
  // the generated BUZ_OnOff sets it.
  AddCodeLine("clock source", h, Fmt("BUZCR = 0x%02X;", (buzzer.prescaler & 0x7F) * 2));
  // The divider takes the top two bits and the count the low six: divider 2 with count 25 gives
  // 0x80 | 0x19 = 0x99.
  AddCodeLine("count value", h, Fmt("BUZDR = 0x%02X;", ((buzzer.divider * 64) | (buzzer.count & 0x3F)) & 0xFF));
  const FuncHeader onOff("void BUZ_OnOff(unsigned char On)");
  DeclareFunction(onOff.text(), "Buzzer ON(On=1) / OFF(On=0)");
  AddCodeLine("Buzzer ON(On=1) / OFF(On=0)", onOff, nullptr);
  AddCodeLine("ON / OFF", onOff, "BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));");
}

void CDev_Wiskel01::EmitCOMPInit() {
  // The upper four bits are the use flags, so with all of them clear no function is generated,
  // whatever the output levels are.
  if ((compControl & 0xF0) == 0) return;
  const FuncHeader h("void COMP_init()");
  OpenInitFunction(h, "initialize Comparator");
  AddCodeLine("Enable, Output level", h, Fmt("CMPCR = 0x%02X;", compControl & 0xFF));
  AddCodeLine("INT. polarity", h, Fmt("CMPPOL = 0x%02X;", compPolarity & 0xFF));
  AddCodeLine("Noise filter", h, Fmt("CMPNFCR = 0x%02X;", compFilter & 0xFF));
  bool group012 = false;
  for (int n = 0; n < 3; ++n)
    if ((compControl & (0x10 << n)) && (compPolarity & (3 << (2 * n)))) group012 = true;
  // Comparators 0 to 2 share one vector and are enabled once, if at least one is both in use and
  // set to an edge. compControl 0x20 with compPolarity 0x04 is enough, as Comp1 then has both.
  // Comp3 has a vector of its own and is tested separately.
  if (group012) EmitIrqEnable(*this, h, IrqEnable{"IE3", 0x02, 19}, "Enable COMP0,1,2 interrupt");
  if ((compControl & 0x80) && (compPolarity & 0xC0)) EmitIrqEnable(*this, h, IrqEnable{"IE3", 0x04, 20}, "Enable COMP3 interrupt");
}

void CDev_Wiskel01::EmitExINTInit() {
  static const int kCounted[] = {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 13};
  bool any = false;
  for (int n : kCounted) any = any || extInts[n].use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  tavel3::WarnUnselectedExtInts(*this, extInts, kCounted);
  // An interrupt in use gives 1 to 3, its detection choice plus one, which leaves 0 to mean off.
  // Each takes two bits: interrupt 5 with choice 1 gives 2 << 10 = 0x0800, so EIPOL0H becomes
  // 0x08.
  auto code = [&](int n) { return extInts[n].use ? ClampIndex(extInts[n].detection, 3, 0) + 1 : 0; };
  auto active = [&](int n) { return extInts[n].use && extInts[n].interrupt; };
  int p = 0;
  for (int n = 0; n < 8; ++n) p |= code(n) << (2 * n);
  AddCodeLine("edge : external INT.7~4", h, Fmt("EIPOL0H = 0x%02X;", (p >> 8) & 0xFF));
  AddCodeLine("edge : external INT.3~0", h, Fmt("EIPOL0L = 0x%02X;", p & 0xFF));
  int p1 = 0;
  // Here the edge is set only if the interrupt is both in use and enabled, whereas for 0 to 7
  // above use alone is enough. Interrupt 13 with the first choice gives 1 << 4 = 0x10.
  for (int k = 0; k < 3; ++k)
    if (active(11 + k)) p1 |= code(11 + k) << (2 * k);
  AddCodeLine("edge : external INT.13~11", h, Fmt("EIPOL1 = 0x%02X;", p1));
  const tavel3::ExtIntEnable enables[] = {
      {active(0) || active(1) || active(2) || active(3), {"IE", 0x01, 0}, "Enable Ext.INT.0~3"},
      {active(4) || active(5) || active(6) || active(7), {"IE", 0x02, 1}, "Enable Ext.INT.4~7"},
      {active(11), {"IE1", 0x20, 11}, "Enable Ext.INT.11"},
      {active(12), {"IE2", 0x20, 17}, "Enable Ext.INT.12"},
      {active(13), {"IE3", 0x20, 23}, "Enable Ext.INT.13"},
  };
  tavel3::EmitExtIntEnables(*this, h, enables);
}

void CDev_Wiskel01::EmitI2CInit() {
  if (!i2c.use) return;
  const FuncHeader h("void I2C_init()");
  OpenInitFunction(h, "initialize I2C interface");
  AddCodeLine("activate USI", h, "USICR2 = 0x02;");
  common::EmitI2cRoleLines(h, {"", "USISCLR", "USISCHR", "USISAR", "", 0xFF},
                           {i2c.master, i2c.sclHz, i2c.highDuty, i2c.lowCount, i2c.highCount, i2c.address});
  AddCodeLine("select I2C", h, "USICR1 = 0x80;");
  // An unassigned pin brings a warning but does not stop the generation; the lines are written all
  // the same.
  if (FindPinBySelectedFunction("SDA") < 1 || FindPinBySelectedFunction("SCL") < 1)
    AddWarning("I2C : Select SDA and SCL", false);
  if (i2c.interrupt) {
    AddCodeLine("Enable INT and ACK", h, "USICR4 = 0x18;");
    EmitIrqEnable(*this, h, IrqEnable{"IE1", 0x04, 8}, "Enable I2C interrupt");
  }
}

void CDev_Wiskel01::EmitOPAMPInit() {
  const FuncHeader h("void OPAMP_init()");
  OpenInitFunction(h, "initialize OPAMP");
  AddCodeLine("enable OPAMP", h, "AMPCR = 0x01;");
}

void CDev_Wiskel01::EmitSPIInit() {
  if (!spi.use) return;
  const FuncHeader h("void SPI_init()");
  OpenInitFunction(h, "initialize SPI interface");
  if (spi.ssPin) RequirePinFunction("SS", "SPI");
  RequirePinFunction("MiSo", "SPI");
  RequirePinFunction("MoSi", "SPI");
  RequirePinFunction("SCK", "SPI");
  const int irq = ClampIndex(spi.interrupt, 4, 0);
  // This plain assignment has to stay ahead of the "USICR2 |=" line below, since in the opposite
  // order it would wipe out the bits added there.
  AddCodeLine("activate USI", h, "USICR2 = 0x02;");
  // The four interrupt choices 0 to 3 give 0x0C, 0xAC, 0xCC and 0xEC.
  int cr2 = (irq & 1) ? 0xAC : 0x0C;
  if (irq > 1) cr2 |= 0xC0;
  AddCodeLine("interrupt", h, Fmt("USICR2 |= 0x%02X;", cr2));
  // The edge choice fills the low two bits and the bit order adds 0x04, so msbFirst with edge 2
  // gives 0xC6.
  AddCodeLine("bit order, edge", h, Fmt("USICR1 = 0x%02X;", (spi.msbFirst ? 0xC4 : 0xC0) | ClampIndex(spi.edge, 4, 0)));
  AddCodeLine("SCLK, SS control", h, Fmt("USICR3 |= 0x%02X;", (spi.master ? 0x80 : 0x00) | (spi.ssPin ? 0x10 : 0x00)));
  AddCodeLine("communication speed", h, Fmt("USIBD = 0x%02X;", spi.divider & 0xFF));
  if (irq & 1) EmitIrqEnable(*this, h, IrqEnable{"IE1", 0x08, 9}, "enable SPI Rx interrupt");
  if (irq > 1) EmitIrqEnable(*this, h, IrqEnable{"IE1", 0x10, 10}, "enable SPI Tx interrupt");
}

void CDev_Wiskel01::EmitTimer0Init() {
  const tavel3::TimerSettings& t = timers[0];
  if (!t.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  AddCodeLine(Fmt("8bit timer, period = %lfmS", t.periodMs), h, nullptr);
  // The prescaler position sits in bits 1 to 3 and bit 0 is set: entry 3, divide by 32, gives 3 *
  // 2 + 1 = 0x07.
  AddCodeLine("timer setting", h, Fmt("T0CR = 0x%02X;", (t.prescaler & 7) * 2 + 1));
  AddCodeLine("period count", h, Fmt("T0DR = 0x%02X;", t.count & 0xFF));
  if (t.interrupt) {
    AddCodeLine(nullptr, h, nullptr);
    EmitIrqEnable(*this, h, IrqEnable{"IE2", 0x01, 12}, "Enable Timer0 interrupt");
  }
  // Bit 7 is set last so that the period and the interrupt are in place before counting starts.
  // EmitTimer3Init ends in the same way.
  AddCodeLine("enable counter", h, "T0CR |= 0x80;");
}

// Serves Timer1 and Timer2 by arithmetic on n. Timer1 goes with external interrupt 11, vector 14
// and IE2 bit 0x04, Timer2 with external interrupt 12, vector 15 and bit 0x08. Other values of n
// do not fit these formulas.
void CDev_Wiskel01::EmitTimer12Init(int n) {
  const tavel3::TimerSettings& t = timers[n];
  if (!t.use) return;
  // "Low first" starts the period with the output low.
  tavel3::EmitWideTimerInit(*this, n, tavel3::WideTimerInitOf(t), extInts[10 + n].use && extInts[10 + n].interrupt,
                            IrqEnable{"IE2", 1 << (n + 1), 13 + n}, {"Disable reload", true, false});
}

void CDev_Wiskel01::EmitTimer3Init() {
  const tavel3::TimerSettings& t = timers[3];
  if (!t.use) return;
  const FuncHeader h("void Timer3_init()");
  OpenInitFunction(h, "initialize Timer3");
  // c collects the value for T3CRH and is written out only after the period: the prescaler
  // position in bits 3 to 5, then 0x02 for capture, 0x04 for PWM and 0x40 for "A-CH". PWM in
  // "A-CH" mode with entry 4, divide by 8, gives 0x20 | 0x01 | 0x04 | 0x40 = 0x65.
  int c = ((t.prescaler & 7) * 8) | 0x01;
  if (t.function == 0) {
    AddCodeLine(Fmt("16bit timer, period = %lfmS", t.periodMs), h, nullptr);
  } else if (t.function == kFunctionCapture) {
    AddCodeLine(Fmt("16bit capture, period = %lfmS", t.periodMs), h, nullptr);
    c |= 0x02;
    // Capture depends on external interrupt 13 being in use and enabled. If it is not, the
    // engineer is warned and the timer code is still generated.
    if (!(extInts[13].use && extInts[13].interrupt)) AddWarning("Capture3 : You have to enable Ext.interrupt 13", false);
  } else {
    c |= 0x04;
    AddCodeLine(Fmt("16bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
    if (timer3ChannelMode) {
      AddCodeLine(Fmt("    PWM duty A,B,C = %lf%%", t.pwmDuty), h, nullptr);
      AddCodeLine("duty High", h, Fmt("T3ADRH = 0x%02X;", (t.dutyCount >> 8) & 0xFF));
      AddCodeLine("duty Low", h, Fmt("T3ADRL = 0x%02X;", t.dutyCount & 0xFF));
      c |= 0x40;
    } else {
      AddCodeLine(Fmt("    PWM duty A,B,C = %lf%%, %lf%%, %lf%%", t.pwmDuty, t.dutyB, t.dutyC), h, nullptr);
      // The letter completes the register name, so the loop writes T3ADRH, T3BDRH and T3CDRH with
      // their low halves. A count of 1000, 0x03E8, is split into 0x03 and 0xE8.
      const int counts[3] = {t.dutyCount, t.dutyCountB, t.dutyCountC};
      for (int k = 0; k < 3; ++k) {
        const char letter = static_cast<char>('A' + k);
        AddCodeLine("duty High", h, Fmt("T3%cDRH = 0x%02X;", letter, (counts[k] >> 8) & 0xFF));
        AddCodeLine("duty Low", h, Fmt("T3%cDRL = 0x%02X;", letter, counts[k] & 0xFF));
      }
    }
    // Lines like this one are written as commented-out statements for the engineer to complete;
    // 0xXX is not a C number, so they must not be activated without a value.
    AddCodeLine("PWM output delay", h, "//T3DLY = 0xXX;");
    static const char* const kOutputs[] = {"PWM3AB", "PWM3BB", "PWM3CB", "PWM3AA", "PWM3BA", "PWM3CA"};
    static const int kOutputBits[] = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    // Bits 7 and 6 are the polarities of the B and A outputs, and the low six come from the pins
    // assigned to PWM. "High first" for xA with PWM3AA and PWM3AB assigned gives 0x40 | 0x04 |
    // 0x20 = 0x64. The bits are ordered differently from those of P0FSR in EmitPortInit, so the
    // two lists cannot be shared.
    const int out = (t.polarityB ? 0x80 : 0x00) | (t.pwmPolarity ? 0x40 : 0x00) | PinFunctionMask(kOutputs, kOutputBits);
    AddCodeLine("PWM output control High", h, Fmt("T3OUTCRH = 0x%02X;", out));
    AddCodeLine("PWM output control Low", h, "//T3OUTCRL = 0xXX;");
  }
  AddCodeLine("period count High", h, Fmt("T3PDRH = 0x%02X;", (t.count >> 8) & 0xFF));
  AddCodeLine("period count Low", h, Fmt("T3PDRL = 0x%02X;", t.count & 0xFF));
  AddCodeLine("ADC trigger generator", h, "//T3ADTDR = 0xXX;");
  AddCodeLine("ADC trigger control", h, "//T3ADTCR = 0xXX;");
  AddCodeLine("timer control Low", h, "//T3CRL = 0xXX;");
  AddCodeLine("timer control High", h, Fmt("T3CRH = 0x%02X;", c));
  if (t.interrupt) {
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("Set INT. source", h, "//T3INTCR |= 0xXX;");
    EmitIrqEnable(*this, h, IrqEnable{"IE1", 0x01, 6}, "Enable Timer3 interrupt");
  }
  AddCodeLine("enable counter", h, "T3CRH |= 0x80;");
}

void CDev_Wiskel01::EmitUARTInit() {
  if (!uart.use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  // The baud rate is the one left by BestFitBaud, and the cast drops its fraction, so 9615.38
  // appears as 9615 in the generated comment.
  AddCodeLine(Fmt("UART : %s %dbps %c %d %d", uart.sync ? "Sync." : "ASync.", static_cast<int>(uart.baud),
                  common::UartParityLetter(uart.parity), uart.dataBits, uart.stopBits),
              h, nullptr);
  RequirePinFunction("RxD", "UART");
  RequirePinFunction("TxD", "UART");
  common::EmitUartControlLines(h, "USICR", "activate USI", "USIBD",
                               {uart.sync, uart.parity, uart.dataBits, uart.stopBits, uart.rxInterrupt,
                                uart.txInterrupt, uart.doubleSpeed, uart.baudValue});
  // These are the same enable bits and vectors that EmitSPIInit uses, since both roles run on the
  // one serial block.
  if (uart.rxInterrupt) EmitIrqEnable(*this, h, IrqEnable{"IE1", 0x08, 9}, "enable UART Rx interrupt");
  if (uart.txInterrupt) EmitIrqEnable(*this, h, IrqEnable{"IE1", 0x10, 10}, "enable UART Tx interrupt");

  common::EmitUartWriteFirst(-1, "USIDR", "USIST1");
}
