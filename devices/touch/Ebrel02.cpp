/*
 * Holds the settings of a part that runs from an internal RC or an external clock, shows and edits
 * them in the property grid, and generates its start-up code. Its one timer works in two ways: on
 * the clock, Compute searches prescaler and count from the requested period and stores the period
 * reached; on the external input, the typed T0DR value is the count and the period is merely kept.
 * The clock choice feeds the searches, so Compute must run after a clock or timer edit before the
 * results are shown or turned into code.
 */
#include "devices/touch/Ebrel02.h"

#include <cmath>

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/clock/RcClockBlock.h"
#include "devices/kit/Searches.h"
#include "devices/kit/TypedPeriod.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/blocks/clock/XinClockSteps.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// All eight external interrupts share this one vector, which is the place of Ext0to7 in the
// InitVectorTable list.
constexpr int kVecExt = 2;

const char* const kClockSource[] = {"Internal RC", "External", ""};
// Shares its index, clkMode, with kIntHz. EmitClockInit also prints these texts into the generated
// comment, units included.
const char* const kIntFreq[] = {"32KHz", "1.0MHz", "2.0MHz", "4.0MHz", "8.0MHz", ""};
const double kIntHz[] = {32000.0, 1000000.0, 2000000.0, 4000000.0, 8000000.0};
const char* const kInputSource[] = {"Clock", "External", ""};
// The grid takes 0.4 to 12 MHz; the lower end as the single-precision value it has always had.
constexpr double kMinExtMHz = static_cast<double>(0.4f);
constexpr double kMaxExtMHz = 12.0;

// The index is the prescaler code that goes to the timer as it is, without an offset. The six
// entries take codes 0 to 5, and code 6 selects the external input.
const int kTimer0Prescaler[] = {1, 8, 64, 256, 1024, 2048};

// The pin that carries PWM0 is named "PWM0" on some packages and "T0oPWM0" on others; either
// selection sets both the port function and the generator's output bit.
const char* const kPwm0Names[] = {"PWM0", "T0oPWM0"};
const char* const kPwm1Names[] = {"PWM1"};

constexpr ebrel::PartForm kForm{8, "LFIRC", 3, false, false, kPwm0Names, kPwm1Names};

}  // namespace

CDev_Ebrel02::CDev_Ebrel02() : CEbrelDevice(kForm) {
  // Virtual calls made during base construction do not reach this class, so its defaults and
  // vector names are set here.
  InitDefaults();
  InitVectorTable();
}

// ---- Settings and records -----------------------------------------------------------------

void CDev_Ebrel02::InitDefaults() {
  CEbrelDevice::InitDefaults();
  clkFlag = false;
  // Index 1 is 1 MHz, the one internal frequency for which clock_init has no register to write.
  clkMode = 1;
  clkFreq = 8000000.0;
  timer0Use = timer0Interrupt = timer0External = timer0OutInvert = false;
  timer0PeriodMs = 1.0;
  t0drValue = timer0Prescaler = timer0Count = 0;
}

// The timer follows the PWM generator after the external interrupts.
void CDev_Ebrel02::ReadOwnRecords(const CDataReader* in) {
  // Without a TMR0 record the values from InitDefaults remain.
  if (auto rest = in->FindFirst("TMR0")) {
    ScanRecord(*rest, "%d %d %d %lf %d %d",
               {timer0Use, timer0Interrupt, timer0External, timer0PeriodMs, timer0OutInvert, t0drValue});
    // T0DR is an 8-bit register, so a file value of 0x1FF is kept as 0xFF.
    t0drValue &= 0xFF;
  }
}

void CDev_Ebrel02::WriteOwnRecords(CDataWriter* out, ebrel::Slot slot) {
  if (slot != ebrel::Slot::AfterExtInt) return;
  // Same field order as the scan in ReadOwnRecords. The prescaler and count are not saved, since
  // Compute sets them again.
  out->Printf("TMR0 %d %d %d %lf %d %d\n", timer0Use, timer0Interrupt, timer0External, timer0PeriodMs,
              timer0OutInvert, t0drValue);
}

bool CDev_Ebrel02::ReadClock(const CDataReader* in) {
  if (!CDev_Parent::ReadClock(in)) return false;
  // An unknown internal frequency counts as the chip's 1 MHz default (clock_init derives OSCCR
  // from the index); an external frequency outside the grid's range would reach every search.
  clkMode = ClampIndex(clkMode, 5, 1);
  // clkFreq is in Hz while the limits are in MHz, hence the factor. A file that asks for 20 MHz
  // ends at 12 MHz.
  clkFreq = ClampReal(clkFreq, kMinExtMHz * 1000000, kMaxExtMHz * 1000000);
  return true;
}

double CDev_Ebrel02::GetSystemClock() {
  // The external clock takes precedence, and clkMode is kept unused until the internal clock is
  // chosen again.
  if (clkFlag) return clkFreq;
  if (clkMode >= 0 && clkMode <= 4) return kIntHz[clkMode];
  return 1000000.0;
}

bool CDev_Ebrel02::PinHasFeature(int pin, int feature) {
  // P03 is the one pin without pull-up and open drain, debounce exists on P0 only, and a feature
  // not named here is allowed on each pin.
  const std::string name = GetPinFunctionName(NameIndex(0), pin);
  switch (feature) {
    case PIN_PULLUP:
    case PIN_OPEN_DRAIN:
      return name != "P03";
    case PIN_DEBOUNCE:
      return name.compare(0, 2, "P0") == 0;
    default:
      return true;
  }
}

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Ebrel02::BuildClockProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return false;
  AddComboProperty(g, clkFlag ? 1 : 0, kClockSource, "Clock source", "One of: Internal RC or External");
  AddComboProperty(g, ClampIndex(clkMode, 5, 0), kIntFreq, "Int. Freq. (MHz)", "One of: 32KHz ~ 8.0MHz");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", clkFreq / 1000000),
                  "Specifies the external clock frequency : 0.4 ~ 12MHz");
  return true;
}

void CDev_Ebrel02::BuildOwnGroups(CPropertyGrid* grid, ebrel::Slot slot) {
  if (slot != ebrel::Slot::AfterExtInt) return;
  BuildTimerProperties(grid);
}

// ShowOwnGroup refreshes by position: period 3, frequency 4 and T0DR 5. A new item placed before
// them shifts those numbers.
bool CDev_Ebrel02::BuildTimerProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer");
  if (!g) return false;
  CGridProperty* s = AddCollapsedSubGroup(g, "Timer0");
  AddUseProperty(s, timer0Use);
  AddEnableProperty("Interrupt", s, timer0Interrupt);
  AddComboProperty(s, timer0External, kInputSource, "input source", "One of: clock or external input");
  AddTextProperty(s, "Period (ms)", Fmt("%.6lf", timer0PeriodMs), "Specifies the timer or PWM period");
  // The frequency is derived from the stored period, 1 ms giving 1000 Hz; a period of 0 shows 1
  // instead of dividing by zero.
  AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", timer0PeriodMs == 0 ? 1.0 : 1000 / timer0PeriodMs),
                  "Specifies the timer or PWM frequency");
  AddTextProperty(s, "T0DR", Fmt("0x%02X", t0drValue), "Specifies the T0DR register value");
  AddYesNoProperty("T0out invert", s, timer0OutInvert);
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

bool CDev_Ebrel02::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  if (EqualsNoCase(group, "System clock")) {
    if (IsNamed(prop, "Clock source")) {
      clkFlag = EqualsNoCase(prop->GetValue(), "External");
    } else if (IsNamed(prop, "Int. Freq. (MHz)")) {
      clkMode = GetComboIndex(prop);
    } else if (IsNamed(prop, "Ext. Freq. (MHz)")) {
      double mhz;
      // Text that cannot be read as a number leaves the frequency as it was.
      if (ReadItemDouble(prop, mhz)) clkFreq = TypedMHzAsSaved(mhz, kMinExtMHz, kMaxExtMHz);
    }
  } else if (StartsWithNoCase(group, "Timer")) {
    StoreTimer0(prop);
  } else {
    return false;
  }
  return true;
}

void CDev_Ebrel02::StoreTimer0(const CGridProperty* prop) {
  double x;
  // The two items common to timers are handled first; a true result means the edit is done.
  if (StoreUseOrInterrupt(prop, timer0Use, timer0Interrupt)) return;
  if (IsNamed(prop, "input source")) {
    timer0External = IsSecondChoice(prop);
  } else if (IsNamed(prop, "Period (ms)")) {
    if (ReadItemDouble(prop, x)) timer0PeriodMs = common::TypedPeriodMs(x, ebrel::kTypedMinimumMs);
  } else if (IsNamed(prop, "Frequency (Hz)")) {
    // A typed frequency is stored as a period, the only one of the two that is kept, so the later
    // of two edits wins.
    if (ReadItemDouble(prop, x)) timer0PeriodMs = common::TypedFrequencyPeriodMs(x, ebrel::kTypedMinimumMs);
  } else if (IsNamed(prop, "T0DR")) {
    // Cut to the register when typed, as on reading, so a typed value survives save and reopen.
    int v;
    if (ReadHexItem(prop, v)) t0drValue = v & 0xFF;
  } else if (StartsWithNoCase(prop->GetName(), "T0out")) {
    timer0OutInvert = IsSecondChoice(prop);
  }
}

void CDev_Ebrel02::Compute() {
  // One reading of the clock serves all three searches, so they cannot disagree about it.
  const double fx = GetSystemClock();
  BestFitBit(fx);
  pwm.BestFit(fx);
  // Below the stand-in a period would not survive the file's six decimals (a typed 0 keeps
  // 1e-8, saved as 0, which a reopened project raises to the stand-in). The clock's search
  // never goes below it, so only a period kept for the external input is raised.
  if (!(timer0PeriodMs >= ebrel::kShownMinimumMs)) timer0PeriodMs = ebrel::kShownMinimumMs;
  // The negated comparison above also replaces a period that is not a number. From here on the
  // period is above zero, which ShowOwnGroup needs for its division.
  BestFitTimer0(fx);
}

bool CDev_Ebrel02::ShowOwnGroup(CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    common::ShowRcClockGroup(*this, g);
  } else if (StartsWithNoCase(name, "Timer")) {
    CGridProperty* s = SubItem(g, 0);
    // T0DR is a setting only with the external input; on the clock the search finds the count, so
    // the item follows the input source.
    ShowItem(s, 5, timer0External);
    SetItemText(s, 3, Fmt("%.6lf", timer0PeriodMs));
    SetItemText(s, 4, Fmt("%.6lf", 1000 / timer0PeriodMs));
    SetItemText(s, 5, Fmt("0x%02X", t0drValue & 0xFF));
  } else {
    return false;
  }
  return true;
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Ebrel02::BestFitTimer0(double fx) {
  if (timer0External) {
    // Code 6 lies past the end of kTimer0Prescaler, so it must not be used as an index into that
    // table.
    timer0Prescaler = 6;
    timer0Count = t0drValue;
    timer0PeriodMs = AsSaved(timer0PeriodMs);  // no search re-derives it
    return;
  }
  double period = timer0PeriodMs / 1000;
  // The range is 4 clocks to 256 counts at prescaler 2048, or 524288 clocks. At 1 MHz that is
  // 0.004 ms to 524.288 ms, and at 32 kHz up to 16.384 s.
  if (period < 4 / fx) period = 4 / fx;
  if (period > 524288 / fx) period = 524288 / fx;
  const common::TimerPeriodFit r = common::FitTimerPeriod(period, fx, kTimer0Prescaler, 6, 255);
  // Without a fit the earlier prescaler, count and period are kept.
  if (r.index < 0) return;
  timer0Prescaler = r.index;
  timer0Count = r.count;
  // The register holds one less than the counts. Index 1, prescaler 8, with a count of 124 at 1
  // MHz gives 125 * 8 / 1000000 s, or 1 ms.
  timer0PeriodMs = static_cast<double>(r.count + 1) * kTimer0Prescaler[r.index] / fx * 1000;
}

// ---- Vectors and code generation ----------------------------------------------------------

void CDev_Ebrel02::InitVectorTable() {
  // Each name's position is its vector number: Ext0to7 is 2, the PWM generator 11 and Timer0 13.
  // The unnamed places hold the later ones at their numbers.
  common::SetVectorsByName(*this, {"", "", "Ext0to7|External interrupt 0~7", "", "", "", "", "", "", "", "",
                                   "PWM|PWM Generator interrupt", "", "Timer0", "", "", "", "", "", "", "", "WDT",
                                   "BIT"});
}

void CDev_Ebrel02::EmitOwnInit(ebrel::Slot slot) {
  if (slot != ebrel::Slot::AfterExtInt) return;
  EmitTimer0Init();
}

void CDev_Ebrel02::EmitPortInit() {
  const FuncHeader h = common::OpenPortInit(*this);
  // Both ports have the same registers apart from debounce, which is written for P0 alone, so the
  // port number is put into the register names.
  for (int x = 0; x < 2; ++x) {
    const PortMasks m = PortMasksOf(*this, x);
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", x, m.direction));
    AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", x, m.pullUp));
    AddCodeLine("open drain", h, Fmt("P%XOD = 0x%02X;", x, m.openDrain));
    if (x == 0) {
      AddCodeLine("bit7~6(debounce clock)", h, "//P0DBH = 0x00;");
      AddCodeLine("P0 debounce", h, Fmt("P0DBL = 0x%02X;", m.debounce));
    }
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", x, 0));
    AddCodeLine(nullptr, h, nullptr);
  }
  AddCodeLine("Set port functions", h, nullptr);
  const char* const names[] = {"Xin", "Xout", "PWM1", "T0oPWM0", "PWM0", ""};
  // Paired by position with the names. PWM0 and T0oPWM0 share 0x02 because they are two names for
  // one function, and Xin with Xout makes 0x18.
  const int values[] = {0x10, 0x08, 0x04, 0x02, 0x02, -1};
  AddCodeLine("P0 selection", h, Fmt("P0FSR = 0x%02X;", PinFunctionMask(names, values)));
}

void CDev_Ebrel02::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction("void clock_init()", "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  if (clkFlag) {
    common::EmitXinOscillatorSteps(*this, h);
    return;
  }
  // The fallback is 1, the 1 MHz default, as in ReadClock and GetSystemClock, so a bad index does
  // not select the 32 kHz clock.
  const int idx = ClampIndex(clkMode, 5, 1);
  AddCodeLine(Fmt("internal RC clock (%s)", kIntFreq[idx]), h, nullptr);
  // With the internal clock these two pins must not be set to their oscillator functions.
  ForbidPinFunction("Xin");
  ForbidPinFunction("Xout");
  // The order of these steps matters: the low-frequency oscillator is enabled, the loop waits for
  // it to settle, SCCR switches over, and only then is the high-frequency one turned off. Turned
  // off earlier, it would stop the clock still in use.
  if (idx == 0) {
    AddCodeLine("Enable Low Freq. IRC", h, "OSCCR = 0x00;");
    AddCodeLine("Set waiting time : 16ms@1MHz", h, "BITCR = 0x09;");
    AddCodeLine("IRC stabilizing time", h, "while((BITCR & 0x80) == 0);");
    AddCodeLine("Change to Low Freq. IRC", h, "SCCR = 0x02;");
    AddCodeLine("Disable High Freq. IRC", h, "OSCCR |= 0x04;");
  } else if (idx == 1) {
    AddCodeLine("Nothing to do for the default clock", h, nullptr);
  } else {
    // Index 1 counts as 0 here, so 2 MHz with index 2 writes 0x28 and 8 MHz with index 4 writes
    // 0x38.
    AddCodeLine("Set High Freq. IRC", h, Fmt("OSCCR = 0x%02X;", ((idx - 1) * 8) | 0x20));
  }
}

void CDev_Ebrel02::EmitExINTInit() {
  if (!ext.AnyUsed(0, 7)) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  // Four interrupts fill one byte, so each takes two bits: INT4 starts at bit 8 and lands in the
  // lowest bits of EIPOL1.
  const int pol = EintPolarities(8);
  bool enable = false;
  // One interrupt that is both used and enabled is enough, as a single IE bit and a single routine
  // serve all eight.
  for (int n = 0; n < 8; ++n) enable = enable || (ext.extInt[n].use && ext.extInt[n].interrupt);
  AddCodeLine("edge : external INT.7~4", h, Fmt("EIPOL1 = 0x%02X;", (pol >> 8) & 0xFF));
  AddCodeLine("edge : external INT.3~0", h, Fmt("EIPOL0 = 0x%02X;", pol & 0xFF));
  if (enable) {
    AddCodeLine("Enable Ext.INT.0~7", h, "IE |= 0x04;");
    EmitInterruptRoutine(kVecExt);
  }
}

void CDev_Ebrel02::EmitTimer0Init() {
  if (!timer0Use) return;
  // The external text names no period, because it depends on a signal whose rate is not a setting.
  // Prescaler code and count come from the last Compute in both cases.
  ebrel::EmitTimer0(*this,
                    timer0External ? std::string("8bit timer, use external input EC0")
                                   : Fmt("8bit timer, period = %lfmS", timer0PeriodMs),
                    timer0Prescaler, timer0Count, timer0OutInvert, timer0Interrupt);
}

