/*
 * Implements one RC-clocked part from stored settings to generated initialization code. Records or
 * grid edits change the member settings, ComputeSettings derives dividers from the system clock,
 * ShowGroup puts the results back in the grid, and GenerateCode writes them out as register
 * assignments. Groups common to the RC parts go through CoreGroups, a bundle built afresh for each
 * call around the part's own members. I2C, SPI and UART share one serial block, so switching one
 * on switches the others off. Comparator order and vector numbers are repeated in several tables
 * and must stay in step.
 */
#include "devices/folvin2/Folvin07.h"

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/kit/DividerSearches.h"
#include "devices/families/RcCoreGroups.h"
#include "devices/kit/Searches.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace {

const char* const kClockNotes[] = {"You have to care SCCR register.", "  bit7     : 1=WDTRCON", "  bit6,4,2 : N.C., fixed to 0", "  bit3   : OSC noise filter", "  bit1~0   : system clock selector"};
const char* const kClockSource[] = {"Internal RC"};
// Paired by index with kAdcTriggerBits: option 2, "Ext. INT1", gives 0x90. The 7 passed to
// adc.Read equals the length of this list.
const char* const kAdcTriggers[] = {"Not use",          "Ext. INT0",        "Ext. INT1",       "Timer0 interrupt",
                                    "Timer1 interrupt", "Timer2 interrupt", "Timer3 interrupt"};
const int kAdcTriggerBits[] = {0x00, 0x80, 0x90, 0xC0, 0xD0, 0xE0, 0xF0};
const char* const kBodLevel[] = {"2.2V", "2.4V", "2.6V", "3.0V", "3.5V", "4.0V"};
const common::BodPart kBod{false, kBodLevel, "One of: 2.1 ~ 4.0V", 1};
// The order is that of comp[] and kCompBlocks, and StoreEdit finds a comparator by comparing these
// exact names. Index 3 stands for comparators 4 and 5 together, so there are seven entries for
// eight comparators.
const char* const kCompNames[] = {"COMP1", "COMP2", "COMP3", "COMP4~5", "COMP6", "COMP7", "COMP8"};
// Paired by index with the codes below: "CMP7 INT. flag" is option 1 and gives 0x20.
const char* const kCaptureEvent[] = {"CMP3 INT. flag", "CMP7 INT. flag", "CMP8 INT. flag"};
const int kCaptureEventCodes[] = {0x18, 0x20, 0x10};
// This part has a single ATP interrupt, bit 4 of IE1 and vector 10; the second interrupt entry is
// left empty.
const common::PpgPart kPpg{true,
                           false,
                           kCaptureEvent,
                           kCaptureEventCodes,
                           {"PPGPWMDH", "PPGPWMDL", "PPGPWMPH", "PPGPWMPL", "PPGPMXH", "PPGPMXL"},
                           true,
                           {"IE1", 0x10, 10},
                           "Enable ATP interrupt",
                           {}};
// One row per timer, in which the same index can mean different inputs: option 1 is CPOUT1 for
// timer 0 and EC0 for timer 2.
const char* const kInputs[4][3] = {
    {"Clock", "CPOUT1", "EC0"}, {"Clock", "CPOUT6", "EC1"}, {"Clock", "EC0", "CPOUT45"}, {"Clock", "EC0", "EC1"}};
const char* const kCaptures[4][3] = {
    {"CMP1IF", "INT0", "INT1"}, {"INT0", "INT1", "CMP6IF"}, {"INT0", "INT1", "CMP45IF"}, {"INT0", "INT1", "CMP2IF"}};
// Timer candidates are computed with the product first, unlike in Folvin06. The two orders can
// round differently, so changing this may change which divider a search picks.
const common::TimerCapturePwmPart kTimerPart{kInputs, kCaptures, common::CandidateOrder::ProductFirst};

// Where each comparator block sits in CIENAB and which interrupt enables it.
struct CompBlock {
  // Also the bit used in the edge, polarity and both-edges registers, since EmitCOMPInit builds
  // those masks with the same shift.
  int bit;
  int ieReg;  // 0 IE, 1 IE1
  int ieBit;
  // Equals 6 x ieReg + ieBit, and must be the comparator's position in InitVectorTable.
  int vector;
};
// In the order of kCompNames, not of the hardware bits. The first entry, COMP1, is bit 4 of CIENAB
// and bit 1 of IE1, and its vector is 6 + 1 = 7.
const CompBlock kCompBlocks[] = {{4, 1, 1, 7}, {0, 0, 3, 3}, {2, 0, 5, 5}, {6, 1, 3, 9},
                                 {5, 1, 2, 8}, {1, 0, 4, 4}, {3, 1, 0, 6}};

// The watch-dog RC behind the BIT's "fWDTRC" clock.
constexpr double kWdtrcHz = 64000.0;

}  // namespace

// Defaults and vectors are set up here, where virtual calls resolve to this class; the base
// constructor could not reach these overrides.
CDev_Folvin07::CDev_Folvin07() {
  InitDefaults();
  InitVectorTable();
}

// ---- Settings, records and clock ----------------------------------------------------------

common::RcCoreGroups CDev_Folvin07::CoreGroups() { return {adc, bit, wdt, *this, kBod, pciEnable, kWdtrcHz}; }

void CDev_Folvin07::InitDefaults() {
  // 3 is the default clock mode, the last of the four RC frequencies, 16 MHz. ReadRecords falls
  // back to the same index.
  CoreGroups().Reset(*this, 3);
  bodEnable = true;  // on after reset
  buzzer = common::BuzzerPairBlock{};
  for (auto& e : extInt) e = common::DetectionInput{};
  i2c = common::I2cSettings{};
  spi = common::SpiChannel{};
  for (auto& t : timer) t = common::TimerCapturePwm{};
  uart = common::UctrlUart{};
  // The cast confines the reset to the inherited PPG settings; assigning to the whole object would
  // touch everything set above.
  static_cast<common::PpgSettings&>(*this) = {};
  for (auto& c : comp) c = common::DetectionInput{};
}

// The frequency follows from clkMode alone, so an edit of that index reaches the dividers at the
// next ComputeSettings.
double CDev_Folvin07::GetSystemClock() { return common::RcClockHz(clkMode); }

bool CDev_Folvin07::ReadRecords(const CDataReader* in) {
  // Only the four RC frequencies exist; any other stored index is the default one.
  if (clkMode < 0 || clkMode > 3) clkMode = 3;
  clkFlag = false;
  adc.Read(in, 7);
  bit.Read(in);
  common::ReadBodRecord(*this, in, kBod);
  buzzer.Read(in);
  common::ReadDetectionInputs(in, "EXTINT", extInt);
  common::ReadI2cRecord(i2c, in);
  // The fields are taken in the order WriteRecords prints them, nine integers and then the speed.
  // If there is no SPI record, the settings keep the values they had.
  if (auto rest = in->FindFirst("SPI"))
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %lf",
               {spi.use, spi.interrupt, spi.master, spi.msbFirst, spi.edge, spi.twoPin, spi.ssPin, spi.txEnable, spi.rxEnable,
                spi.speedHz});
  // Four values are valid: 0 none, 1 receive, 2 transmit, 3 both. EmitSPIInit tests bit 0 for
  // receive and a value above 1 for transmit, so anything outside that range is replaced by 0.
  spi.interrupt = ClampIndex(spi.interrupt, 4, 0);
  spi.edge = ClampIndex(spi.edge, 4, 0);
  common::ReadTimerCapturePwm(timer, in);
  uart.Read(in, false);
  wdt.Read(in);
  common::ReadPinChangeRecord(pciEnable, in);
  common::ReadDetectionInputs(in, "COMP", comp);
  common::ReadPpgRecord(*this, in, kPpg);
  return true;
}

bool CDev_Folvin07::WriteRecords(CDataWriter* out) {
  adc.Write(out);
  bit.Write(out);
  common::WriteBodRecord(*this, out, kBod);
  buzzer.Write(out);
  common::WriteDetectionInputs(out, "EXTINT", extInt);
  common::WriteI2cRecord(i2c, out);
  // A field added or moved here needs the same change in the format and the list in ReadRecords,
  // or later fields are read into the wrong settings.
  out->Printf("SPI %d %d %d %d %d %d %d %d %d %lf\n", spi.use, spi.interrupt, spi.master, spi.msbFirst, spi.edge, spi.twoPin,
    spi.ssPin, spi.txEnable, spi.rxEnable, spi.speedHz);
  common::WriteTimerCapturePwm(timer, out);
  uart.Write(out);
  wdt.Write(out);
  common::WritePinChangeRecord(pciEnable, out);
  common::WriteDetectionInputs(out, "COMP", comp);
  common::WritePpgRecord(*this, out, kPpg);
  return true;
}

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Folvin07::BuildClockProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return false;
  AddComboProperty(g, 0, kClockSource, "Clock source", "Set frequency");
  // The list position is the clock mode itself, so the order of the frequencies must not change.
  AddComboProperty(g, ClampIndex(clkMode, 4, 0), common::kRcFrequencies, "Int. Freq. (MHz)",
                   "One of: 2MHz, 4MHz, 8MHz, 16MHz");
  return true;
}

void CDev_Folvin07::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  common::AddPinChangeItem(*this, pinGroup, pin, 1, pciEnable);
}

bool CDev_Folvin07::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  adc.Build(*this, grid, kAdcTriggers);
  bit.Build(*this, grid);
  common::BuildBodGroup(*this, grid, *this, kBod);
  buzzer.Build(*this, grid);
  BuildComparatorProperties(grid);
  common::BuildExtIntGroup(*this, grid, extInt, "INT");
  common::BuildI2cGroup(*this, grid, i2c);
  common::BuildPpgGroup(*this, grid, *this, kPpg);
  BuildSPIProperties(grid);
  common::BuildTimerCapturePwmGroup(*this, grid, timer, kTimerPart);
  BuildUARTProperties(grid);
  wdt.Build(*this, grid);
  return true;
}

bool CDev_Folvin07::BuildComparatorProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Comparator");
  if (!g) return false;
  // The subgroup titles double as keys: StoreEdit later compares the group name with this same
  // table.
  for (int n = 0; n < 7; ++n) common::AddDetectionItems(*this, AddCollapsedSubGroup(g, kCompNames[n]), comp[n]);
  return true;
}

bool CDev_Folvin07::BuildSPIProperties(CPropertyGrid* grid) {
  // Pin numbers start at 1, so a result below 1 means the package has no MiSo pin, and the SPI
  // group is left out. The caller goes on with the other groups whatever this returns.
  if (!grid || FindPinByName("MiSo") < 1) return false;
  common::AddSpiChannelItems(*this, AddCollapsedGroup(grid, "SPI interface"), spi, true);
  return true;
}

bool CDev_Folvin07::BuildUARTProperties(CPropertyGrid* grid) {
  // The same test for the UART: without an RxD pin there is no group.
  if (!grid || FindPinByName("RxD") < 1) return false;
  uart.Build(*this, grid, "%.6lf");
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

void CDev_Folvin07::SwitchSerialFunction(bool& target, bool on) {
  // The target is recognized by its address below, so a caller must pass the member flag itself
  // and not a copy. Switching a function off stops here and does not bring back one that was
  // disabled before.
  target = on;
  if (!on) return;
  // The three functions share one serial block: the one switched on wins.
  if (&target != &i2c.i2cUse && i2c.i2cUse) {
    // With I2C in use and SPI being switched on, spi.use is already true at this point; I2C is
    // then cleared with a warning, and the SPI test below is skipped because it is the target.
    i2c.i2cUse = false;
    AddWarning("I2C is disabled", true);
  }
  if (&target != &spi.use && spi.use) {
    spi.use = false;
    AddWarning("SPI is disabled", true);
  }
  if (&target != &uart.use && uart.use) {
    uart.use = false;
    AddWarning("UART is disabled", true);
  }
}

// This is not one chain of alternatives: after the shared groups and the buzzer, the tests below
// run for each edit and depend on the group names to tell edits apart.
void CDev_Folvin07::StoreEdit(const std::string& group, CGridProperty* prop) {
  const int index = GetComboIndex(prop);
  // Meaningful for the "Use or not" lists, where entry 1 means in use; it is passed on only for
  // those.
  const bool on = index == 1;

  if (CoreGroups().StoreEdit(*this, prop)) {
    // One of the groups the RC parts share.
  } else if (EqualsNoCase(group, "Buzzer")) {
    buzzer.Store(prop);
  }
  // The match is exact, so the parent group "Comparator" matches none of the names.
  for (int n = 0; n < 7; ++n)
    if (group == kCompNames[n]) common::StoreDetectionEdit(comp[n], prop);
  // Called without a test of the group, so the choice of interrupt rests on the property and the
  // "INT" prefix passed in.
  common::StoreExtIntEdit(extInt, prop, "INT");
  if (EqualsNoCase(group, "I2C interface")) {
    // The use flag does not go through StoreI2cEdit, because it has to pass SwitchSerialFunction
    // to release the shared block. SPI and UART below follow the same rule.
    if (IsNamed(prop, "Use or not")) SwitchSerialFunction(i2c.i2cUse, on);
    else common::StoreI2cEdit(i2c, prop);
  }
  if (EqualsNoCase(group, "PPG (Programmable Pulse Gen.)")) common::StorePpgEdit(*this, prop);
  if (StartsWithNoCase(group, "SPI")) {
    if (IsNamed(prop, "Use or not")) SwitchSerialFunction(spi.use, on);
    else common::StoreSpiChannelItem(spi, prop, common::TypedNumber::Leading);
  }
  if (StartsWithNoCase(group, "Timer")) common::StoreTimerCapturePwmEdit(timer, prop);
  if (StartsWithNoCase(group, "UART")) {
    if (IsNamed(prop, "Use or not")) SwitchSerialFunction(uart.use, on);
    else uart.StoreEdit(prop);
  }
}

// The clock is read once, so the searches work from the same frequency. It has to run after an
// edit and before display or code generation, which use the dividers stored here.
void CDev_Folvin07::ComputeSettings() {
  const double fx = GetSystemClock();
  SplitBitDivider();
  BestFitBuzzer(fx);
  BestFitScl(fx);
  BestFitPpg(fx);
  BestFitSpi(fx);
  for (int n = 0; n < 4; ++n) BestFitTimer(n, fx);
  BestFitBaud(fx);
}

void CDev_Folvin07::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  // The shared groups get the first chance; the names below are tried only if none of those took
  // the group.
  if (CoreGroups().Show(*this, grid, g)) {
    // One of the groups the RC parts share.
  } else if (EqualsNoCase(name, "Buzzer")) {
    buzzer.Show(g);
  } else if (EqualsNoCase(name, "I2C interface")) {
    common::ShowI2cGroup(g, i2c);
  } else if (EqualsNoCase(name, "PPG (Programmable Pulse Gen.)")) {
    common::ShowPpgGroup(g, *this, kPpg);
  } else if (StartsWithNoCase(name, "SPI")) {
    common::ShowSpiChannel(g, spi, true);
  } else if (StartsWithNoCase(name, "Timer")) {
    common::ShowTimerCapturePwmGroup(g, timer);
  } else if (StartsWithNoCase(name, "UART")) {
    uart.Show(g);
  }
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Folvin07::SplitBitDivider() { bit.Split(); }

void CDev_Folvin07::BestFitScl(double fx) { common::BestFitScl(i2c, fx); }

void CDev_Folvin07::BestFitBuzzer(double fx) { buzzer.BestFit(fx); }

void CDev_Folvin07::BestFitPpg(double fx) { common::FitPpg(*this, fx); }

void CDev_Folvin07::BestFitSpi(double fx) { common::FitSpiChannel(spi, fx); }

void CDev_Folvin07::BestFitTimer(int n, double fx) {
  // An index outside 0 to 3 does nothing, which protects the array access.
  if (n >= 0 && n < 4) common::FitTimerCapturePwm(timer[n], fx, kTimerPart.order);
}

void CDev_Folvin07::BestFitBaud(double fx) { uart.Fit(fx); }

// ---- Vectors and generated code -------------------------------------------------------------

void CDev_Folvin07::InitVectorTable() {
  // The order defines the vector numbers. The head has to fill vectors 0 to 2, two external
  // interrupts and the pin change, so that Comparator 2 becomes 3 and Comparator 4~5 becomes 9, as
  // in kCompBlocks. ATP follows on 10, I2C on 11, the serial pair on 12 and 13, the timers on 14
  // to 17 and PPG on 18.
  common::AddRcCoreVectorsHead(*this, 2);
  AddVector("INT_Comp2()", "Comparator interrupt 2");
  AddVector("INT_Comp7()", "Comparator interrupt 7");
  AddVector("INT_Comp3()", "Comparator interrupt 3");
  AddVector("INT_Comp8()", "Comparator interrupt 8");
  AddVector("INT_Comp1()", "Comparator interrupt 1");
  AddVector("INT_Comp6()", "Comparator interrupt 6");
  AddVector("INT_Comp4_5()", "Comparator interrupt 4~5");
  AddVector("INT_ATP()", "ATP interrupt");
  AddVector("INT_I2C()", "I2C interrupt");
  AddVector("INT_USART_Rx()", "USART Rx interrupt");
  AddVector("INT_USART_Tx()", "USART Tx interrupt");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  AddVector("INT_Timer1()", "Timer1 interrupt");
  AddVector("INT_Timer2()", "Timer2 interrupt");
  AddVector("INT_Timer3()", "Timer3 interrupt");
  AddVector("INT_PPG()", "PPG interrupt");
  common::AddRcCoreVectorsTail(*this);
}

bool CDev_Folvin07::GenerateCode() {
  const double fx = GetSystemClock();
  EmitPortInit();
  common::EmitRcClockInit(clkMode, kClockNotes, 0x20);
  // Selecting the AVref function on a pin adds 0x20 to what the converter setup writes. Vector 19
  // is 18 + 1, hence bit 1 of IE3, or 0x02.
  adc.Emit(*this, kAdcTriggerBits, FindPinBySelectedFunction("AVref") >= 1 ? 0x20 : 0x00, {"IE3", 0x02, 19});
  // Both frequencies are passed because the basic interval timer can run from the system clock or
  // from the watch-dog RC.
  bit.Emit(*this, fx, kWdtrcHz, {"IE3", 0x08, 21});
  EmitBODInit();
  buzzer.Emit(*this);
  EmitCOMPInit();
  common::EmitExtIntInit(*this, extInt, "INT", "INT. 1,0");
  EmitI2CInit();
  common::EmitPpgInit(*this, *this, kPpg);
  EmitSPIInit();
  for (int n = 0; n < 4; ++n) EmitTimerInit(n);
  EmitUARTInit();
  wdt.Emit(*this, {"IE3", 0x04, 20});
  return true;
}

void CDev_Folvin07::EmitPortInit() {
  const FuncHeader h = common::OpenPortInit(*this, {0, 1, 3});
  // No values are given with these two lists, so the position of a name is what ties it to its
  // bit; keep the order and the eight entries.
  static const char* const kPsr2[] = {"CMPXo", "AMP1iA", "AMP2o", "AN4", "AN3", "AN2", "AN1", "AN0"};
  static const char* const kPsr3[] = {"CMP6i", "CMP5i", "CMP45i", "CMP4i", "CMP2i", "CMP1iB", "CMP1iA", "AMP1iB"};
  AddCodeLine("Set port functions", h, nullptr);
  // Comes out as a comment in the generated source, with the value left for the user to fill in.
  AddCodeLine("Debounce for /Reset & port", h, "//PSR0 = 0x??;");
  AddCodeLine("P3x, p0x", h, Fmt("PSR2 = 0x%02X;", PinFunctionMask(kPsr2)));
  AddCodeLine("P3x, P0x", h, Fmt("PSR3 = 0x%02X;", PinFunctionMask(kPsr3)));
  // Vector 2, bit 2 of IE: the pin change comes right after the two external interrupts.
  common::EmitPinChange(*this, pciEnable, {"IE", 0x04, 2});
}

void CDev_Folvin07::EmitBODInit() { common::EmitBodInit(*this, *this, kBod, {"IE3", 0x10, 22}); }

void CDev_Folvin07::EmitCOMPInit() {
  bool any = false;
  for (const auto& c : comp) any = any || c.use;
  // Returning before the header is opened keeps an empty COMP_init out of the generated code.
  if (!any) return;
  const FuncHeader h("void COMP_init()");
  OpenInitFunction(h, "initialize Comparator interrupt");
  common::DetectionMasks m;
  // Collected apart because the comparators are spread over two enable registers. With COMP1 and
  // COMP2 both interrupting, ie becomes 0x08 and ie1 becomes 0x02, while their detection bits are
  // 0x10 and 0x01.
  int ie = 0, ie1 = 0;
  for (int n = 0; n < 7; ++n) {
    if (!comp[n].use) continue;
    const CompBlock& b = kCompBlocks[n];
    // The shift uses the hardware bit from the table and not n: COMP3 is index 2 and bit 2, but
    // COMP1 is index 0 and bit 4.
    common::AddDetection(comp[n], 1 << b.bit, m);
    if (comp[n].interrupt) {
      (b.ieReg == 0 ? ie : ie1) |= 1 << b.ieBit;
      EmitInterruptRoutine(b.vector);
    }
  }
  AddCodeLine("level / edge", h, Fmt("CIEDGE = 0x%02X;", m.edge));
  AddCodeLine("polarity", h, Fmt("CIPOLA = 0x%02X;", m.polarity));
  AddCodeLine("both polarity", h, Fmt("CIBOTH = 0x%02X;", m.both));
  // Cleared once the detection mode is set and before anything is enabled, so that a flag raised
  // by the setup does not fire at once.
  AddCodeLine("clear all flags", h, "CIFLAG = 0x00;");
  if (ie) AddCodeLine("INT. 2,3,7", h, Fmt("IE |= 0x%02X;", ie));
  if (ie1) AddCodeLine("INT. 1,4&5,6,8", h, Fmt("IE1 |= 0x%02X;", ie1));
  // Written last, when the edge, the polarity and the interrupt enables are already in place.
  AddCodeLine("enable INT.", h, Fmt("CIENAB = 0x%02X;", m.enable));
}

void CDev_Folvin07::EmitI2CInit() {
  // This part's check asks for SDA and SCL themselves; the warning names the pair as the
  // family's text does.
  auto pins = [](CDev_Parent& dev) {
    if (dev.FindPinBySelectedFunction("SDA") < 1 || dev.FindPinBySelectedFunction("SCL") < 1)
      AddWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)", false);
  };
  // The extra line switches on the shared serial block, with the same UCTRL2 value that
  // EmitSPIInit writes.
  common::EmitI2cInit(*this, i2c, {"IE1", 0x20, 11}, pins, "UCTRL2 = 0x02;", "activate USI");
}

void CDev_Folvin07::EmitSPIInit() {
  if (!spi.use) return;
  const FuncHeader h("void SPI_init()");
  OpenInitFunction(h, "initialize SPI interface");
  // SS is required only when the setting uses it; the three pins below are needed in any case. A
  // missing one gives a warning and the code is still generated.
  if (spi.ssPin) RequirePinFunction("SS", "SPI");
  for (const char* pin : {"MiSo", "MoSi", "SCK"})
    if (FindPinBySelectedFunction(pin) < 1) AddWarning(Fmt("SPI : Select pin function as %s", pin), false);
  AddCodeLine("activate USI", h, "UCTRL2 = 0x02;");
  // The results are 0x0C for no interrupt, 0xAC for receive, 0xCC for transmit and 0xEC for both.
  // The value is ORed in, so the 0x02 written just before stays set.
  const int irq = ((spi.interrupt & 1) ? 0xAC : 0x0C) | (spi.interrupt > 1 ? 0xC0 : 0);
  AddCodeLine("interrupt", h, Fmt("UCTRL2 |= 0x%02X;", irq));
  // The edge setting fills the two low bits: MSB first with edge 2 gives 0xC4 | 2 = 0xC6.
  AddCodeLine("bit order, edge", h, Fmt("UCTRL1 = 0x%02X;", (spi.msbFirst ? 0xC4 : 0xC0) | (spi.edge & 3)));
  AddCodeLine("SCLK, SS control", h, Fmt("UCTRL3 |= 0x%02X;", (spi.master ? 0x80 : 0) | (spi.ssPin ? 0x10 : 0)));
  // The divider comes from BestFitSpi, so ComputeSettings must have run; only its low eight bits
  // reach the register.
  AddCodeLine("communication speed", h, Fmt("UBAUD = 0x%02X;", spi.divider & 0xFF));
  // SPI uses vectors 12 and 13, the same as the UART. That works because SwitchSerialFunction lets
  // only one of them be switched on at a time.
  if (spi.interrupt & 1) EmitIrqEnable(*this, h, {"IE2", 0x01, 12}, "enable SPI Rx interrupt");
  if (spi.interrupt > 1) EmitIrqEnable(*this, h, {"IE2", 0x02, 13}, "enable SPI Tx interrupt");
}

void CDev_Folvin07::EmitTimerInit(int n) {
  // Timers outside 0 to 3 generate nothing.
  if (n >= 0 && n < 4) common::EmitTimerCapturePwmInit(*this, timer[n], n);
}

void CDev_Folvin07::EmitUARTInit() {
  static const common::UctrlUartPart kPart{"RxD", "TxD", nullptr, nullptr, "activate USI", false};
  // Bits 0 and 1 of IE2 belong to vectors 12 and 13, the entries InitVectorTable names USART Rx
  // and Tx.
  uart.Emit(*this, kPart, {"IE2", 0x01, 12}, {"IE2", 0x02, 13});
}
