/*
 * Models one microcontroller family for a configuration tool: it loads and saves the peripheral
 * settings, shows them in a property grid and generates C init code from them. Part differences
 * such as clock lists, port count and register names come from the traits passed to the
 * constructor. An edit goes through StoreEdit, ComputeSettings then fits counts and rates to the
 * system clock, and ShowGroup refreshes the items. GenerateCode uses the counts left by that fit,
 * so it depends on ComputeSettings having run. These steps work on the same member settings and
 * share the vector numbers and register tables below.
 */
#include "devices/families/Quist01Family.h"

#include "devices/blocks/adc/AdcBlocks.h"
#include "devices/blocks/bit/BitPeriodSelect.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/spi/SpiControl.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/kit/TypedPeriod.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/blocks/clock/Stop1ClockSwitch.h"
#include "devices/blocks/watch/WatchCountTimer.h"
#include "devices/blocks/timer/CrTimerInit.h"
#include "devices/blocks/timer/PairTimerGroup.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace early {

namespace {

const char* const kQuistRc[] = {"8.0", "4.0", "2.0", "1.0"};
// Parallel to kQuistRc: the index picked in the grid selects the text there and the frequency
// here, so both lists must keep the same order.
const double kQuistRcHz[] = {8000000.0, 4000000.0, 2000000.0, 1000000.0};
const char* const kQuistPll[] = {"32.768K", "1.38M", "1.84M", "2.10M",  "2.52M",  "2.77M",  "3.69M",  "4.19M", "5.05M",
                                 "5.54M",   "7.37M", "8.39M", "10.09M", "11.08M", "14.75M", "16.78M", "20.19M"};
const double kQuistPllHz[] = {32768,   1384448, 1843200, 2097152,  2523136,  2768896,  3686400,  4194304, 5046272,
                              5537792, 7372800, 8388608, 10092544, 11075584, 14745600, 16777216, 20185088};
// PLLCR values by the same index as the two PLL lists above; index 11 is "8.39M", 8388608 Hz and
// code 0x0B. An entry added to one list needs its partner in the other two.
const int kQuistPllCodes[] = {0x00, 0x1F, 0x17, 0x0F, 0x07, 0x1D, 0x15, 0x0D, 0x05,
                              0x1B, 0x13, 0x0B, 0x03, 0x19, 0x11, 0x09, 0x01};
const char* const kQuistDetection[] = {"level HIGH", "level LOW", "edge RISING", "edge FALLING"};

const char* const kClockSource[] = {"Internal RC", "External", "fSub/PLL", "125KHz Ring OSC"};
const char* const kAdcTrigger[] = {"Not use",    "Ext. INT0",  "Ext. INT1",  "PCi7 INT",  "Timer0 INT",
                                   "Timer1 INT", "Timer2 INT", "Timer3 INT", "Timer4 INT"};
const char* const kAdcSampling[] = {"fx/2", "fx/4", "fx/8", "fx/32"};
// An index into the BIT period list, not a time.
constexpr int kDefaultBitPeriod = 5;
const char* const kPeriodHelp = "Specifies the timer or PWM period";

// Dividers by clock-select code.
const int kTimerDividers[] = {1, 4, 8, 16, 64, 256, 1024, 2048};

// USART registers: channels 0 and 1 enable their interrupts in IE1, 2 and 3 in IE4.
const UsartChannelRegs kUsartChannels[] = {
    {"0", 0, 0x01, 0x02, 6, 7},
    {"1", 0, 0x10, 0x20, 10, 11},
    {"2", 1, 0x01, 0x02, 24, 25},
    {"3", 1, 0x04, 0x08, 26, 27}};
// The second field of a kUsartChannels row is an index into this list: 0 picks IE1 for channels 0
// and 1, 1 picks IE4 for channels 2 and 3.
const UsartEnable kUsartEnables[] = {{"IE1", "enable UART0~1 interrupt"}, {"IE4", "enable UART2~3 interrupt"}};
const UsartPart kUsart = {kUsartChannels, kUsartEnables};

// Has to stay the same text as the header OpenPortInit opens, so that the lines of
// EmitPortInitBody land in that function.
constexpr const char* kPortInit = "void port_init()";

// Zero-based positions in the list of InitVectorTable. The enable bits used with them follow the
// number: vector v is bit v % 6 of enable register v / 6, so the BIT vector 22 is bit 4 (0x10) of
// IE3.
constexpr int kVecPci0 = 4, kVecPci7 = 5, kVecSpi0 = 8, kVecI2c = 9, kVecTimer0 = 12, kVecAdc = 18, kVecWt = 20,
              kVecWdt = 21, kVecBit = 22, kVecSpi1 = 23;

// The one description of the converter handed to the record reader and writer, the grid and the
// code, which keeps the trigger and sampling choices alike in all four.
const common::Adcm2ConverterPart kAdc = {.samplings = kAdcSampling,
                                         .samplingHelp = "One of: fx/2, fx/4, fx/8, fx/32",
                                         .withMuxOut = false,
                                         .irq = {"IE3", 0x01, kVecAdc},
                                         .triggers = kAdcTrigger,
                                         .slowDownNote = true};

// Highest function index of Timer n: Timer0 has two functions, the other timers three.
int MaxFunction(int n) { return n == 0 ? 1 : 2; }

// Bit i set when a pin has "AN<i>" (i 0..14, letter case ignored) selected: the pins are walked
// once rather than once for each of the fifteen names.
int AnalogInputMask(const CDev_Parent& dev) {
  int mask = 0;
  // Pins are numbered from 1, and the walk also ends at the first number that has no pin.
  for (int pin = 1; pin <= dev.pinCount && dev.GetPin(pin); ++pin) {
    const std::string name = dev.GetSelectedFunctionName(pin);
    if (name.size() < 3 || name.size() > 4 || !StartsWithNoCase(name, "AN")) continue;
    // Only one digit, or two without a leading zero, passes: "AN7" and "AN12" do, "AN07" and
    // "AN1x" do not.
    if (name[2] < '0' || name[2] > '9' || (name.size() == 4 && (name[2] == '0' || name[3] < '0' || name[3] > '9')))
      continue;
    // "AN12" gives 1 * 10 + 2 = 12 and so sets 0x1000 in the mask.
    const int i = name.size() == 3 ? name[2] - '0' : (name[2] - '0') * 10 + (name[3] - '0');
    if (i <= 14) mask |= 1 << i;
  }
  return mask;
}

}  // namespace

const Quist01Traits& Quist01PartTraits() {
  // Built once at the first call and kept until the program ends, so the returned reference stays
  // valid for a device that holds on to it.
  static const Quist01Traits traits = {
      kQuistRc,        kQuistRcHz, 0, "One of: 1MHz, 2MHz, 4MHz, 8MHz",
      kQuistPll,       kQuistPllHz, kQuistPllCodes,
      10.0,            kQuistDetection, "IE", 11, "T%dLDR = 0x%02X;", "T%dHDR = 0x%02X;",
      "One of: 8bit or 16bit", "Specifies the timer or PWM period", false};
  return traits;
}

void Quist01FamilyDevice::InitVectorTable() {
  // The position in this list is the vector number, so the names cannot be reordered without
  // changing the kVec constants and the numbers in kUsartChannels.
  common::SetVectorsByName(*this, {"Ext0", "Ext1", "Ext2", "Ext3", "PCI0", "PCI7", "USART0_Rx", "USART0_Tx", "SPI0",
                                   "I2C", "USART1_Rx", "USART1_Tx", "Timer0", "Timer1", "Timer2", "Timer3", "Timer4",
                                   "Timer5", "ADC", "EEPROM", "WT", "WDT", "BIT", "SPI1", "USART2_Rx", "USART2_Tx",
                                   "USART3_Rx", "USART3_Tx", "Ext4", "Ext5", "Ext6", "Ext7"});
}

// The traits have to be in place before the body runs, because InitDefaults takes the default RC
// index from them. Calls made here run this class's versions even when a derived part overrides
// them.
Quist01FamilyDevice::Quist01FamilyDevice(const Quist01Traits& traits) : t_(traits) {
  InitDefaults();
  InitVectorTable();
}

// ---- Settings and records ---------------------------------------------------------------

void Quist01FamilyDevice::InitDefaults() {
  clockSource = 0;
  intFreqIndex = t_.defaultIntFreqIndex;
  pllIndex = 0;
  extClockHz = 8000000.0;
  adc = common::Adcm2Converter{};
  bitUse = bitInterrupt = false;
  bitPeriodSelect = kDefaultBitPeriod;
  buzzer = common::BuzzerBlock{};
  for (auto& e : extInt) e = extIntSetting{};
  i2c = common::TwoAddressI2c{};
  for (auto& s : spi) s = common::PinEnableSpi{};
  for (int n = 0; n < 6; ++n) {
    timer[n] = common::JoinedTimer{};
    // Timer2 to Timer5 are 16-bit; Timer0 and Timer1 start as two separate 8-bit timers.
    timer[n].bit16 = n >= 2;
  }
  for (auto& u : uart) u = uartSetting{};
  wdt = common::kWdtrCount;
  wt = common::WatchCountTimer{};
  pciEnableP0 = pciEnableP7 = 0;
}

// Gives the clock in Hz that the fits in ComputeSettings count from. With the Quist01 traits,
// source 0 and index 2 give 2000000; a source or index outside its list gives 8000000 instead of
// reading past the table.
double Quist01FamilyDevice::GetSystemClock() {
  switch (clockSource) {
    case 0:
      if (intFreqIndex >= 0 && intFreqIndex < static_cast<int>(t_.rcHz.size()))
        return t_.rcHz[static_cast<size_t>(intFreqIndex)];
      return 8000000.0;
    case 1:
      return extClockHz;
    case 2:
      if (pllIndex >= 0 && pllIndex < static_cast<int>(t_.pllHz.size())) return t_.pllHz[static_cast<size_t>(pllIndex)];
      return 8000000.0;
    case 3:
      return 125000.0;
    default:
      return 8000000.0;
  }
}

bool Quist01FamilyDevice::ReadClock(const CDataReader* in) {
  if (!in) return false;
  // Without a CLK record the present clock settings stay, and the read still succeeds.
  if (auto rest = in->FindFirst("CLK")) {
    ScanRecord(*rest, "%d %d %d %lf", {clockSource, intFreqIndex, pllIndex, extClockHz});
    // Out-of-range choices are the part's reset clock; the code generation then writes what
    // the searches assumed.
    clockSource = ClampIndex(clockSource, 4, 0);
    // The range is taken from the text list, while GetSystemClock checks the frequency list, so a
    // part's two lists must be equally long.
    intFreqIndex = ClampIndex(intFreqIndex, static_cast<int>(t_.rcTexts.size()), t_.defaultIntFreqIndex);
    pllIndex = ClampIndex(pllIndex, static_cast<int>(t_.pllTexts.size()), 0);
    // Bounds are in Hz while the trait is in MHz; a stored 500000 is raised to 1000000.
    extClockHz = ClampReal(extClockHz, 1000000.0, t_.extMaxMHz * 1000000.0);
  }
  return true;
}

bool Quist01FamilyDevice::WriteClock(CDataWriter* out) {
  if (!out) return false;
  // The fields carry no names, so their order has to match the scan in ReadClock.
  out->Printf("CLK %d %d %d %lf\n", clockSource, intFreqIndex, pllIndex, extClockHz);
  return true;
}

bool Quist01FamilyDevice::ReadRecords(const CDataReader* in) {
  if (!in) return false;
  common::ReadAdcm2Converter(adc, in, kAdc);
  common::ReadBitSelectRecord(in, bitUse, bitInterrupt, bitPeriodSelect);
  buzzer.Read(in);
  common::ReadDetectionInputs(in, "EXTINT", extInt, static_cast<int>(t_.detections.size()));
  common::ReadTwoAddressI2cRecord(i2c, in);
  // The records are written as "SPI0" and "SPI1", so the text after the "SPI" key starts with the
  // channel digit.
  in->ForEach("SPI", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The channel is scanned alone first, so that a missing number or one outside 0 to 1 drops the
    // record before it can index spi.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    common::PinEnableSpi& s = spi[n];
    // The second scan starts again from the channel, which fills n once more and keeps the other
    // fields in step.
    ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d",
               {n, s.use, s.interrupt, s.master, s.msbFirst, s.edge, s.speed, s.ssPin, s.tx, s.rx});
    s.edge = ClampIndex(s.edge, 4, 0);
    s.speed = ClampIndex(s.speed, 7, 0);
  });
  // Functions per timer, equal to MaxFunction(n) + 1, which limits the edits; change the two
  // together or a saved choice may not load again.
  static constexpr int kFunctionCounts[] = {2, 3, 3, 3, 3, 3};
  common::ReadPairTimerRecords(timer, kFunctionCounts, in);
  common::ReadUctrlChannels(uart, in);
  wdt.Read(in);
  wt.Read(in);
  if (auto rest = in->FindFirst("PCI")) {
    ScanRecord(*rest, "%d %d", {pciEnableP0, pciEnableP7});
    // One bit per pin of an eight-pin port; higher bits from a record are dropped.
    pciEnableP0 &= 0xFF;
    pciEnableP7 &= 0xFF;
  }
  return true;
}

bool Quist01FamilyDevice::WriteRecords(CDataWriter* out) {
  if (!out) return false;
  common::WriteAdcm2Converter(adc, out, kAdc);
  common::WriteBitSelectRecord(out, bitUse, bitInterrupt, bitPeriodSelect);
  buzzer.Write(out);
  common::WriteDetectionInputs(out, "EXTINT", extInt);
  common::WriteTwoAddressI2cRecord(i2c, out);
  for (int n = 0; n < 2; ++n) {
    const common::PinEnableSpi& s = spi[n];
    // The digit is printed straight after the key, where ReadRecords expects it as the first
    // field.
    out->Printf("SPI%d %d %d %d %d %d %d %d %d %d\n", n, s.use, s.interrupt, s.master, s.msbFirst, s.edge, s.speed,
                s.ssPin, s.tx, s.rx);
  }
  common::WritePairTimerRecords(timer, out);
  common::WriteUctrlChannels(uart, out);
  wdt.Write(out);
  wt.Write(out);
  out->Printf("PCI %d %d\n", pciEnableP0, pciEnableP7);
  return true;
}

// ---- Property groups --------------------------------------------------------------------

bool Quist01FamilyDevice::BuildClockProperties(CPropertyGrid* grid) {
  // No grid means nothing to build, which counts as success here.
  if (!grid) return true;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  // ShowGroup reaches the next three items by their positions 1, 2 and 3, so adding or moving an
  // item here means changing the indexes there.
  AddComboProperty(g, ClampIndex(clockSource, 4, 0), kClockSource, "Clock source",
                                "One of: Int. RC or Ext., fSub/PLL, 125KHz");
  AddComboProperty(g, ClampIndex(intFreqIndex, static_cast<int>(t_.rcTexts.size()), 0), t_.rcTexts,
                                "Int. Freq. (MHz)", t_.intFreqHelp);
  AddComboProperty(g, ClampIndex(pllIndex, static_cast<int>(t_.pllTexts.size()), 0), t_.pllTexts,
                                "PLL Freq. (Hz)", "Select PLL frequency");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", extClockHz / 1000000),
                  "Specifies the external clock frequency : 1 ~ 12MHz");
  return true;
}

void Quist01FamilyDevice::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  common::AddPinChangeItem(*this, pinGroup, pin, 0, pciEnableP0);
  common::AddPinChangeItem(*this, pinGroup, pin, 7, pciEnableP7);
}

bool Quist01FamilyDevice::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return true;
  common::BuildAdcm2ConverterGroup(*this, grid, adc, kAdc);
  common::BuildBitSelectGroup(*this, grid, bitUse, bitInterrupt, bitPeriodSelect);

  buzzer.Build(*this, grid);

  common::BuildExtIntGroup(*this, grid, extInt, "INT", t_.detections, "One of: level or edge");

  common::BuildTwoAddressI2cGroup(*this, grid, i2c);

  CGridProperty* g = AddCollapsedGroup(grid, "SPI interface");
  // A channel whose MiSo pin is not found gets no subgroup, though its settings are still loaded
  // and saved. With only MiSo1 present, "SPI1" becomes the first subgroup, so position and channel
  // can differ.
  for (int n = 0; n < 2; ++n)
    if (FindPinByName(Fmt("MiSo%d", n)) >= 1)
      common::AddPinEnableSpiItems(*this, AddCollapsedSubGroup(g, Fmt("SPI%d", n)), spi[n], false);

  g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  BuildTimer0Properties(AddCollapsedSubGroup(g, "Timer0"));
  // Timer1 can count from Timer0, and as an 8-bit timer it shows its values with two hex digits;
  // Timer2 to Timer5 below use four.
  common::AddPairTimerItems(*this, AddCollapsedSubGroup(g, "Timer1"), timer[1],
                            {true, nullptr, common::PairTimerInput::Timer0, kPeriodHelp, "0x%02X"});
  for (int n = 2; n <= 5; ++n)
    common::AddPairTimerItems(*this, AddCollapsedSubGroup(g, Fmt("Timer%d", n)), timer[n],
                              {true, nullptr, common::PairTimerInput::External, kPeriodHelp, "0x%04X"});

  common::BuildUctrlChannelGroup(*this, grid, uart);

  wdt.Build(*this, grid);
  wt.Build(*this, grid);
  return true;
}

void Quist01FamilyDevice::BuildTimer0Properties(CGridProperty* g) {
  const common::JoinedTimer& t = timer[0];
  // Four hex digits appear only when the part's traits ask for them and Timer0 is in 16-bit mode;
  // otherwise two are shown.
  common::AddPairTimerItems(*this, g, t,
                            {false, t_.timer0BitCountHelp, common::PairTimerInput::External, t_.timer0PeriodHelp,
                             t_.timer0WideTdr && t.bit16 ? "0x%04X" : "0x%02X"});
}

// ---- Edits -------------------------------------------------------------------------------

void Quist01FamilyDevice::StoreEdit(const std::string& group, CGridProperty* prop) {
  // Read once for whatever item was edited; only the branches for list items use it.
  const int k = GetComboIndex(prop);
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  double v = 0;
  auto readReal = [&]() { return ReadItemLeadingDouble(prop, v); };

  if (EqualsNoCase(group, "System clock")) {
    // The external clock is typed in MHz but kept in Hz. When the text is not a number, readReal
    // fails and the old frequency stays.
    if (is("Clock source")) clockSource = k;
    else if (is("Int. Freq. (MHz)")) intFreqIndex = k;
    else if (is("PLL Freq. (Hz)")) pllIndex = k;
    else if (is("Ext. Freq. (MHz)") && readReal()) extClockHz = TypedMHzAsSaved(v, 1.0, t_.extMaxMHz);
  }
  // Pin groups have titles starting with '#'. The three handlers are tried in turn and each runs
  // only if the one before did not take the edit, so port 7 is asked last.
  if (!group.empty() && group[0] == '#' && !StoreIoPortProperty(prop) &&
      !common::StorePinChangeEdit(*this, prop, pciEnableP0, 0))
    common::StorePinChangeEdit(*this, prop, pciEnableP7, 7);
  // These stores get the edits of all groups and pick out their own, unlike the buzzer and
  // watch-dog calls, which are guarded by the group title here.
  common::StoreAdcm2ConverterEdit(adc, prop);
  common::StoreBitSelectEdit(prop, bitUse, bitInterrupt, bitPeriodSelect);
  if (EqualsNoCase(group, "Buzzer")) buzzer.Store(prop, common::kBuzzerLeadingOnePass);
  common::StoreExtIntEdit(extInt, prop, "INT");
  common::StoreTwoAddressI2cEdit(i2c, prop);
  if (StartsWithNoCase(group, "SPI")) {
    // The channel is the character after "SPI" and must be below 2: "SPI1" gives 1, and a negative
    // result means the edit belongs to no channel.
    const int n = ChannelDigit(group, 3, 2);
    if (n >= 0) common::StorePinEnableSpiItem(spi[n], prop);
  }
  if (StartsWithNoCase(group, "Timer")) {
    // Same scheme with the digit after "Timer" and six timers, so n is a valid index for
    // StoreTimerEdit, which does not check it.
    const int n = ChannelDigit(group, 5, 6);
    if (n >= 0) StoreTimerEdit(n, prop);
  }
  StoreUsartEdit(uart, prop);
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.Store(*this, prop);
  wt.Store(prop);
}

void Quist01FamilyDevice::StoreTimerEdit(int n, const CGridProperty* prop) {
  // The limit is the number of functions: 2 for Timer0, 3 for the others.
  common::StorePairTimerEdit(timer[n], prop, MaxFunction(n) + 1, true);
}

// ---- Refresh -----------------------------------------------------------------------------

void Quist01FamilyDevice::ComputeSettings() {
  // The clock is read once, after the edit or load, so that all fits below count from the same
  // frequency.
  const double fx = GetSystemClock();
  // A count of zero or less is raised to 1.
  if (wdt.wdtCount < 1) wdt.wdtCount = 1;
  if (wt.count < 1) wt.count = 1;
  BestFitBuzzer(fx);
  BestFitScl(fx);
  common::PreparePairTimers(timer);
  // Timer0 goes before Timer1 because Timer1 may count from Timer0's output and its fit reads
  // timer[0].
  BestFitTimer0(fx);
  BestFitTimer1(fx);
  for (int n = 2; n < 6; ++n) BestFitTimer(fx, n);
  // A 16-bit Timer0 takes Timer1 as its high byte.
  if (timer[0].use && timer[0].bit16) timer[1].use = false;
  // All four channels are fitted, used or not, so their values are current when one is switched
  // on.
  for (int n = 0; n < 4; ++n) BestFitBaud(fx, n);
}

void Quist01FamilyDevice::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  // The title decides the refresh, so the texts here must match those given when the groups were
  // built. A group with no branch is left as it is.
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    // Each frequency item is open only under its own source; with the ring oscillator, source 3,
    // all three are closed.
    EnableItem(g, 1, clockSource == 0);
    EnableItem(g, 2, clockSource == 2);
    EnableItem(g, 3, clockSource == 1);
    // Written back from the stored value, so the grid shows the frequency after limiting and not
    // the text as typed.
    SetItemText(g, 3, Fmt("%.6lf", extClockHz / 1000000));
  } else if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
    common::ShowPinChangeItems(*this, grid, pciEnableP0, 0);
    common::ShowPinChangeItems(*this, grid, pciEnableP7, 7);
  } else if (EqualsNoCase(name, "Buzzer")) {
    buzzer.Show(g);
  } else if (EqualsNoCase(name, "I2C interface")) {
    common::ShowTwoAddressI2cGroup(g, i2c, false);
  } else if (StartsWithNoCase(name, "SPI")) {
    for (int s = 0; s < g->GetSubItemsCount(); ++s) {
      CGridProperty* sub = g->GetSubItem(s);
      // The channel comes from the subgroup's title, since a missing SPI0 would shift the
      // positions.
      const int n = ChannelDigit(sub->GetName(), 3, 2);
      if (!sub->IsGroup() || n < 0) continue;
      ShowOption(SubItem(sub, 0), spi[n].use ? 1 : 0);
      // Item 5 can be changed only while the channel is master.
      EnableItem(sub, 5, spi[n].master);
    }
  } else if (StartsWithNoCase(name, "Timer")) {
    ShowPairTimerGroup(g, timer, 0x3C, false);
  } else if (StartsWithNoCase(name, "UART")) {
    ShowUsartGroup(g, uart);
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    wdt.Show(g);
  } else if (EqualsNoCase(name, "Watch timer")) {
    wt.Show(g);
  }
}

// ---- Searches ---------------------------------------------------------------------------

void Quist01FamilyDevice::BestFitTimer0(double fx) { FitPairLowerTimer(timer[0], fx); }

// Needs timer[0] already fitted, as Timer0 can be its clock input.
void Quist01FamilyDevice::BestFitTimer1(double fx) { FitPairUpperTimer(timer[1], timer[0], fx); }

void Quist01FamilyDevice::BestFitTimer(double fx, int n) {
  // Timer0 and Timer1 have fits of their own, so other numbers are ignored here.
  if (n < 2 || n > 5) return;
  // The count has 16 bits. At 8 MHz a period of 100 ms is 800000 clocks: divider 8 would need
  // 100000 counts, over the 65535 limit, while 16 needs 50000.
  static const common::TimerFitRule rule = {kTimerDividers, 0, {}, 65535, 1};
  // The null stands where a pair's lower timer would go: these four do not count from another
  // timer.
  common::FitPairTimer(timer[n], nullptr, fx, rule, 65535);
}

void Quist01FamilyDevice::BestFitBaud(double fx, int n) {
  if (n < 0 || n > 3) return;
  uart[n].Fit(fx);
}

void Quist01FamilyDevice::BestFitScl(double fx) {
  common::BestFitTwoAddressI2c(i2c, fx);
}

void Quist01FamilyDevice::BestFitBuzzer(double fx) {
  // StoreEdit passes the same option to the buzzer's store, so a typed value and the later fit
  // follow the same rule.
  buzzer.BestFit(fx, common::kBuzzerLeadingOnePass);
}

// ---- Code generation ------------------------------------------------------------------

bool Quist01FamilyDevice::GenerateCode() {
  // port_init() is opened first, so its declaration and main call lead; its function selection
  // comes last, where the section puts every line of "void port_init()" anyway.
  static constexpr int kPorts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // The count is held to 0 to 16 because kPorts has sixteen entries and a longer span would run
  // past them. A portCount of 11 opens ports 0 to 10.
  common::OpenPortInit(*this, std::span<const int>(kPorts, static_cast<size_t>(ClampInt(t_.portCount, 0, 16))));
  EmitClockInit();
  common::EmitAdcm2ConverterInit(*this, adc, kAdc);
  common::EmitBitSelectInit(*this, bitUse, bitInterrupt, bitPeriodSelect, {"IE3", 0x10, kVecBit});
  buzzer.Emit();
  EmitExINTInit();
  EmitI2CInit();
  EmitSPIInit();
  // Timer0 and Timer1 are written together, since in 16-bit mode they form one timer. The external
  // interrupts are passed along because a capture depends on them.
  EmitEightBitPair(*this, timer, extInt,
                   {"T1PWHR", "T1PPR", "T1PDR", {"IE2", 0x01, kVecTimer0}, {"IE2", 0x02, kVecTimer0 + 1}});
  for (int n = 2; n <= 5; ++n) EmitTimerInit(n);
  EmitUARTInit();
  wdt.EmitWdtmr(*this, {"IE3", 0x08, kVecWdt});
  wt.Emit(*this, {"IE3", 0x04, kVecWt});
  EmitPortInitBody();
  return true;
}

void Quist01FamilyDevice::EmitPortInitBody() {
  const FuncHeader h(kPortInit);
  AddCodeLine("Set port function", h, nullptr);
  // One bit per selected analog input, split over two registers: AN0 and AN9 give 0x0201, so PSR0
  // is 0x01 and PSR1 is 0x02. The highest bit is 14, so the shifted part fits a byte.
  const int m = AnalogInputMask(*this);
  AddCodeLine("AN7 ~ AN0", h, Fmt("PSR0 = 0x%02X;", m & 0xFF));
  AddCodeLine("I2C, AN14 ~ AN8", h, Fmt("PSR1 = 0x%02X;", m >> 8));
  static constexpr common::PinChangeTexts kPort0Texts{"PCI0", "Set pin change interrupt 0", "enable PCI0 port",
                                                      "enable PCI interrupt 0"};
  static constexpr common::PinChangeTexts kPort7Texts{"PCI7", "Set pin change interrupt 7", "enable PCI7 port",
                                                      "enable PCI interrupt 7"};
  // Both enables sit in the part's first interrupt enable register, whose name comes from the
  // traits.
  common::EmitPinChange(*this, pciEnableP0, {t_.ie0, 0x10, kVecPci0}, kPort0Texts);
  common::EmitPinChange(*this, pciEnableP7, {t_.ie0, 0x20, kVecPci7}, kPort7Texts);
}

void Quist01FamilyDevice::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  // Declared and called before the source is looked at, so main has the call even when the default
  // clock needs no switch.
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  const int rcCount = static_cast<int>(t_.rcTexts.size());
  const int pllCount = static_cast<int>(t_.pllTexts.size());
  // Collects the register writes for the chosen source; EmitStop1Switch places them at the end, so
  // a source that needs no switch simply returns early.
  std::vector<common::CodeLine> lines;
  switch (clockSource) {
    case 0: {
      // An index outside the choices is counted as the reset clock, so it is written as one.
      const int rc = ClampIndex(intFreqIndex, rcCount, t_.defaultIntFreqIndex);
      AddCodeLine(Fmt("internal RC clock (%sMHz)", t_.rcTexts[static_cast<size_t>(rc)]), h, nullptr);
      ForbidPinFunction("Xin");
      ForbidPinFunction("Xout");
      // The part already runs at this frequency after reset, so the function holds only the note
      // and no STOP1 switch is written.
      if (rc == t_.defaultIntFreqIndex) {
        AddCodeLine("Nothing to do for the default clock", h, nullptr);
        return;
      }
      // Sets bit 7 and puts the index in bits 6 and 5: index 1 gives (1 | 4) << 5 = 0xA0 and index
      // 3 gives 0xE0.
      lines.push_back({Fmt("SCCR = 0x%02X;", ((rc | 4) << 5) & 0xFF), "Internal clock"});
      break;
    }
    case 1:
      AddCodeLine("external clock", h, nullptr);
      RequirePinFunction("Xin", "OSC");
      RequirePinFunction("Xout", "OSC");
      lines.push_back({"SCCR = 0x81;", "External clock"});
      break;
    case 2:
      // A PLL choice outside the table has no divider to write (it is counted as 8 MHz).
      if (pllIndex < 0 || pllIndex >= pllCount) return;
      AddCodeLine(Fmt("PLL clock (%sHz)", t_.pllTexts[static_cast<size_t>(pllIndex)]), h, nullptr);
      // This source uses the SXIN and SXOUT pins, where the external clock uses Xin and Xout.
      RequirePinFunction("SXIN", "OSC");
      RequirePinFunction("SXOUT", "OSC");
      // The divider has to come before the SCCR line, so that it is set when the clock is switched
      // over.
      lines.push_back({Fmt("PLLCR = 0x%02X;", t_.pllCodes[static_cast<size_t>(pllIndex)]), "set PLL divider"});
      lines.push_back({"SCCR = 0x82;", "fSub / PLL clock"});
      break;
    case 3:
      AddCodeLine("125KHz ring OSC.", h, nullptr);
      lines.push_back({"SCCR = 0x83;", "125KHz ring OSC"});
      break;
    default:
      return;  // no such source: nothing to switch to
  }
  // The BIT interrupt wakes the device from STOP1 during the switch, so its enable and vector are
  // passed whether or not the user has the BIT timer in use.
  common::EmitStop1Switch(*this, common::Stop1Order::BccrFirst, IrqEnable{"IE3", 0x10, kVecBit}, lines);
}

void Quist01FamilyDevice::EmitExINTInit() {
  // The flag tells a part with six detection choices from one with fewer; the four of Quist01 make
  // it false.
  EmitEightExtIntInit(*this, extInt, t_.detections.size() == 6, {t_.ie0, "IE4", "IE5"});
}

void Quist01FamilyDevice::EmitI2CInit() {
  common::EmitTwoAddressI2cInit(*this, i2c, IrqEnable{"IE1", 0x08, kVecI2c}, common::RequireSdaSclPins);
}

void Quist01FamilyDevice::EmitSPIInit() {
  // With neither channel in use there is no SPI_init() at all, neither declared nor called.
  if (!spi[0].use && !spi[1].use) return;
  const FuncHeader h("void SPI_init()");
  OpenInitFunction(h, "initialize SPI interface");
  bool first = true;
  for (int n = 0; n < 2; ++n) {
    const common::PinEnableSpi& s = spi[n];
    if (!s.use) continue;
    // An empty line separates the channels, so it appears only when both are in use.
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    AddCodeLine(Fmt("set SPI%d;", n), h,
                Fmt("SPICR%d = 0x%02X;", n, common::SpiControlValue(s.msbFirst, s.edge, s.master, s.speed)));
    // Builds the pin enable value while checking the pins: transmit and receive without SS give
    // 0x03.
    int sr = 0;
    // Adds the channel digit to the name, so "SS" on channel 1 requires the function "SS1".
    auto check = [&](const char* function) { RequirePinFunction(Fmt("%s%d", function, n), "SPI"); };
    if (s.ssPin) {
      sr |= 0x04;
      check("SS");
    }
    if (s.tx) {
      sr |= 0x02;
      check("MiSo");
    }
    if (s.rx) {
      sr |= 0x01;
      check("MoSi");
    }
    // The clock pin is required for any used channel and has no bit in the value.
    check("SCK");
    AddCodeLine("pin enable", h, Fmt("SPISR%d = 0x%02X;", n, sr));
    if (s.interrupt) {
      // The two channels lie far apart in the vector table, 8 and 23, so their enables are in
      // different registers.
      AddCodeLine(Fmt("Enable SPI%d interrupt", n), h, n == 0 ? "IE1 |= 0x04;" : "IE3 |= 0x20;");
      EmitInterruptRoutine(n == 0 ? kVecSpi0 : kVecSpi1);
    }
  }
}

void Quist01FamilyDevice::EmitTimerInit(int n) {
  // Timer0 and Timer1 are written by EmitEightBitPair and must not be written twice.
  if (n < 2 || n > 5) return;
  const common::JoinedTimer& t = timer[n];
  // The %d in these formats is the timer number, so one table serves four timers; for Timer3 the
  // low period register becomes PWM3LPR.
  const CrTimerRegs regs = {t_.timerLowFormat,      t_.timerHighFormat,     "PWM%dLPR = 0x%02X;",
                            "PWM%dHPR = 0x%02X;",   "PWM%dLDR = 0x%02X;",   "PWM%dHDR = 0x%02X;",
                            "T%dCR1 = 0x%02X;",     "external input EC%d", true};
  // A capture on Timer n relies on external interrupt n, so the last field is true only when that
  // input is in use with its interrupt on. For Timer4 the enable is 1 << 4 = 0x10 in IE2 and the
  // vector 12 + 4 = 16.
  EmitCrTimerInit(*this,
                  {n, t.use, t.interrupt, t.function, t.externalInput, t.periodMs, t.dutyPercent[0], t.highFirst,
                   t.prescalerSelect, t.periodCount, t.dutyCount[0], extInt[n].use && extInt[n].interrupt},
                  regs, {"IE2", 1 << n, kVecTimer0 + n});
}

void Quist01FamilyDevice::EmitUARTInit() { EmitUsartInit(*this, uart, kUsart); }

}  // namespace early
