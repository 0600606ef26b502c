/*
 * Takes the three timers of a Jorval part from project records through the property grid to the
 * init functions of the generated C source. Reading, clamping, editing and fitting all work on one
 * shared ThreeTimers array, and the display and code steps only read it. The fit turns wanted
 * times into register counts and writes back the times those counts really give, so it has to come
 * after clamping and edits and before display or code. ThreeTimerVariant selects the inputs,
 * outputs, item layout and search order wherever parts differ.
 */
#include "devices/hastel_jorval/JorvalTimers.h"

#include "devices/blocks/timer/EightBitTimer0.h"
#include "devices/kit/FuncLines.h"
#include "devices/blocks/timer/TimerValueItems.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace jorval {

namespace {

// An entry's position is the value kept in the timer's function field, so the tests against 2 and
// 3 below depend on this order. Only Timer1 is offered the fourth entry.
const char* const kFunction3[] = {"Timer", "Capture", "PWM"};
const char* const kFunction4[] = {"Timer", "Capture", "PWM", "Complementary PWM"};
// Positions in the input lists are the inputSource values. The same number can mean different
// inputs: for Timer2, 1 is EC2 where that pin can be counted, but the Timer1 match where it
// cannot.
const char* const kInput0[] = {"Clock", "External"};
const char* const kInput1[] = {"Clock", "External", "HFO(32MHz)"};
const char* const kInput2Pin[] = {"Clock", "External", "Timer1 match"};
const char* const kInput2[] = {"Clock", "Timer1 match"};
const char* const kPolarity[] = {"Low first", "High first"};
const char* const kPeriodHelp = "Specifies the timer or PWM period";
const char* const kFreqHelp = "Specifies the timer or PWM frequency";
const char* const kTdrHelp = "Specifies the TDR (CDR) register value";
const char* const kDutyHelp = "Specifies the PWM duty. 20 means -> 20 vs 80";

// The index into this table goes into bits 7..5 of the low control register, so reordering the
// entries changes the generated code. Six entries use codes 0 to 5.
const int kTimer1Prescalers[] = {2048, 64, 8, 4, 2, 1};
// The 32 MHz oscillator as one prescaler of 1 at 32 MHz: with the quotient first each candidate
// is n x 3.125e-8 s, as the part's table states it.
const int kHfoPrescaler[] = {1};
constexpr double kHfoHz = 32000000.0;
constexpr double kHfoTick = 0.00000003125;
// Codes 6 and 7 follow the six divider codes. Shifted left by 5 they are the 0xC0 and 0xE0 that
// the emitters write.
constexpr int kHfoCode = 6;
constexpr int kExternalCode = 7;

// The stand-ins for a period of 0 or below, as the single-precision constants stored projects carry.
const double kEditPeriodFloor = static_cast<double>(1e-8f);
// In milliseconds, like the floor above. Going through single precision gives about
// 0.00009999999747, not exactly 0.0001.
const double kRefreshPeriodFloor = static_cast<double>(1e-4f);

using common::Line;
using common::Comment;
using common::Empty;

// The items every timer starts with: use, interrupt, function, input, period, frequency, TDR.
void AddCommonItems(CDev_Parent& dev, CGridProperty* g, const tmrStruct& t, std::span<const char* const> functions,
                    int input, std::span<const char* const> inputs, const char* inputHelp, const std::string& tdr) {
  // ShowTimer addresses these items by position: 0 use, 1 interrupt, 2 function, 3 input, 4
  // period, 5 frequency, 6 TDR. An item inserted here shifts all later positions, and a renamed
  // one no longer matches the names compared when edits are stored.
  dev.AddUseProperty(g, t.use);
  dev.AddEnableProperty("Interrupt", g, t.interrupt);
  dev.AddComboProperty(g, t.function, functions, "Function", "One of: Timer, Capture, PWM");
  dev.AddComboProperty(g, input, inputs, "input source", inputHelp);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), kPeriodHelp);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), kFreqHelp);
  AddTextProperty(g, "TDR (CDR)", tdr, kTdrHelp);
}

// Replaces the requested period, duty and match times with the ones the registers can reach, so a
// second fit starts from the results of the first.
void FitTimer1(tmrStruct& t, double fx, const ThreeTimerVariant& v) {
  // Pulses on the pin have no known rate, so the count comes straight from the TDR value and the
  // period is kept only as a stored number.
  if (t.function < 2 && t.inputSource == 1) {
    t.prescalerIndex = kExternalCode;
    t.periodCount = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  // A PWM still set to the external pin would also leave here with its earlier counts. For Timer1,
  // clamping and the edit handler have already moved such a PWM to the clock.
  if (t.inputSource != 0 && t.inputSource != 2) return;
  const bool hfo = t.inputSource == 2;
  const common::ClockFit r =
      hfo ? common::FitClock(kHfoHz, t.periodMs, kHfoPrescaler, false, 4, 65536, v.hfoOrder)
          : common::FitClock(fx, t.periodMs, kTimer1Prescalers, false, 4, 65536, v.order);
  // The oscillator's table has a single entry, so its index would be 0 and would read as the 2048
  // divider; it needs its own code. That code lies beyond the divider table, which is why the tick
  // further down tests for the oscillator before indexing.
  t.prescalerIndex = hfo ? kHfoCode : r.index;
  // The register value is one less than the number of counts, so the largest period of 65536
  // counts still fits 16 bits as 0xFFFF.
  t.periodCount = r.counts - 1;
  t.periodMs = r.periodMs;
  if (t.function < 2) return;
  // The duty is a share of the whole period in counts, so the one taken off above is added back,
  // and the period has to be fitted first.
  const common::DutyFit d = common::FitDuty(t.periodCount + 1, t.pwmDutyPercent);
  t.dutyCount = d.dutyCount;
  t.pwmDutyPercent = d.dutyPercent;
  if (t.function != 3) return;
  // The C and D match times count the period's own tick.
  const double tick = hfo ? kHfoTick : kTimer1Prescalers[t.prescalerIndex] / fx;
  // Each match time is converted to seconds, held within 4 to 65536 ticks, rounded to whole ticks
  // and written back. With fx at 16 MHz and a prescaler of 4 a tick is 0.25 us: 0.1 ms becomes 400
  // ticks and a count of 399, while 0.0001 ms is raised to 4 ticks, giving 0.001 ms and a count of
  // 3.
  for (int j = 0; j < 2; ++j) {
    const double m = ClampReal(t.matchMs[j] / 1000, 4 * tick, 65536 * tick);
    const int ticks = static_cast<int>(m / tick + 0.5);
    t.matchMs[j] = tick * ticks * 1000;
    t.matchCount[j] = ticks - 1;
  }
}

// Timer1 must already be fitted, because its reached period is the time base when Timer2 counts
// Timer1's matches.
void FitTimer2(tmrStruct& t, const tmrStruct& timer1, double fx, const ThreeTimerVariant& v) {
  if (v.timer2CountsHfo) {
    FitTimer1(t, fx, v);
    return;
  }
  if (t.function != 2 && t.inputSource != 0) {
    // EC2 and the Timer1 match share this code; EmitTimer2 adds the variant's match bit to tell
    // them apart.
    t.prescalerIndex = kExternalCode;
    // Counting EC2, or Timer1's matches while Timer1 counts EC1: no period to derive.
    if ((v.timer2CountsEc2 && t.inputSource == 1) || timer1.inputSource == 1) {
      t.periodCount = t.tdr;
      t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
      return;
    }
    // The period becomes a whole number of Timer1 periods. With Timer1 at 1 ms, a wanted 500 ms is
    // 500 matches, stored as 499.
    const common::MultipleFit r = common::FitMultiple(timer1.periodMs, t.periodMs, 4, 65536);
    t.periodCount = r.counts - 1;
    t.periodMs = r.periodMs;
    return;
  }
  // Reached with the clock as input and for each PWM, using the variant's own prescaler table,
  // whose index also becomes bits 7..5 of T2CRL.
  const common::ClockFit r = common::FitClock(fx, t.periodMs, v.timer2Prescalers, false, 4, 65536, v.order);
  t.prescalerIndex = r.index;
  t.periodCount = r.counts - 1;
  t.periodMs = r.periodMs;
  if (t.function != 2) return;
  const common::DutyFit d = common::FitDuty(t.periodCount + 1, t.pwmDutyPercent);
  t.dutyCount = d.dutyCount;
  t.pwmDutyPercent = d.dutyPercent;
}

// Shows the fitted values and hides the items that have no meaning in the present mode. The item
// numbers are positions in the order BuildThreeTimerGroup adds them, so both must change together.
void ShowTimer(CGridProperty* g, int n, const ThreeTimers& timer, const ThreeTimerVariant& v) {
  const tmrStruct& t = timer[n];
  const std::string period = Fmt("%.6lf", t.periodMs);
  // The division relies on FitThreeTimers having replaced periods of 0 or below.
  const std::string freq = Fmt("%.6lf", 1000 / t.periodMs);
  const std::string duty = Fmt("%.6lf", t.pwmDutyPercent);
  if (n == 0) {
    const bool pwm = t.function == 2;
    const bool clockInput = (t.inputSource & 1) == 0;
    ShowOption(SubItem(g, 3), t.inputSource & 1);
    // The input is locked for a PWM because the fit sets it back to the clock in that mode.
    EnableItem(g, 3, !pwm);
    ShowItem(g, 4, pwm || clockInput);
    ShowItem(g, 5, pwm || clockInput);
    // TDR takes the place of period and frequency: with an external input the user gives a count,
    // otherwise a time.
    ShowItem(g, 6, !pwm && !clockInput);
    ShowItem(g, 7, pwm);
    SetItemText(g, 4, period);
    SetItemText(g, 5, freq);
    SetItemText(g, 6, Fmt("0x%02X", t.tdr & 0xFF));
    SetItemText(g, 7, duty);
    return;
  }
  if (n == 1) {
    const bool pwm = t.function >= 2;
    // The clock and the 32 MHz oscillator both give a known period; only EC1 does not.
    const bool counted = t.inputSource != 1;
    ShowOption(SubItem(g, 3), t.inputSource);
    EnableItem(g, 3, true);
    ShowItem(g, 4, pwm || counted);
    ShowItem(g, 5, pwm || counted);
    ShowItem(g, 6, !pwm && !counted);
    // Without the B output's items the duty, C and D matches and one-shot item sit one higher.
    const int b = v.timer1OutputB ? 1 : 0;
    // With the B output, items 7 to 13 are polarity, polarity B, duty, C match, D match, one-shot
    // and clock edge. Without it, 7 to 11 are polarity, duty, C match, D match and one-shot, hence
    // the added b.
    ShowItem(g, 7, pwm || t.function == 0);
    if (b) ShowItem(g, 8, pwm || t.function == 0);
    ShowItem(g, 8 + b, pwm);
    ShowItem(g, 11 + b, pwm);
    if (b) ShowItem(g, 13, !pwm && !counted);
    ShowItem(g, 9 + b, t.function == 3);
    ShowItem(g, 10 + b, t.function == 3);
    SetItemText(g, 4, period);
    SetItemText(g, 5, freq);
    SetItemText(g, 6, Fmt("0x%04X", t.tdr & 0xFFFF));
    SetItemText(g, 8 + b, duty);
    SetItemText(g, 9 + b, Fmt("%.6lf", t.matchMs[0]));
    SetItemText(g, 10 + b, Fmt("%.6lf", t.matchMs[1]));
    if (v.polarityLowAtFirstBuild) ShowOption(SubItem(g, 7), t.polarityHigh ? 1 : 0);
    return;
  }
  const bool pwm = t.function == 2;
  // The period is known unless Timer2 counts EC2, or Timer1's matches while Timer1 counts EC1.
  const int input = v.timer2CountsEc2 ? t.inputSource : t.inputSource & 1;
  // The Timer1 match is input 2 where EC2 takes 1, and input 1 otherwise. Of Timer1's sources 0, 1
  // and 2 only EC1 has its low bit set, so the mask leaves clock and oscillator as known periods.
  const bool matchesOfEc1 =
      !v.timer2CountsHfo && input == (v.timer2CountsEc2 ? 2 : 1) && (timer[1].inputSource & 1) == 1;
  const bool known = !((v.timer2CountsEc2 && input == 1) || matchesOfEc1);
  ShowOption(SubItem(g, 3), input);
  // With Timer1's inputs the choice stays open for a PWM, since it may run from the oscillator as
  // well as the clock.
  EnableItem(g, 3, !pwm || v.timer2CountsHfo);
  ShowItem(g, 4, pwm || known);
  ShowItem(g, 5, pwm || known);
  ShowItem(g, 6, !pwm && !known);
  ShowItem(g, 7, pwm || t.function == 0);
  ShowItem(g, 8, pwm);
  ShowItem(g, 9, pwm);
  SetItemText(g, 4, period);
  SetItemText(g, 5, freq);
  SetItemText(g, 6, Fmt("0x%04X", t.tdr & 0xFFFF));
  SetItemText(g, 8, duty);
  if (v.polarityLowAtFirstBuild) ShowOption(SubItem(g, 7), t.polarityHigh ? 1 : 0);
}

// An index outside the span counts as switched off, so a capture with such an index gets the
// warning.
bool CaptureInterruptOn(std::span<const extIntStruct> extInt, int n) {
  return n >= 0 && n < static_cast<int>(extInt.size()) && extInt[n].use && extInt[n].interrupt;
}

// Pin numbers start at 1, so a lower result means that no pin has the function. With bracketed
// set, a name such as T1o is also looked up as (T1o).
bool AnySelected(const CDev_Parent& dev, std::initializer_list<const char*> names, bool bracketed) {
  for (const char* name : names) {
    if (dev.FindPinBySelectedFunction(name) >= 1) return true;
    if (bracketed && dev.FindPinBySelectedFunction(Fmt("(%s)", name)) >= 1) return true;
  }
  return false;
}

// Timer1, or Timer2 where it has Timer1's inputs: the clock, EC<n> or the HFO.
void EmitTimer1InputsTimer(CDev_Parent& dev, int n, const tmrStruct& t, std::span<const extIntStruct> extInt,
                   const ThreeTimerVariant& v) {
  // An unused timer gets no init function, no interrupt routine and no warning.
  if (!t.use) return;
  const std::string header = Fmt("void Timer%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  const bool ext = t.inputSource == 1;
  const bool outputB = n == 1 && v.timer1OutputB;
  int low;
  if (ext) {
    dev.RequirePinFunction(Fmt("EC%d", n), Fmt("Timer%d", n));
    low = 0xE0;
  } else if (t.inputSource == 2) {
    low = 0xC0;
  } else {
    // Divider 4 has index 3 and gives 0x60. The 0x01 added next makes 0x61, and a low-first
    // polarity then makes it 0x65.
    low = (t.prescalerIndex & 0x07) << 5;
  }
  low |= 0x01;
  const bool output = n == 1 ? AnySelected(dev, {"T1o", "PWM1o", "PWM1oB"}, v.bracketedOutputs)
                             : AnySelected(dev, {"T2o", "PWM2o"}, v.bracketedOutputs);
  // Bit 1 of the high control register is set only when some pin is assigned to one of this
  // timer's outputs.
  const int high = output ? 0x02 : 0x00;
  // The polarity bits are inverted against the settings: a set bit stands for low first. Bit 3
  // belongs to the B output and stays clear for timers without one.
  const int polar = low | (t.polarityHigh ? 0 : 0x04) | (outputB && !t.polarityBHigh ? 0x08 : 0);
  // Shared by the timer, capture and PWM branches. A count of 3999 is 0x0F9F and is written as
  // 0x0F, then 0x9F.
  auto periodLines = [&] {
    Line(h, Fmt("T%dADRH = 0x%02X;", n, (t.periodCount >> 8) & 0xFF), "period count High");
    Line(h, Fmt("T%dADRL = 0x%02X;", n, t.periodCount & 0xFF), "period count Low");
  };
  if (t.function == 0 || t.function == 1) {
    const bool capture = t.function == 1;
    const char* kind = capture ? "capture" : "timer";
    Comment(h, ext ? Fmt("16bit %s, use external input EC%d", kind, n)
                   : Fmt("16bit %s, period = %lfmS", kind, t.periodMs));
    Line(h, Fmt("T%dCRH = 0x%02X;", n, capture ? high | 0x10 : high),
         capture ? "capture setting High" : "timer setting High");
    // A capture leaves the polarity bits out, as it drives no output.
    int value = capture ? low : polar;
    // Writes the edge bit into the live value for a plain timer on EC1; in the other external
    // cases it appears only in the commented-out line emitted below.
    if (!capture && ext && outputB && (dev.sp_SFR0.values[0] & (1 << 9))) value |= 0x02;
    Line(h, Fmt("T%dCRL = 0x%02X;", n, value), capture ? "capture setting Low" : "timer setting Low");
    if (ext) Line(h, Fmt("//T%dCRL |= 0x02;", n), Fmt("select EC%d rising edge", n));
    periodLines();
    // The capture depends on an external interrupt that is set up in another group, so this only
    // warns and the code is still generated.
    if (capture && !CaptureInterruptOn(extInt, v.captureExtInt[n]))
      AddWarning(Fmt("Capture : You have to enable Ext.interrupt %d", 10 + n), false);
  } else {
    Comment(h, Fmt(t.function == 3 ? "16bit Complementary PWM, period = %lfmS ( %lfHz )"
                                   : "16bit PWM, period = %lfmS ( %lfHz )",
                   t.periodMs, 1000 / t.periodMs));
    Comment(h, Fmt("    PWM duty = %lf%%", t.pwmDutyPercent));
    Line(h, Fmt("T%dCRH = 0x%02X;", n, high | 0x20), "PWM setting High, 1 shot mode");
    // The emitted OR turns the one-shot value 0x20 into 0x30, leaving the output bit as it was.
    if (dev.pwmMode[n] != 0) Line(h, Fmt("T%dCRH |= 0x30;", n), "PWM repeat mode");
    Line(h, Fmt("T%dCRL = 0x%02X;", n, polar), "PWM setting Low");
    if (n == 1 && !v.timer1OutputB) Line(h, "//T1CRL = 0x08;", "PWM1oB output polarity start Low");
    Line(h, Fmt("T%dBDRH = 0x%02X;", n, (t.dutyCount >> 8) & 0xFF), "duty High");
    Line(h, Fmt("T%dBDRL = 0x%02X;", n, t.dutyCount & 0xFF), "duty Low");
    periodLines();
    // Register names are fixed to T1 here because clamping allows function 3 for Timer1 alone.
    if (t.function == 3) {
      Empty(h);
      Line(h, "T1CRH |= 0x40;", "Complementary PWM");
      Line(h, Fmt("T1CDRH = 0x%02X;", (t.matchCount[0] >> 8) & 0xFF), "C match High");
      Line(h, Fmt("T1CDRL = 0x%02X;", t.matchCount[0] & 0xFF), "C match Low");
      Line(h, Fmt("T1DDRH = 0x%02X;", (t.matchCount[1] >> 8) & 0xFF), "D match High");
      Line(h, Fmt("T1DDRL = 0x%02X;", t.matchCount[1] & 0xFF), "D match Low");
    }
  }
  Empty(h);
  if (t.interrupt) {
    Line(h, v.enable[n], "Enable Timer interrupt");
    dev.EmitInterruptRoutine(v.vector[n]);
  }
  // The start bit comes last, so the timer begins only once its mode, period and duty registers
  // are loaded.
  Line(h, Fmt("T%dCRH |= 0x80;", n), "enable timer");
}

// Serves the parts whose Timer2 has no oscillator input; it counts the clock, Timer1's matches or,
// where the variant has it, EC2.
void EmitTimer2(CDev_Parent& dev, const tmrStruct& t, std::span<const extIntStruct> extInt, const ThreeTimerVariant& v) {
  if (!t.use) return;
  const FuncHeader h("void Timer2_init()");
  OpenInitFunction(h, "initialize Timer");
  const bool matches = t.inputSource == (v.timer2CountsEc2 ? 2 : 1);
  const bool ec2 = v.timer2CountsEc2 && t.inputSource == 1;
  // Both counted sources select 0xE0, and the match bit added next separates them.
  int low = t.inputSource != 0 ? 0xE0 : (t.prescalerIndex & 0x07) << 5;
  if (matches) low |= v.timer2MatchBit;
  const int polar = low | (t.polarityHigh ? 0 : 0x04);
  // For EC2 the title leaves out the period, since the pulse rate is unknown.
  auto title = [&](const char* kind) {
    if (matches) return Fmt("16bit %s, period = %lfmS use Timer1 match", kind, t.periodMs);
    if (ec2) return Fmt("16bit %s, use external input EC2", kind);
    return Fmt("16bit %s, period = %lfmS", kind, t.periodMs);
  };
  switch (t.function) {
    case 0:
      Comment(h, title("timer"));
      Line(h, "T2CRH = 0x00;", "timer setting High");
      Line(h, Fmt("T2CRL = 0x%02X;", polar), "timer setting Low");
      break;
    case 1:
      Comment(h, title("capture"));
      Line(h, "T2CRH = 0x10;", "capture setting High");
      Line(h, Fmt("T2CRL = 0x%02X;", low), "capture setting Low");
      if (!CaptureInterruptOn(extInt, v.captureExtInt[2]))
        AddWarning("Capture2 : You have to enable Ext.interrupt 12", false);
      break;
    case 2:
      Comment(h, Fmt("16bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs));
      Comment(h, Fmt("    PWM duty = %lf%%", t.pwmDutyPercent));
      Line(h, "T2CRH = 0x20;", "PWM setting High, 1 shot mode");
      if (dev.pwmMode[2] != 0) Line(h, "T2CRH |= 0x30;", "PWM repeat mode");
      Line(h, Fmt("T2CRL = 0x%02X;", polar), "PWM setting Low");
      Line(h, Fmt("T2BDRH = 0x%02X;", (t.dutyCount >> 8) & 0xFF), "duty High");
      Line(h, Fmt("T2BDRL = 0x%02X;", t.dutyCount & 0xFF), "duty Low");
      break;
    default:
      break;
  }
  // The period count is written alike in all modes. It holds clock ticks, Timer1 matches or the
  // TDR value, depending on the input.
  Line(h, Fmt("T2ADRH = 0x%02X;", (t.periodCount >> 8) & 0xFF), "period count High");
  Line(h, Fmt("T2ADRL = 0x%02X;", t.periodCount & 0xFF), "period count Low");
  if (ec2) Line(h, "//T2CRL |= 0x02;", "Use EC2 rising edge");
  if (t.interrupt) {
    Line(h, v.enable[2], "Enable Timer2 interrupt");
    dev.EmitInterruptRoutine(v.vector[2]);
  }
  Line(h, "T2CRH |= 0x80;", "enable counter");
}

}  // namespace

// Fills the array from the TMR records. The keepsFlag choice must be the same as when writing,
// because the two layouts differ in field order and fields.
bool ReadThreeTimers(ThreeTimers& timer, const CDataReader* in, bool keepsFlag) {
  if (!in) return false;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // A first scan takes just the timer number, which has to be known before the fields can go to
    // the right timer. Records without a number from 0 to 2 are skipped.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 2) return;
    tmrStruct& t = timer[n];
    // This layout has recordFlag as its fourth value and no B polarity; the other has no flag and
    // ends with the B polarity.
    if (keepsFlag)
      ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf %lf %lf",
                 {n, t.use, t.interrupt, t.recordFlag, t.inputSource, t.function, t.periodMs, t.tdr, t.polarityHigh,
                  t.pwmDutyPercent, t.matchMs[0], t.matchMs[1]});
    else
      ScanRecord(rest, "%d %d %d %d %d %lf %d %d %lf %lf %lf %d",
                 {n, t.use, t.interrupt, t.inputSource, t.function, t.periodMs, t.tdr, t.polarityHigh,
                  t.pwmDutyPercent, t.matchMs[0], t.matchMs[1], t.polarityBHigh});
    t.periodMs = StoredPeriodMs(t.periodMs);
    // Marks the polarity as decided, so that the first grid build does not reset a loaded "High
    // first" to low.
    t.polarityChosen = true;
  });
  return true;
}

// The field order mirrors ReadThreeTimers. Six decimals of a millisecond keep the times to the
// nearest nanosecond.
bool WriteThreeTimers(const ThreeTimers& timer, CDataWriter* out, bool keepsFlag) {
  if (!out) return false;
  for (int n = 0; n < 3; ++n) {
    const tmrStruct& t = timer[n];
    if (keepsFlag)
      out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf %lf %lf\n", n, t.use, t.interrupt, t.recordFlag, t.inputSource,
                  t.function, t.periodMs, t.tdr, t.polarityHigh, t.pwmDutyPercent, t.matchMs[0], t.matchMs[1]);
    else
      out->Printf("TMR%d %d %d %d %d %lf %d %d %lf %lf %lf %d\n", n, t.use, t.interrupt, t.inputSource, t.function,
                  t.periodMs, t.tdr, t.polarityHigh, t.pwmDutyPercent, t.matchMs[0], t.matchMs[1], t.polarityBHigh);
  }
  return true;
}

// Brings loaded values into range before the grid uses them as list positions and the fit branches
// on them.
void MakeThreeTimersSafe(ThreeTimers& timer, const ThreeTimerVariant& v) {
  for (int n = 0; n < 3; ++n) {
    tmrStruct& t = timer[n];
    const bool pinInput = n == 1 || (n == 2 && v.timer2CountsEc2);
    // The limit is the length of the timer's input list: two entries for Timer0, three for Timer1,
    // and three or two for Timer2 depending on whether it can count EC2.
    t.inputSource = ClampIndex(t.inputSource, n == 0 ? 2 : n == 1 || v.timer2CountsEc2 ? 3 : 2, 0);
    t.function = ClampIndex(t.function, n == 1 ? 4 : 3, 0);
    // A PWM has no external input: the edits move it to the clock, and so does a file.
    if (pinInput && t.function >= 2 && t.inputSource == 1) t.inputSource = 0;
    // Masked to the register width, not limited to its maximum: 0x123 on Timer0 becomes 0x23.
    t.tdr &= n == 0 ? 0xFF : 0xFFFF;
    t.pwmDutyPercent = ClampReal(t.pwmDutyPercent, 0.0, 100.0);
  }
}

// Builds the three subgroups. The digit in the names Timer0 to Timer2 is how display and edits
// find the timer again.
void BuildThreeTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, ThreeTimers& timer, const ThreeTimerVariant& v) {
  CGridProperty* group = AddCollapsedGroup(grid, "Timer/Capture/PWM");

  tmrStruct& t0 = timer[0];
  if (v.timer0PolarityLow) t0.polarityHigh = false;
  CGridProperty* g = AddCollapsedSubGroup(group, "Timer0");
  AddCommonItems(dev, g, t0, kFunction3, t0.inputSource & 1, kInput0, "One of: clock or external input",
                 Fmt(v.tdrFormat[0], t0.tdr));
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t0.pwmDutyPercent), kDutyHelp);

  // Runs before the polarity items are added, as they show this value. Once polarityChosen is set,
  // later rebuilds keep what the user or a file selected.
  for (int n = 1; n < 3 && v.polarityLowAtFirstBuild; ++n) {
    if (!timer[n].polarityChosen) timer[n].polarityHigh = false;
    timer[n].polarityChosen = true;
  }

  const tmrStruct& t1 = timer[1];
  g = AddCollapsedSubGroup(group, "Timer1");
  AddCommonItems(dev, g, t1, kFunction4, ClampIndex(t1.inputSource, 3, 0), kInput1, "One of: clock or external input",
                 Fmt(v.tdrFormat[1], t1.tdr));
  dev.AddComboProperty(g, t1.polarityHigh ? 1 : 0, kPolarity, "Polarity", "One of: Low or High first");
  if (v.timer1OutputB)
    dev.AddComboProperty(g, t1.polarityBHigh ? 1 : 0, kPolarity, "Polarity(B)", "One of: Low or High first");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t1.pwmDutyPercent), kDutyHelp);
  for (int j = 0; j < 2; ++j)
    AddTextProperty(g, Fmt("%c match (ms)", j == 0 ? 'C' : 'D'), Fmt("%.6lf", t1.matchMs[j]), "Specifies the match time");
  dev.AddOneShotProperty(g, 1);
  // Added last, so that its absence on parts without the B output moves no other item.
  if (v.timer1OutputB) dev.AddClockEdgeProperty(g, 1);

  const tmrStruct& t2 = timer[2];
  g = AddCollapsedSubGroup(group, "Timer2");
  if (v.timer2CountsHfo)
    AddCommonItems(dev, g, t2, kFunction3, t2.inputSource, kInput1, "One of: clock or external input",
                   Fmt(v.tdrFormat[2], t2.tdr));
  else if (v.timer2CountsEc2)
    AddCommonItems(dev, g, t2, kFunction3, t2.inputSource, kInput2Pin, "One of: clock, EC2, Timer1 match",
                   Fmt(v.tdrFormat[2], t2.tdr));
  else
    AddCommonItems(dev, g, t2, kFunction3, t2.inputSource & 1, kInput2, "One of: clock or Timer1 match",
                   Fmt(v.tdrFormat[2], t2.tdr));
  dev.AddComboProperty(g, t2.polarityHigh ? 1 : 0, kPolarity, "Polarity", "One of: Low or High first");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t2.pwmDutyPercent), kDutyHelp);
  dev.AddOneShotProperty(g, 2);
}

// Applies one edited item to the settings; the counts stay as they were until the next fit.
void StoreThreeTimerEdit(CDev_Parent& dev, ThreeTimers& timer, const std::string& group, const CGridProperty* prop,
                         const ThreeTimerVariant& v) {
  if (!StartsWithNoCase(group, "Timer")) return;
  // Reads the digit at position 5, just behind "Timer", so "Timer1" gives 1. Other timer-like
  // group names leave at the check below.
  const int n = ChannelDigit(group, 5, 3);
  if (n < 0) return;
  tmrStruct& t = timer[n];
  auto is = [&](const char* s) { return IsNamed(prop, s); };
  const bool on = IsSecondChoice(prop);
  double real = 0;
  if (common::StoreTimerValueItem(t, n, prop, kEditPeriodFloor)) {
    // one of the items all timers share
  } else if (is("Function")) {
    t.function = CDev_Parent::GetComboIndex(prop);
  } else if (is("input source")) {
    t.inputSource = CDev_Parent::GetComboIndex(prop);
  } else if (is("Polarity")) {
    t.polarityHigh = on;
  } else if (is("Polarity(B)")) {
    t.polarityBHigh = on;
  } else if (is("C match (ms)") || is("D match (ms)")) {
    // Text that is not a number leaves the old time. Zero or a negative value becomes the tiny
    // floor, which the fit raises to 4 ticks for a complementary PWM.
    if (ParseLeadingDouble(prop->GetValue(), real)) t.matchMs[is("C match (ms)") ? 0 : 1] = real <= 0 ? kEditPeriodFloor : real;
  }
  // A 16-bit PWM runs from the clock or the oscillator, never from an external pin.
  const bool pinInput = n == 1 || (n == 2 && v.timer2CountsEc2);
  // Checked after the item is stored because either edit can produce the pair: with Timer1 on EC1,
  // choosing PWM moves the input back to the clock.
  if (pinInput && t.function >= 2 && t.inputSource == 1) t.inputSource = 0;
  dev.StoreOneShotProperty(prop->GetName(), n, prop);
  dev.StoreClockEdgeProperty(prop->GetName(), n, prop);
}

// Recomputes all three timers for the clock fx. The order matters, as Timer2 may take its time
// base from Timer1's fitted period.
void FitThreeTimers(ThreeTimers& timer, double fx, const ThreeTimerVariant& v) {
  for (int n = 0; n < 3; ++n) {
    tmrStruct& t = timer[n];
    // Keeps the later 1000 / periodMs from dividing by zero.
    if (t.periodMs <= 0) t.periodMs = kRefreshPeriodFloor;
    // Timer0's PWM runs from the clock, and so does Timer2's unless it has Timer1's inputs; the
    // refresh shows the input as "Clock".
    if ((n == 0 || (n == 2 && !v.timer2CountsHfo)) && t.function == 2) t.inputSource = 0;
  }
  common::FitEightBitTimer0(timer[0], timer[0].inputSource != 0, fx, v.order);
  FitTimer1(timer[1], fx, v);
  FitTimer2(timer[2], timer[1], fx, v);
}

// Passes over entries that are not groups or whose name carries no timer digit.
void ShowThreeTimerGroup(CGridProperty* g, const ThreeTimers& timer, const ThreeTimerVariant& v) {
  for (int k = 0; k < g->GetSubItemsCount(); ++k) {
    CGridProperty* sub = g->GetSubItem(k);
    const int n = sub->IsGroup() ? ChannelDigit(sub->GetName(), 5, 3) : -1;
    if (n >= 0) ShowTimer(sub, n, timer, v);
  }
}

// Generates the init functions in timer order from the fitted values, so the fit must have run for
// the present clock.
void EmitThreeTimers(CDev_Parent& dev, const ThreeTimers& timer, std::span<const extIntStruct> extInt,
                     const ThreeTimerVariant& v) {
  common::EightBitTimer0 t0 = common::Timer0Values(timer[0], timer[0].inputSource != 0);
  t0.ec0EitherForm = v.ec0EitherForm;
  t0.captureInterruptOn = CaptureInterruptOn(extInt, v.captureExtInt[0]);
  t0.enable = v.enable[0];
  t0.vector = v.vector[0];
  t0.enableLast = v.timer0EnableLast;
  common::EmitEightBitTimer0(dev, t0);
  EmitTimer1InputsTimer(dev, 1, timer[1], extInt, v);
  // The same variant flag selects the Timer1 path in FitTimer2. Both have to agree, since the code
  // for the oscillator input exists only on that path.
  if (v.timer2CountsHfo) EmitTimer1InputsTimer(dev, 2, timer[2], extInt, v);
  else EmitTimer2(dev, timer[2], extInt, v);
}

}  // namespace jorval
