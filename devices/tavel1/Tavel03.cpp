/*
 * Holds the clock and peripheral settings of one microcontroller, keeps them in step with a
 * property grid and a text file, and turns them into C initialisation functions. Settings arrive
 * through the record readers or through StoreEdit. ComputeSettings then replaces each requested
 * period by one the hardware can make and stores the matching prescaler and count. ShowGroup puts
 * the achieved values back in the grid, and GenerateCode writes the stored register values out.
 * The emitters do no fitting of their own for the timers, the watch-dog or the watch timer, so
 * ComputeSettings has to run after a change and before code is generated.
 */
#include "devices/tavel1/Tavel03.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "devices/blocks/adc/AdcBlocks.h"
#include "devices/blocks/clock/ClockRecords.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/i2c/SingleAddressI2c.h"
#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"

namespace {

// The position in this list is the value of clockSource, which is also what the clock record
// stores; reordering it would change the meaning of saved files and of each test on clockSource.
const char* const kClockSources[] = {"Int. RC OSC", "Int. Ring OSC", "External"};
const char* const kRcOptions[] = {"10.0", "6.66", "5.0", "2.5", "1.25", "0.625"};
// The option texts, the Hz values and the MHz values are parallel lists indexed by rcIndex. A new
// entry goes into all three at the same place, and kRcCount and the SCCR formula in EmitClockInit
// have to follow.
const double kRcHz[] = {10000000.0, 6660000.0, 5000000.0, 2500000.0, 1250000.0, 625000.0};
const double kRcMHz[] = {10.0, 6.66, 5.0, 2.5, 1.25, 0.625};
const char* const kRingOptions[] = {"1.0", "0.5", "0.25", "0.125"};
const double kRingHz[] = {1000000.0, 500000.0, 250000.0, 125000.0};
const double kRingMHz[] = {1.0, 0.5, 0.25, 0.125};
constexpr int kRcCount = 6;
constexpr int kRingCount = 4;

// Same order as kTriggerCode in EmitADCInit, which turns the index into register bits.
const char* const kTriggers[] = {"Not use", "Ext. INT0", "Timer0 interrupt", "Timer1 interrupt"};
const char* const kAlign[] = {"0xNNN0", "0x0NNN"};
const char* const kSampling[] = {"fx/8", "fx/16", "fx/32", "fx/64"};
// The index is stored as detection: 0 rising, 1 falling, 2 both. EmitExINTInit tests these numbers
// directly.
const char* const kDetection[] = {"edge RISING", "edge FALLING", "edge BOTH"};
const char* const kAction[] = {"Interrupt", "Reset"};

// The grid's range for the external clock, in Hz.
constexpr double kExtMinHz = 1000000.0;
// StoreEdit limits a typed frequency with its own 1.0 and 20.0 MHz, and the grid's help text names
// the same range, so a new limit has to be changed in all of these places.
constexpr double kExtMaxHz = 20000000.0;

// Typed periods of 0 or less, and stored ones at refresh, are replaced by these tiny values
// (single precision, as the stored files of this part have always held them); the searches
// then raise them to the shortest period the hardware has.
const double kTypedMinPeriodMs = static_cast<double>(1e-8f);
const double kRefreshMinPeriodMs = static_cast<double>(1e-4f);

// Each header names the generated function that a code line belongs to; the emitters pass it with
// every line they add.
const FuncHeader kPortInit("void port_init()");
const FuncHeader kClockInit("void clock_init()");
const FuncHeader kAdcInit("void ADC_init()");
const FuncHeader kExIntInit("void ExINT_init()");
const FuncHeader kWdtInit("void WDT_init()");
const FuncHeader kWdtClear("void WDT_clear()");
const FuncHeader kWtInit("void WT_init()");
const FuncHeader kMiscInit("void Micellaneous_init()");

// Vector numbers the emitters use.
constexpr int kVecExt2 = 5, kVecExt3 = 6, kVecTimer0 = 7, kVecAdc = 11, kVecWt = 13, kVecI2c = 14, kVecWdt = 15,
              kVecExt0 = 16, kVecExt1 = 17;

// Its I2C registers; a duty is known as the search's own when the one its count gives lies
// within 1e-5 per cent (files keep six decimals, two such duties lie at least 100/518 apart).
constexpr common::SingleAddressI2cPart kI2c{"I2CSAR", "I2CSCLLR", "I2CSCLHR", "I2CMR", {"IE2", 0x04, kVecI2c},
                                           common::AchievedDuty::NearCountDuty};

// Six decimals, the same precision the records are written with, so the grid and the file show a
// value alike.
std::string Real6(double v) { return Fmt("%.6lf", v); }

// The timers count 2^k clocks a step (k 0..15), the watch-dog timer 2^(k+1).
constexpr int kPowersOfTwo[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};


}  // namespace

CDev_Tavel03::~CDev_Tavel03() = default;

// Index 3 is the 2.5 MHz RC setting, the same frequency GetSystemClock falls back to. The periods
// start at zero and get real values at the first ComputeSettings.
void CDev_Tavel03::InitDefaults() {
  clockSource = 0;
  rcIndex = 3;
  ringIndex = 0;
  externalHz = 8000000.0;
  adcUse = adcInterrupt = adcAlignRight = false;
  adcTrigger = 0;
  adcSampling = 0;
  for (ExtInterrupt& e : extInt) e = ExtInterrupt{};
  i2c = common::SingleAddressI2c{};
  for (Timer& t : timers) t = Timer{};
  wdtUse = wdtReset = false;
  wdtPeriodMs = 0.0;
  wdtPrescalerIndex = wdtCount = 0;
  wtUse = wtInterrupt = false;
  wtPeriodMs = 0.0;
  wtCount = 0;
}

void CDev_Tavel03::InitVectorTable() {
  // The order is the vector numbering, counted from 0: Ext2 is 5, Timer0 is 7, ADC is 11 and Ext1
  // is 17. The kVec constants above repeat these positions, so moving a name here means changing
  // them too.
  common::SetVectorsByName(*this, {"3D_DRV", "SyncGen|Sync_Gen interrupt", "iSync|Internal Sync interrupt",
                                   "IR_decoder", "CCCV", "Ext2", "Ext3", "Timer0", "Timer1", "Timer2", "Timer3",
                                   "ADC", "TraceDMA|Trace DMA request interrupt", "WT", "I2C", "WDT", "Ext0", "Ext1"});
}

// ==== Records ==============================================================================

bool CDev_Tavel03::ReadRecords(const CDataReader* in) {
  // Clamping and masking happen only when a record was read; otherwise the present settings stay.
  if (common::ReadAdcRecord(in, adcUse, adcInterrupt, adcAlignRight, adcSampling, &adcTrigger)) {
    // The trigger is written as a register code; only the sources the grid offers have one.
    adcTrigger = ClampIndex(adcTrigger, 4, 0);
    // Keeps the two bits that select one of the four sampling rates, so 5 becomes 1.
    adcSampling &= 0x03;
  }
  // Indexed records: the fields a line holds replace those of its channel.
  in->ForEach("EXTINT", [this](std::string_view rest, std::string_view) {
    int index = common::RecordChannel(rest, 4);
    // A line whose channel is not 0 to 3 is skipped, since the number is used as an array index.
    if (index < 0) return;
    ExtInterrupt& e = extInt[index];
    // The channel digit is still at the head of the text, so it is scanned again as the first
    // field. Detection is checked only when all four fields were found; a shorter line leaves the
    // earlier detection in place.
    if (ScanRecord(rest, "%d %d %d %d", {index, e.use, e.interrupt, e.detection}) == 4)
      e.detection = ClampIndex(e.detection, 3, 0);
  });
  in->ForEach("I2C", [this](std::string_view rest, std::string_view) {
    // The duty is scanned into a copy so that it reaches the settings only after it has been
    // limited to 0 to 100.
    double duty = i2c.highDuty;
    int n =
        ScanRecord(rest, "%d %d %d %d %lf %lf", {i2c.use, i2c.interrupt, i2c.master, i2c.address, duty, i2c.sclHz});
    // Five fields are enough for the duty to be present; the SCL frequency is the sixth and may be
    // missing, in which case it keeps its value. A duty from a file is marked as not typed by the
    // user.
    if (n >= 5) {
      i2c.highDuty = ClampReal(duty, 0.0, 100.0);
      i2c.dutyTyped = false;
    }
  });
  // Bit 0 is cleared whether or not a record was found, so the address is even from here on: 0x51
  // becomes 0x50.
  i2c.address &= 0xFE;
  in->ForEach("TMR", [this](std::string_view rest, std::string_view) {
    int index = common::RecordChannel(rest, 4);
    if (index < 0) return;
    Timer& t = timers[index];
    // A period of zero or less is accepted here, because ComputeSettings replaces it before the
    // timer search uses it.
    ScanRecord(rest, "%d %d %d %lf", {index, t.use, t.interrupt, t.periodMs});
  });
  if (auto rest = in->FindFirst("WDT")) ScanRecord(*rest, "%d %d %lf", {wdtUse, wdtReset, wdtPeriodMs});
  if (auto rest = in->FindFirst("WT")) ScanRecord(*rest, "%d %d %lf", {wtUse, wtInterrupt, wtPeriodMs});
  return true;
}

// Field order and tags have to match the scans in ReadRecords. Flags are written as 0 or 1, and
// the periods are whatever the last search left, so a file normally holds achieved periods and not
// the typed ones.
bool CDev_Tavel03::WriteRecords(CDataWriter* out) {
  common::WriteAdcRecord(out, adcUse, adcInterrupt, adcAlignRight, adcSampling, &adcTrigger);
  for (int n = 0; n < 4; ++n)
    out->Printf("EXTINT%d %d %d %d\n", n, extInt[n].use ? 1 : 0, extInt[n].interrupt ? 1 : 0, extInt[n].detection);
  out->Printf("I2C %d %d %d %d %lf %lf\n", i2c.use ? 1 : 0, i2c.interrupt ? 1 : 0, i2c.master ? 1 : 0, i2c.address,
              i2c.highDuty, i2c.sclHz);
  for (int n = 0; n < 4; ++n)
    out->Printf("TMR%d %d %d %lf\n", n, timers[n].use ? 1 : 0, timers[n].interrupt ? 1 : 0, timers[n].periodMs);
  out->Printf("WDT %d %d %lf\n", wdtUse ? 1 : 0, wdtReset ? 1 : 0, wdtPeriodMs);
  out->Printf("WT %d %d %lf\n", wtUse ? 1 : 0, wtInterrupt ? 1 : 0, wtPeriodMs);
  return true;
}

bool CDev_Tavel03::ReadClock(const CDataReader* in) {
  // Without a readable clock record the method reports failure and skips the limits below.
  if (!common::ReadClockRecord4(in, clockSource, rcIndex, ringIndex, externalHz)) return false;
  // A hand-edited index outside its list would make the clock code and the searches disagree
  // about the clock; the defaults keep them together.
  clockSource = ClampIndex(clockSource, 3, 0);
  rcIndex = ClampIndex(rcIndex, kRcCount, 3);
  ringIndex = ClampIndex(ringIndex, kRingCount, 0);
  externalHz = ClampReal(externalHz, kExtMinHz, kExtMaxHz);
  return true;
}

bool CDev_Tavel03::WriteClock(CDataWriter* out) {
  return common::WriteClockRecord4(out, clockSource, rcIndex, ringIndex, externalHz);
}

// ==== Property groups ======================================================================

bool CDev_Tavel03::BuildClockProperties(CPropertyGrid* grid) {
  // A missing grid is a failure here, while BuildPeripheralProperties treats it as nothing to do
  // and returns true.
  if (!grid) return false;
  auto group = CGridProperty::MakeGroup("System clock");
  // ShowGroup finds these items by position: 0 the source, 1 the RC list, 2 the ring list, 3 the
  // external frequency. A new item must go at the end or the positions there must change.
  AddComboProperty(group.get(), clockSource, kClockSources, "Clock source", "One of: Internal RC, Ring or External");
  AddComboProperty(group.get(), rcIndex, kRcOptions, "Int. RC (MHz)", "One of: 10MHz to 0.625MHz");
  AddComboProperty(group.get(), ringIndex & 0x03, kRingOptions, "Int. Ring (MHz)", "One of: 1.0MHz to 0.125MHz");
  AddTextProperty(group.get(), "Ext. Freq. (MHz)", Real6(externalHz / 1000000.0),
                  "Specifies the external clock frequency : 1.0 ~ 20.0MHz");
  group->Expand(false);
  grid->AddProperty(std::move(group));
  return true;
}

// Group and item names double as keys: StoreEdit compares them to find the setting an edit belongs
// to, and ShowGroup looks for the group names. Renaming one here without the other places would
// make edits or refreshes miss it.
bool CDev_Tavel03::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return true;
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  AddUseProperty(g, adcUse);
  AddEnableProperty("Interrupt", g, adcInterrupt);
  AddComboProperty(g, adcTrigger, kTriggers, "External trigger", "One of: Not use or trigger source");
  AddComboProperty(g, adcAlignRight ? 1 : 0, kAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  AddComboProperty(g, adcSampling, kSampling, "Sampling Freq.", "One of: fx/8, fx/16, fx/32, fx/64");
  g = AddCollapsedGroup(grid, "Ext. interrupt");
  for (int n = 0; n < 4; ++n) {
    std::string name = Fmt("INT%d", n);
    // An input is offered only if the chip has a pin of that name. Settings for an absent pin stay
    // in extInt and are still saved.
    if (FindPinByName(name) <= 0) continue;
    CGridProperty* sub = AddCollapsedSubGroup(g, name);
    AddUseProperty(sub, extInt[n].use);
    AddEnableProperty("Interrupt", sub, extInt[n].interrupt);
    AddComboProperty(sub, extInt[n].detection, kDetection, "Detection", "One of: rising, falling, both edge");
  }
  common::BuildSingleAddressI2cGroup(*this, grid, i2c);
  g = AddCollapsedGroup(grid, "Timer");
  for (int n = 0; n < 4; ++n) {
    // The digit after "Timer" is how StoreEdit and ShowGroup recover the channel, so it has to
    // stay at position 5 of the name.
    CGridProperty* sub = AddCollapsedSubGroup(g, Fmt("Timer%d", n));
    BuildTimerUnitProperties(n, sub);
  }
  g = AddCollapsedGroup(grid, "Watch-dog timer");
  AddUseProperty(g, wdtUse);
  AddComboProperty(g, wdtReset ? 1 : 0, kAction, "Action", "One of: interrupt or Reset");
  AddTextProperty(g, "Period (ms)", Real6(wdtPeriodMs), "Specifies the Watch dog timer period");
  g = AddCollapsedGroup(grid, "Watch timer");
  AddUseProperty(g, wtUse);
  AddEnableProperty("Interrupt", g, wtInterrupt);
  AddTextProperty(g, "Period (ms)", Real6(wtPeriodMs), "Specifies the Watch timer period");
  return true;
}

// Period and frequency are two views of the one stored period and must remain items 2 and 3, where
// ShowGroup rewrites them.
void CDev_Tavel03::BuildTimerUnitProperties(int n, CGridProperty* group) {
  if (!group || n < 0 || n > 3) return;
  const Timer& t = timers[n];
  AddUseProperty(group, t.use);
  AddEnableProperty("Interrupt", group, t.interrupt);
  AddTextProperty(group, "Period (ms)", Real6(t.periodMs), "Specifies the timer period");
  // A period that is still zero shows as 1 Hz instead of dividing by zero; for example 2 ms shows
  // as 500 Hz.
  AddTextProperty(group, "Frequency (Hz)", Real6(t.periodMs == 0.0 ? 1.0 : 1000.0 / t.periodMs),
                  "Specifies the timer frequency");
}

// ==== Edits and refresh ====================================================================

void CDev_Tavel03::StoreEdit(const std::string&, CGridProperty* prop) {
  // The port properties get the first chance at an edit; only one they do not accept is matched by
  // group and item name below.
  if (!StoreIoPortProperty(prop)) {
    const std::string& group = prop->GetParent()->GetName();
    const std::string& name = prop->GetName();
    const int index = GetComboIndex(prop);
    // Entry 1 of a two-way list is the active choice: use, enabled, or Reset for the watch-dog
    // action.
    const bool flag = index == 1;
    double real = 0.0;
    // A period typed as 0 or less would divide by zero; the search lifts the tiny stand-in
    // to the shortest period the hardware has.
    auto readPeriod = [&](double& periodMs) {
      // Text without a leading number leaves the old period untouched.
      if (!ReadItemLeadingDouble(prop, real)) return false;
      periodMs = real <= 0.0 ? kTypedMinPeriodMs : real;
      return true;
    };

    // Only the setting is stored here. The searches that depend on the clock are not rerun by this
    // method; that is the work of ComputeSettings.
    if (EqualsNoCase(group, "System clock")) {
      if (EqualsNoCase(name, "Clock source")) clockSource = index;
      else if (EqualsNoCase(name, "Int. RC (MHz)")) rcIndex = index;
      else if (EqualsNoCase(name, "Int. Ring (MHz)")) ringIndex = index;
      else if (EqualsNoCase(name, "Ext. Freq. (MHz)") && ReadItemLeadingDouble(prop, real))
        externalHz = TypedMHzAsSaved(real, 1.0, 20.0);
    } else if (EqualsNoCase(group, "A/D convertor")) {
      common::StoreAdcItem(prop, adcUse, adcInterrupt, adcAlignRight, adcSampling, &adcTrigger);
    } else if (int n = StartsWithNoCase(group, "INT") ? ChannelDigit(group, 3, 4) : -1; n >= 0) {
      if (EqualsNoCase(name, "Use or not")) extInt[n].use = flag;
      else if (EqualsNoCase(name, "Interrupt")) extInt[n].interrupt = flag;
      else if (EqualsNoCase(name, "Detection")) extInt[n].detection = index;
    } else if (common::StoreSingleAddressI2cEdit(i2c, prop)) {
      // an item of "I2C interface"
    } else if (int n = StartsWithNoCase(group, "Timer") ? ChannelDigit(group, 5, 4) : -1; n >= 0) {
      Timer& t = timers[n];
      if (EqualsNoCase(name, "Use or not")) t.use = flag;
      else if (EqualsNoCase(name, "Interrupt")) t.interrupt = flag;
      else if (EqualsNoCase(name, "Period (ms)")) readPeriod(t.periodMs);
      else if (EqualsNoCase(name, "Frequency (Hz)")) {
        // The frequency goes through the same guard as a period, so zero or less becomes 1e-8 and
        // gives about 1e11 ms rather than a division by zero. An ordinary entry of 500 Hz gives 2
        // ms. Unreadable text changes nothing.
        double hz = 0.0;
        if (readPeriod(hz)) t.periodMs = 1000.0 / hz;
      }
    } else if (EqualsNoCase(group, "Watch-dog timer")) {
      if (EqualsNoCase(name, "Use or not")) wdtUse = flag;
      else if (EqualsNoCase(name, "Action")) wdtReset = flag;
      else if (EqualsNoCase(name, "Period (ms)")) readPeriod(wdtPeriodMs);
    } else if (EqualsNoCase(group, "Watch timer")) {
      if (EqualsNoCase(name, "Use or not")) wtUse = flag;
      else if (EqualsNoCase(name, "Interrupt")) wtInterrupt = flag;
      else if (EqualsNoCase(name, "Period (ms)")) readPeriod(wtPeriodMs);
    }
  }
}

// The clock is read once so that all the searches work from the same frequency. Each search
// overwrites the requested period with the achieved one, so after a clock change the next fit
// starts from the previous result and not from what was typed. Units that are switched off are
// fitted as well.
void CDev_Tavel03::ComputeSettings() {
  const double fx = GetSystemClock();
  BestFitScl(fx);
  for (int n = 0; n < 4; ++n) {
    if (timers[n].periodMs <= 0.0) timers[n].periodMs = kRefreshMinPeriodMs;
    BestFitTimer(n, fx);
  }
  BestFitWdt(fx);
  BestFitWt();
}

void CDev_Tavel03::ShowGroup(CPropertyGrid* grid, CGridProperty* group) {
  const std::string& name = group->GetName();
  if (EqualsNoCase(name, "System clock")) {
    // Only the item that belongs to the chosen source is shown; the other two keep their values
    // while hidden.
    if (clockSource >= 0 && clockSource <= 2) {
      ShowItem(group, 1, clockSource == 0);
      ShowItem(group, 2, clockSource == 1);
      ShowItem(group, 3, clockSource == 2);
    }
    SetItemText(group, 3, Real6(externalHz / 1000000.0));
  } else if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
  } else if (EqualsNoCase(name, "I2C interface")) {
    common::ShowSingleAddressI2cGroup(group, i2c);
  } else if (StartsWithNoCase(name, "Timer")) {
    // The timers are subgroups of one group, so each is identified by its own name and anything
    // not named Timer0 to Timer3 is passed over.
    for (int s = 0; s < group->GetSubItemsCount(); ++s) {
      CGridProperty* sub = group->GetSubItem(s);
      int n = ChannelDigit(sub->GetName(), 5, 4);
      if (n < 0 || !StartsWithNoCase(sub->GetName(), "Timer")) continue;
      SetItemText(sub, 2, Real6(timers[n].periodMs));
      // Divides without a check, relying on ComputeSettings having replaced periods of zero or
      // less beforehand.
      SetItemText(sub, 3, Real6(1000.0 / timers[n].periodMs));
    }
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    SetItemText(group, 2, Real6(wdtPeriodMs));
  } else if (EqualsNoCase(name, "Watch timer")) {
    SetItemText(group, 2, Real6(wtPeriodMs));
  }
}

// Returns Hz. An index or source outside its list gives 2.5 MHz, so the searches always have a
// plausible clock to divide; the limits in ReadClock keep file values from getting that far.
double CDev_Tavel03::GetSystemClock() {
  if (clockSource == 0 && rcIndex >= 0 && rcIndex < kRcCount) return kRcHz[rcIndex];
  if (clockSource == 1 && ringIndex >= 0 && ringIndex < kRingCount) return kRingHz[ringIndex];
  if (clockSource == 2) return externalHz;
  return 2500000.0;
}

// ==== Searches =============================================================================

void CDev_Tavel03::BestFitScl(double fx) { common::FitSingleAddressI2c(i2c, fx, kI2c.achieved); }

// Timer0 may use up to 65536 counts and the others 256, matching their 16-bit and 8-bit registers.
// The register holds one less than the number of counts, so the largest values become 0xFFFF and
// 0xFF. Only the first sixteen powers are passed, which keeps the index within the four prescaler
// bits of TnMR.
void CDev_Tavel03::BestFitTimer(int n, double fx) {
  if (n < 0 || n > 3) return;
  Timer& tm = timers[n];
  const common::ClockFit fit =
      common::FitClock(fx, tm.periodMs, std::span(kPowersOfTwo).first(16), false, 4, n == 0 ? 65536 : 256);
  tm.prescalerIndex = fit.index;
  tm.count = fit.counts - 1;
  tm.periodMs = fit.periodMs;
}

void CDev_Tavel03::BestFitWdt(double fx) {
  // Dropping the first entry makes index 0 mean 2 clocks and index 15 mean 65536. Index 9 is
  // therefore 1024 clocks a step, and 244 counts at 2.5 MHz last 99.9424 ms.
  const common::ClockFit fit = common::FitClock(fx, wdtPeriodMs, std::span(kPowersOfTwo).subspan(1), false, 1, 256);
  wdtPrescalerIndex = fit.index;
  wdtCount = fit.counts - 1;
  wdtPeriodMs = fit.periodMs;
}

// The step is a fixed 0.0256 ms, so this search takes no clock frequency. The limits are 2 and 256
// steps: 0.0512 and 6.5536 ms. As an example, 39 steps last 0.9984 ms and are stored as 38.
void CDev_Tavel03::BestFitWt() {
  static constexpr double kTick = 0.0256;
  const common::ClockFit fit = common::FitTicks({&kTick, 1}, wtPeriodMs, 0.0512, 6.5536, false, 2, 256);
  wtCount = fit.counts - 1;
  wtPeriodMs = fit.periodMs;
}

// ==== Emitters =============================================================================

bool CDev_Tavel03::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitADCInit();
  EmitExINTInit();
  EmitI2CInit();
  for (int n = 0; n <= 3; ++n) EmitTimerInit(n);
  EmitWDTInit();
  EmitWTInit();
  EmitMicellaneousInit();
  return true;
}

void CDev_Tavel03::EmitPortInit() {
  common::OpenPortInit(*this, {0, 1, 2});
  EmitPortSelection();
}

void CDev_Tavel03::EmitPortSelection() {
  static const char* const kPsr0[] = {"AN7", "AN6", "AN5", "AN4", "AN3", "AN2", "AN1", "AN0"};
  static const char* const kPsr1[] = {"AN10", "AN9", "AN8", "VCTRL", "ICTRL", "VSENSE"};
  // The values are listed because the bits are not consecutive: 0x10 and 0x01 have no function in
  // this table. With AN10 and VCTRL selected the mask is 0x80 | 0x08 = 0x88.
  static const int kPsr1Values[] = {0x80, 0x40, 0x20, 0x08, 0x04, 0x02};
  AddCodeLine("Set port functions", kPortInit, nullptr);
  AddCodeLine("P07~00", kPortInit, Fmt("PSR0 = 0x%02X;", PinFunctionMask(kPsr0)));
  AddCodeLine("P22~20, P15~13", kPortInit, Fmt("PSR1 = 0x%02X;", PinFunctionMask(kPsr1, kPsr1Values)));
}

void CDev_Tavel03::EmitClockInit() {
  DeclareFunction(kClockInit.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  // Only the ring and external branches contain a wait loop, so the counter is declared for them
  // alone.
  if (clockSource > 0) {
    AddCodeLine("delay variable", kClockInit, "unsigned int cnt = 0;");
    AddCodeLine(nullptr, kClockInit, nullptr);
  }
  if (clockSource == 0) {
    const int i = ClampIndex(rcIndex, kRcCount, 0);
    AddCodeLine(Fmt("internal RC clock (%lfMHz)", kRcMHz[i]), kClockInit, nullptr);
    ForbidPinFunction("Xi");
    ForbidPinFunction("Xo");
    // The two fastest settings have codes of their own; from index 2 on, the divider goes into
    // bits 5 to 7 as index minus 1. Index 3, 2.5 MHz, gives (2 << 5) | 0x08 = 0x48, and index 5
    // gives 0x88.
    const int sccr = i == 0 ? 0x08 : i == 1 ? 0x0B : (((i - 1) << 5) | 0x08);
    AddCodeLine("Set Int. RC OSC", kClockInit, Fmt("SCCR = 0x%02X;", sccr));
  } else if (clockSource == 1) {
    const int i = ClampIndex(ringIndex, kRingCount, 0);
    AddCodeLine(Fmt("internal Ring clock (%lfMHz)", kRingMHz[i]), kClockInit, nullptr);
    ForbidPinFunction("Xi");
    ForbidPinFunction("Xo");
    // The oscillator is switched on first, given time to settle, and only then selected by the
    // full SCCR value. Selecting it before the wait would run the chip from a clock that is not
    // yet stable.
    AddCodeLine("Enable Ring OSC", kClockInit, "SCCR |= 0x10;");
    // The loop makes 0xC80 = 3200 passes; 16 ms at 2.5 MHz is 40000 clocks, so the figure assumes
    // 12.5 clocks a pass.
    AddCodeLine("16ms@2.5MHz for OSC stabilization", kClockInit, "do { cnt++; } while(cnt != 0xC80);");
    // Index 0 has its own code; the others put index plus 4 into bits 5 to 7. Index 1, 0.5 MHz,
    // gives (5 << 5) | 0x12 = 0xB2, and index 3 gives 0xF2.
    const int sccr = i == 0 ? 0x12 : (((i + 4) << 5) | 0x12);
    AddCodeLine("Set Int. Ring OSC", kClockInit, Fmt("SCCR = 0x%02X;", sccr & 0xFF));
  } else if (clockSource == 2) {
    AddCodeLine("external clock", kClockInit, nullptr);
    // The external clock needs both oscillator pins, whereas the two internal sources rule them
    // out.
    RequirePinFunction("Xi", "OSC");
    RequirePinFunction("Xo", "OSC");
    // Same sequence as for the ring oscillator: enable, wait, then select.
    AddCodeLine("Enable XTAL OSC", kClockInit, "SCCR |= 0x04;");
    AddCodeLine("16ms@2.5MHz for OSC stabilization", kClockInit, "do { cnt++; } while(cnt != 0xC80);");
    AddCodeLine("Set XTAL OSC", kClockInit, "SCCR = 0x05;");
  }
}

void CDev_Tavel03::EmitADCInit() {
  if (!adcUse) return;
  OpenInitFunction(kAdcInit, "initialize A/D convertor");
  // Bit 0x20 is set only when some pin has been given the AVref function.
  const int adcm = FindPinBySelectedFunction("AVref") >= 1 ? 0x20 : 0x00;
  AddCodeLine("setting", kAdcInit, Fmt("ADCM = 0x%02X;", adcm));
  static const int kTriggerCode[] = {0x00, 0x80, 0xB0, 0xC0};
  // Trigger, alignment and sampling rate share ADCM2. Timer0 as trigger, right alignment and fx/32
  // give 0xB0 | 0x04 | 0x02 = 0xB6.
  int adcm2 = kTriggerCode[ClampIndex(adcTrigger, 4, 0)];
  if (adcAlignRight) adcm2 |= 0x04;
  adcm2 |= adcSampling & 0x03;
  AddCodeLine("trigger source, alignment, frequency", kAdcInit, Fmt("ADCM2 = 0x%02X;", adcm2));
  if (adcInterrupt) EmitIrqEnable(*this, kAdcInit, {"IE1", 0x20, kVecAdc}, "enable ADC interrupt");
  // The read code is told the alignment so that it can match the ADCM2 bit set above.
  common::EmitAdcmStartRead(adcAlignRight);
}

void CDev_Tavel03::EmitExINTInit() {
  bool any = false;
  for (const ExtInterrupt& e : extInt) any = any || e.use;
  // With no input in use the function is left out altogether, not generated with zero registers.
  if (!any) return;
  OpenInitFunction(kExIntInit, "initialize external interrupt");
  int edge = 0, enable = 0, ie = 0;
  for (int n = 0; n < 4; ++n) {
    const ExtInterrupt& e = extInt[n];
    if (!e.use) continue;
    const int bit = 1 << n;
    RequirePinFunction(Fmt("INT%d", n), "Ext. interrupt");
    enable |= bit;
    // XINT_EDGE holds the rising-edge bits in its upper half and the falling-edge bits in its
    // lower half. INT1 on both edges sets 0x20 and 0x02, together 0x22.
    if (e.detection == 0 || e.detection == 2) edge |= bit << 4;
    if (e.detection == 1 || e.detection == 2) edge |= bit;
    // An input can be in use without its interrupt; it then appears in XINT_EN but gets no
    // interrupt enable below.
    if (e.interrupt) ie |= bit;
  }
  AddCodeLine("detection", kExIntInit, Fmt("XINT_EDGE = 0x%02X;", edge));
  AddCodeLine("enable", kExIntInit, Fmt("XINT_EN = 0x%02X;", enable));
  // Indexed by input number. The inputs are spread over three enable registers, and INT2 and INT3
  // have lower vectors than INT0 and INT1, so neither bit nor vector can be computed from n.
  static constexpr IrqEnable kEnables[] = {
      {"IE2", 0x10, kVecExt0}, {"IE2", 0x20, kVecExt1}, {"IE", 0x20, kVecExt2}, {"IE1", 0x01, kVecExt3}};
  for (int n = 0; n < 4; ++n)
    if (ie & (1 << n)) EmitIrqEnable(*this, kExIntInit, kEnables[n], Fmt("INT. %d", n));
}

void CDev_Tavel03::EmitI2CInit() { common::EmitSingleAddressI2cInit(*this, i2c, kI2c); }

// Timer0 counts 16 bits in T0RH/T0RL, Timer1..3 eight bits in TnR.
void CDev_Tavel03::EmitTimerInit(int n) {
  if (n < 0 || n > 3 || !timers[n].use) return;
  const Timer& t = timers[n];
  const std::string headerText = Fmt("void Timer%d_init()", n);
  const FuncHeader header(headerText);
  OpenInitFunction(header, Fmt("initialize Timer%d", n));
  // The prescaler index fills the upper four bits; bit 0x08 is added when a pin has been given
  // this timer's output function.
  int mode = (t.prescalerIndex & 0x0F) << 4;
  if (FindPinBySelectedFunction(Fmt("T%do", n)) > 0) mode |= 0x08;
  AddCodeLine("set timer", header, Fmt("T%dMR = 0x%02X;", n, mode));
  // Timer0 needs its count in two halves: 2500 counts are stored as 2499 = 0x09C3, giving 0x09
  // here and 0xC3 in the low register.
  if (n == 0) AddCodeLine("period count High", header, Fmt("T0RH = 0x%02X;", (t.count >> 8) & 0xFF));
  AddCodeLine("period count Low", header, Fmt(n == 0 ? "T%dRL = 0x%02X;" : "T%dR = 0x%02X;", n, t.count & 0xFF));
  // Timer0 to Timer3 use bits 0x02 to 0x10 of IE1 and vectors 7 to 10. Bit 0x01 of the same
  // register belongs to INT3 and 0x20 to the ADC.
  if (t.interrupt) EmitIrqEnable(*this, header, {"IE1", 1 << (n + 1), kVecTimer0 + n}, "Enable Timer interrupt");
  // The start bit is written last, so the timer starts with its mode and count already in place.
  AddCodeLine("enable & clear counter", header, Fmt("T%dMR |= 0x01;", n));
}

void CDev_Tavel03::EmitWDTInit() {
  if (!wdtUse) return;
  OpenInitFunction(kWdtInit, "initialize Watch-dog timer");
  AddCodeLine(Fmt("period = %lfmS", wdtPeriodMs), kWdtInit, nullptr);
  AddCodeLine("period", kWdtInit, Fmt("WDTR = 0x%02X;", wdtCount & 0xFF));
  // The low bits choose between reset, 0x03, and interrupt, 0x01; 0x04 is the bit that WDT_clear
  // sets later. Prescaler index 9 gives 0x95 with an interrupt and 0x97 with a reset.
  const int mode = ((wdtPrescalerIndex & 0x0F) << 4) | 0x04 | (wdtReset ? 0x03 : 0x01);
  AddCodeLine("setting", kWdtInit, Fmt("WDTMR = 0x%02X;", mode));
  // In reset mode there is no interrupt to handle, so no enable or vector is requested.
  if (!wdtReset) EmitIrqEnable(*this, kWdtInit, {"IE2", 0x08, kVecWdt}, "Enable WDT interrupt");
  // Declared without a call from main, unlike clock_init: the user's program has to call it at
  // suitable points before the period runs out.
  DeclareFunction(kWdtClear.text(), "Clear Watch-dog timer");
  AddCodeLine("Clear Watch-dog timer", kWdtClear, "WDTMR |= 0x04;");
}

void CDev_Tavel03::EmitWTInit() {
  if (!wtUse) return;
  OpenInitFunction(kWtInit, "initialize Watch timer");
  AddCodeLine(Fmt("period = %lfmS", wtPeriodMs), kWtInit, nullptr);
  AddCodeLine("enable WT", kWtInit, "WTMR = 0x01;");
  AddCodeLine("set duty", kWtInit, Fmt("WTR = 0x%02X;", wtCount & 0xFF));
  if (wtInterrupt) EmitIrqEnable(*this, kWtInit, {"IE2", 0x02, kVecWt}, "Enable WT interrupt");
}

void CDev_Tavel03::EmitMicellaneousInit() {
  OpenInitFunction(kMiscInit, "initialize miscellaneous");
  // The statements carry their own comment marks, so they reach the generated code as inactive
  // suggestions for the user to enable. Their bits follow the vector order: IE bits 0 to 4 for
  // vectors 0 to 4.
  struct Block {
    const char* title;
    const char* statement;
    const char* comment;
  };
  auto emit = [](const Block& b, bool trailingEmptyLine) {
    AddCodeLine(b.title, kMiscInit, nullptr);
    AddCodeLine("TODO : do yourself, set another SFRs", kMiscInit, nullptr);
    AddCodeLine(b.comment, kMiscInit, b.statement);
    if (trailingEmptyLine) AddCodeLine(nullptr, kMiscInit, nullptr);
  };
  AddCodeLine(nullptr, kMiscInit, nullptr);
  emit({"3D driver ------------------", "//IE |= 0x01;", "enable interrupt #0"}, true);
  emit({"Sync. generator ------------", "//IE |= 0x02;", "enable interrupt #1"}, true);
  emit({"Internal Sync. -------------", "//IE |= 0x04;", "enable interrupt #2"}, true);
  emit({"IR decoder -----------------", "//IE |= 0x08;", "enable interrupt #3"}, true);
  // Only the Tavel04 has the constant-current/constant-voltage block.
  if (partVariant == 1) emit({"CCCV -----------------------", "//IE |= 0x10;", "enable interrupt #4"}, true);
  // The last block leaves out the trailing empty line, as nothing follows it in the function.
  emit({"Trace DMA request ----------", "//IE2 |= 0x01;", "enable interrupt #12"}, false);
}
