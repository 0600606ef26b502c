/*
 * Carries four timers from saved "TMR" lines and grid edits through the period searches to the
 * generated init functions. The searches overwrite the requested period with the one the hardware
 * can reach and leave the register values in the same settings, which the display and the emitters
 * then read; both therefore belong after FitQuadTimers. Timers 0 and 2 may borrow the registers of
 * Timers 1 and 3 for 16-bit counting, which switches the borrowed timer off. The external
 * interrupt and LCD frame functions at the end work apart from the timers, except that a capture
 * checks its external interrupt entry.
 */
#include "devices/blocks/timer/TimerQuadBlocks.h"

#include <cmath>
#include <string>

#include "devices/blocks/timer/CarrierTimer1.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/extint/ExtIntTable.h"
#include "devices/blocks/lcd/LcdFrame.h"
#include "devices/blocks/timer/TimerValueItems.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

namespace {

const char* const kTimerCapture[] = {"Timer", "Capture", ""};
// The second choice stands for function 2, not 1, so the combo's index is not the stored function
// number here.
const char* const kTimerPwm[] = {"Timer", "PWM", ""};
const char* const kTimerOnly[] = {"Timer", ""};
const char* const kBitCount[] = {"8bit", "16bit", ""};
const char* const kInput0[] = {"Clock", "External", ""};
const char* const kInput2[] = {"Clock", "External", "Timer1 match", ""};
const char* const kPolarity[] = {"Low first", "High first", ""};

const int kLcdClockDivider[] = {256, 128, 64, 32};
const int kDutyDivider[] = {8, 6, 5, 4, 3, 3, 3, 2, 2};

// Only the sixth character is looked at. "Timer2" gives 2, while "Timer4" and the outer group
// "Timer/Capture/PWM" give -1, which keeps their items out of the four-element array.
int TimerNumber(const std::string& name) {
  // "Timer%d": the sixth character is the number.
  if (name.size() < 6) return -1;
  int n = name[5] - '0';
  return (n >= 0 && n <= 3) ? n : -1;
}

// The highest value the count register takes; the period lasts one count more, so 255 means 256
// counts.
int CountLimit(const QuadTimerSettings& t) { return t.bits16 ? 65535 : 255; }

// The timer-mode search of one timer: clamps the request, searches, writes back.
void FitQuadTimerPeriod(QuadTimerSettings& t, double fx, std::span<const int> prescalers, int limit, double lower,
                        double upper, int codeOffset, bool prescalerFirst) {
  // The request is brought within the reach of the table first. At 8 MHz an 8-bit Timer0 reaches
  // from 2 * 4 / fx = 1 us to 256 * 2048 / fx = 65.536 ms.
  double period = t.periodMs / 1000;
  if (period < lower) period = lower;
  if (period > upper) period = upper;
  TimerPeriodFit fit = FitTimerPeriod(period, fx, prescalers.data(), static_cast<int>(prescalers.size()), limit);
  // Without a match the earlier code, count and period all stay, so the three still belong
  // together.
  if (fit.index < 0) return;
  // The offset turns a table position into the register's clock code: Timer2's first prescaler, 4,
  // sits at position 0 but is code 1.
  t.prescalerCode = fit.index + codeOffset;
  // The register holds one less than the counts in a period: 249 on prescaler 32 at 8 MHz is 250 *
  // 32 / fx = 1 ms.
  t.count = fit.count;
  t.periodMs = prescalerFirst ? static_cast<double>(prescalers[fit.index]) / fx * (fit.count + 1) * 1000
                             : static_cast<double>(fit.count + 1) * prescalers[fit.index] / fx * 1000;
}

// Reach of a table: 4 counts of its first prescaler .. (limit + 1) counts of its last.
double Lowest(std::span<const int> prescalers, double fx) { return static_cast<double>(prescalers.front()) * 4 / fx; }
double Highest(std::span<const int> prescalers, int limit, double fx) {
  return (static_cast<double>(limit) + 1) * prescalers.back() / fx;
}

// The external input counts the typed TDR; no search re-derives the period.
void CountExternal(QuadTimerSettings& t) {
  t.prescalerCode = 7;
  // The typed value goes to the register as it is, without the one-less rule of the clocked
  // searches.
  t.count = t.tdr;
  t.periodMs = AsSaved(t.periodMs);
}

}  // namespace

// ---- Records ---------------------------------------------------------------------------------

namespace {

// "TMR%d ..." lines for timers[0 .. size - 1].
void ReadTimerLines(const CDataReader* in, std::span<QuadTimerSettings> timers) {
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    // Starting from -1 makes a line without a readable channel number fail the range check below.
    int n = -1;
    QuadTimerSettings v;
    // The line is read into a scratch record, and the number of values found decides which of them
    // are copied. A short line from a file thus leaves the remaining settings of the timer alone.
    int got = ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
                         {n, v.use, v.interrupt, v.bits16, v.inputSource, v.function, v.periodMs, v.tdr,
                          v.pwmHighFirst, v.pwmDuty});
    if (got < 1 || n < 0 || n >= static_cast<int>(timers.size())) {
      TellNothingUsed(rest);
      return;
    }
    QuadTimerSettings& t = timers[n];
    // Only the values the line holds change the timer.
    if (got >= 2) t.use = v.use;
    if (got >= 3) t.interrupt = v.interrupt;
    if (got >= 4) t.bits16 = n == 4 ? true : v.bits16;
    // Only Timer2 has a third source, the Timer1 matches; a stored 2 on another timer falls back
    // to 0, the clock.
    if (got >= 5) t.inputSource = ClampIndex(v.inputSource, n == 2 ? 3 : 2, 0);
    if (got >= 6) {
      // Timer1 offers Timer and PWM only, Timer3 Timer only, Timer4 all three.
      bool known = n == 1   ? (v.function == 0 || v.function == 2)
                   : n == 3 ? v.function == 0
                   : n == 4 ? (v.function >= 0 && v.function <= 2)
                            : (v.function == 0 || v.function == 1);
      // A function the timer lacks becomes Timer, so a capture stored for Timer1 does not reach
      // its search or emitter.
      t.function = known ? v.function : 0;
    }
    if (got >= 7) t.periodMs = StoredPeriodMs(v.periodMs);
    if (got >= 8) t.tdr = v.tdr & 0xFFFF;
    if (got >= 9) t.pwmHighFirst = v.pwmHighFirst;
    if (got >= 10) t.pwmDuty = ClampReal(v.pwmDuty, 0.0, 100.0);
  });
}

}  // namespace

// The bit width, the TDR and the duties B and C keep the channel's defaults. A counted external
// input still carries its TDR, because the search has copied it into the count.
TimerChannel QuadTimerChannel(const QuadTimerSettings& t) {
  TimerChannel c;
  c.use = t.use;
  c.interrupt = t.interrupt;
  c.extInput = t.inputSource != 0;
  c.function = t.function;
  c.periodMs = t.periodMs;
  c.polarityHigh = t.pwmHighFirst;
  c.dutyPercent = t.pwmDuty;
  c.clockSelect = t.prescalerCode;
  c.count = t.count;
  c.dutyCount = t.dutyCount;
  return c;
}

// Tables and arrays are static, so the returned reference and the spans in it stay valid for the
// whole run. The order of the entries is the clock code, so inserting or sorting them would change
// the generated registers.
const QuadTimerTables& QuadTimerPrescalers(bool prescalerFirst) {
  static const int kTimer0[] = {2, 4, 8, 32, 128, 512, 2048};
  static const int kTimer1[] = {1, 2, 4, 8, 64, 256, 512, 1024};
  static const int kTimer2[] = {4, 16, 64, 256, 1024, 4096};
  static const int kTimer3[] = {1, 2, 32, 128, 256, 512, 1024, 2048};
  static const QuadTimerTables kTables[] = {{kTimer0, kTimer1, kTimer2, kTimer3, false},
                                            {kTimer0, kTimer1, kTimer2, kTimer3, true}};
  return kTables[prescalerFirst ? 1 : 0];
}

bool ReadQuadTimers(const CDataReader* in, QuadTimers timers) {
  if (!in) return false;
  ReadTimerLines(in, timers);
  return true;
}

bool ReadQuadTimersAndTimer4(const CDataReader* in, std::span<QuadTimerSettings, 5> timers) {
  if (!in) return false;
  ReadTimerLines(in, timers);
  return true;
}

namespace {

void WriteTimerLines(CDataWriter* out, std::span<const QuadTimerSettings> timers) {
  // The position in the array is written as the channel number, which the reader uses to find the
  // timer again.
  for (size_t n = 0; n < timers.size(); ++n) {
    const QuadTimerSettings& t = timers[n];
    out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf\n", static_cast<int>(n), t.use, t.interrupt, t.bits16,
                t.inputSource, t.function, t.periodMs, t.tdr, t.pwmHighFirst, t.pwmDuty);
  }
}

}  // namespace

bool WriteQuadTimers(CDataWriter* out, ConstQuadTimers timers) {
  if (!out) return false;
  WriteTimerLines(out, timers);
  return true;
}

bool WriteQuadTimersAndTimer4(CDataWriter* out, std::span<const QuadTimerSettings, 5> timers) {
  if (!out) return false;
  WriteTimerLines(out, timers);
  return true;
}

// ---- Property group --------------------------------------------------------------------------

CGridProperty* AddQuadTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, ConstQuadTimers timers) {
  if (!grid) return nullptr;
  CGridProperty* g = grid->AddProperty(CGridProperty::MakeGroup("Timer/Capture/PWM"));
  for (int n = 0; n < 4; ++n) {
    const QuadTimerSettings& t = timers[n];
    CGridProperty* s = g->AddSubItem(CGridProperty::MakeGroup(Fmt("Timer%d", n)));
    dev.AddUseProperty(s, t.use);
    dev.AddEnableProperty("Interrupt", s, t.interrupt);
    std::string period = Fmt("%.6lf", t.periodMs);
    // A zero period shows 1 Hz, which avoids the division by zero before the first search.
    std::string freq = Fmt("%.6lf", t.periodMs == 0 ? 1.0 : 1000 / t.periodMs);
    const char* periodHelp = "Specifies the timer or PWM period";
    const char* freqHelp = "Specifies the timer or PWM frequency";
    std::string tdr = t.bits16 ? Fmt("0x%04X", t.tdr) : Fmt("0x%02X", t.tdr);
    const char* tdrHelp = "Specifies the TDR (CDR) register value";
    // ShowQuadTimers finds these items by position, counted from 1: use, interrupt, function, bit
    // count, input source, period 6, frequency 7, TDR 8. An item added or moved here shifts the
    // numbers used there.
    if (n == 0 || n == 2) {
      dev.AddComboProperty(s, t.function, kTimerCapture, "Function", "One of: Timer or Capture");
      dev.AddComboProperty(s, t.bits16, kBitCount, "bit count", "One of:8bit or 16bit");
      if (n == 0)
        dev.AddComboProperty(s, t.inputSource, kInput0, "input source", "One of: clock or external input");
      else
        dev.AddComboProperty(s, t.inputSource, kInput2, "input source",
                             "One of: clock or external or Timer1 match input");
      AddTextProperty(s, "Period (ms)", period, periodHelp);
      AddTextProperty(s, "Frequency (Hz)", freq, freqHelp);
      AddTextProperty(s, "TDR (CDR)", tdr, tdrHelp);
    } else if (n == 1) {
      // Function 2 has to become choice 1 in this two-entry list. Timer1's positions differ from
      // those of Timers 0 and 2: period 4, frequency 5, polarity 6, duty 7, one-shot 8.
      dev.AddComboProperty(s, t.function != 0, kTimerPwm, "Function", "One of: Timer, PWM");
      AddTextProperty(s, "Period (ms)", period, periodHelp);
      AddTextProperty(s, "Frequency (Hz)", freq, freqHelp);
      dev.AddComboProperty(s, t.pwmHighFirst, kPolarity, "PWM polarity", "One of: Low or High first");
      AddTextProperty(s, "PWM duty (%)", Fmt("%.6lf", t.pwmDuty), "Specifies the PWM duty. 20 means -> 20 vs 80");
      dev.AddOneShotProperty(s, 1);
    } else {
      dev.AddComboProperty(s, 0, kTimerOnly, "Function", "Timer function only");
      AddTextProperty(s, "Period (ms)", period, periodHelp);
      AddTextProperty(s, "Frequency (Hz)", freq, freqHelp);
    }
    s->Expand(false);
  }
  return g;
}

void BuildQuadTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, ConstQuadTimers timers) {
  if (CGridProperty* g = AddQuadTimerGroup(dev, grid, timers)) g->Expand(false);
}

void StoreQuadTimerItem(CDev_Parent& dev, QuadTimers timers, const CGridProperty* prop, double typedMinimum) {
  if (!prop || !prop->GetParent()) return;
  int n = TimerNumber(prop->GetParent()->GetName());
  // The item itself doesn't tell its timer; the number comes from the name of the sub-group it
  // sits in.
  if (n >= 0) StoreTimerItem(dev, timers[n], n, prop, typedMinimum);
}

// ---- Searches ----------------------------------------------------------------------------------

void FitQuadTimer0(QuadTimerSettings& t, double fx, const QuadTimerTables& tables) {
  if (t.inputSource == 1) {
    CountExternal(t);
    return;
  }
  int limit = CountLimit(t);
  FitQuadTimerPeriod(t, fx, tables.timer0, limit, Lowest(tables.timer0, fx), Highest(tables.timer0, limit, fx), 0,
                     tables.prescalerFirst);
}

void FitQuadTimer1(QuadTimerSettings& t, double fx, const QuadTimerTables& tables) {
  std::span<const int> p = tables.timer1;
  // As a plain timer Timer1 counts 8 bits, whatever its stored width says.
  if (t.function != 2) {
    FitQuadTimerPeriod(t, fx, p, 255, Lowest(p, fx), Highest(p, 255, fx), 0, tables.prescalerFirst);
    // The flag lasts for one search. Left set, it would send the duty through the rounding again
    // when the function later changes to PWM.
    t.dutyTyped = false;
    return;
  }
  double period = t.periodMs / 1000;
  // The PWM period is made of two parts, so its range, 8 to 512 counts, is twice that of an 8-bit
  // timer.
  const double lower = static_cast<double>(p.front()) * 8 / fx;
  const double upper = static_cast<double>(p.back()) * 512 / fx;
  if (period < lower) period = lower;
  if (period > upper) period = upper;
  PwmTwoPartFit fit = FitPwmTwoPart(period, t.pwmDuty / 100, t.dutyTyped, fx, p.data(), static_cast<int>(p.size()));
  t.dutyTyped = false;
  if (fit.index < 0) return;
  t.prescalerCode = fit.index;
  // Each part lasts one count more than its register, hence the 2. With span 198 and first 49 the
  // period is 200 counts; the first part lasts 50, a duty of 25 %, and the second register gets
  // 149 for 150 counts.
  t.periodMs = static_cast<double>(fit.span + 2) * p[fit.index] / fx * 1000;
  t.count = fit.span - fit.first;
  t.pwmFirstCount = fit.first;
  t.pwmDuty = static_cast<double>(fit.first + 1) / (fit.span + 2) * 100;
}

void FitQuadTimer2(QuadTimerSettings& t, const QuadTimerSettings& timer1, double fx, const QuadTimerTables& tables) {
  int limit = CountLimit(t);
  switch (t.inputSource) {
    case 0:
      // The offset of 1 leaves code 0 free for the Timer1 matches.
      FitQuadTimerPeriod(t, fx, tables.timer2, limit, Lowest(tables.timer2, fx), Highest(tables.timer2, limit, fx), 1,
                         tables.prescalerFirst);
      break;
    case 1:
      CountExternal(t);
      break;
    case 2: {
      t.prescalerCode = 0;
      // One step is Timer1's achieved period in seconds, so this has to run after Timer1's search;
      // the requested period would give a count that doesn't fit the real matches.
      double e = timer1.periodMs / 1000;
      double period = t.periodMs / 1000;
      if (period < 4 * e) period = 4 * e;
      if (period > (static_cast<double>(limit) + 1) * e) period = (static_cast<double>(limit) + 1) * e;
      double best = period;
      int chosen = -1;
      for (int k = 3; k <= limit; ++k) {
        double err = std::fabs(period - e * (k + 1));
        // On equal errors the later, larger count wins: a request midway between 5 and 6 matches
        // takes 6, which is count 5.
        if (err <= best) {
          best = err;
          chosen = k;
        }
      }
      if (chosen >= 0) {
        t.count = chosen;
        t.periodMs = e * (chosen + 1) * 1000;
      }
      break;
    }
    default:
      break;
  }
}

void FitQuadTimer3(QuadTimerSettings& t, double fx, const QuadTimerTables& tables) {
  FitQuadTimerPeriod(t, fx, tables.timer3, 255, Lowest(tables.timer3, fx), Highest(tables.timer3, 255, fx), 0,
                     tables.prescalerFirst);
}

void FitQuadTimers(QuadTimers timers, double fx, const QuadTimerTables& tables, double shownMinimum) {
  // The ascending order matters twice: Timer2 may count Timer1's matches and needs its new period,
  // and a pairing is judged by the lower neighbour.
  for (int n = 0; n < 4; ++n) {
    QuadTimerSettings& t = timers[n];
    // Below the stand-in a period kept for a counted input would not survive the file's six
    // decimals (and a typed 5e-324 would show an infinite frequency); every search's lower
    // bound lies above it.
    if (!(t.periodMs >= shownMinimum)) t.periodMs = shownMinimum;
    switch (n) {
      case 0: FitQuadTimer0(t, fx, tables); break;
      case 1: FitQuadTimer1(t, fx, tables); break;
      case 2: FitQuadTimer2(t, timers[1], fx, tables); break;
      default: FitQuadTimer3(t, fx, tables); break;
    }
    // A timer paired with its 16-bit partner cannot run on its own.
    if ((n == 1 || n == 3) && timers[n - 1].use && timers[n - 1].bits16) t.use = false;
  }
}

void ShowQuadTimers(CGridProperty* group, ConstQuadTimers timers) {
  if (!group) return;
  for (int s = 0; s < group->GetSubItemsCount(); ++s) {
    CGridProperty* sub = group->GetSubItem(s);
    int n = TimerNumber(sub->GetName());
    // Sub-groups a part adds to this group, such as a fifth timer's, are passed over and left to
    // the part.
    if (n < 0) continue;
    const QuadTimerSettings& t = timers[n];
    // Relies on the positive period FitQuadTimers leaves behind.
    double f = 1000 / t.periodMs;
    // Item numbers count from 1 in the order AddQuadTimerGroup adds them, the grid's from 0.
    auto item = [&](int no) { return sub->GetSubItem(no - 1); };
    auto text = [&](int no, const std::string& v) {
      if (CGridProperty* p = item(no)) p->SetValue(v);
    };
    auto show = [&](int no, bool on) {
      if (CGridProperty* p = item(no)) p->Show(on);
    };
    if (n == 1 || n == 3) {
      bool paired = timers[n - 1].use && timers[n - 1].bits16;
      if (paired) ShowOption(item(1), 0);
      // The items are set in both cases, so they become editable again once the neighbour returns
      // to 8 bits or is no longer used.
      for (int k = 0; k < sub->GetSubItemsCount(); ++k) sub->GetSubItem(k)->Enable(!paired);
    }
    // In 8-bit mode only the low byte is shown; the stored value keeps its upper byte for a return
    // to 16 bits.
    std::string tdr = t.bits16 ? Fmt("0x%04X", t.tdr & 0xFFFF) : Fmt("0x%02X", t.tdr & 0xFF);
    switch (n) {
      case 0:
      case 2: {
        // Timer2 counting Timer1 matches still has a known period, so only the external pin swaps
        // period and frequency for the TDR.
        bool clocked = n == 0 ? t.inputSource == 0 : t.inputSource != 1;
        show(6, clocked);
        show(7, clocked);
        show(8, !clocked);
        text(6, Fmt("%.6lf", t.periodMs));
        text(7, Fmt("%.6lf", f));
        text(8, tdr);
        break;
      }
      case 1:
        show(6, t.function == 2);
        show(7, t.function == 2);
        show(8, t.function == 2);
        text(4, Fmt("%.6lf", t.periodMs));
        text(5, Fmt("%.6lf", f));
        text(7, Fmt("%.6lf", t.pwmDuty));
        break;
      default:
        // Timer3 has a single function, so its combo stays greyed. This has to follow the loop
        // above, which enables every item of an unpaired timer.
        if (CGridProperty* p = item(3)) p->Enable(false);
        text(4, Fmt("%.6lf", t.periodMs));
        text(5, Fmt("%.6lf", f));
        break;
    }
  }
}

// ---- Code generation ------------------------------------------------------------------------------

namespace {

// Timer0 and Timer2 share their shape: `pair` is the timer whose registers hold the high byte.
struct WideTimer {
  int n;
  const char* input;     // external input pin
  const char* highReg;   // high byte of the 16-bit count
  int pair;
  int extInt;            // external interrupt a capture needs
  // This timer's bit in IE2.
  int enableBit;
};

void EmitWideTimer(CDev_Parent& dev, const QuadTimerSettings& t, const ExtIntBlock& ext, const WideTimer& w,
                   int vector) {
  if (!t.use) return;
  const std::string name = Fmt("Timer%d", w.n);
  const std::string header = Fmt("void Timer%d_init()", w.n);  // FuncHeader keeps a view of it
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize %s", name.c_str()));
  if (t.inputSource == 1) dev.RequirePinFunction(w.input, name);
  // Timer0's clock field takes the external input as code 7; Timer2's search writes it itself.
  int code = w.n == 0 && t.inputSource == 1 ? 7 : t.prescalerCode;
  // The clock code sits from bit 2 upwards, beside the fixed bits 0x82. Code 3 gives 0x8E, code 7
  // gives 0x9E, and a capture adds 0x20 to make 0xBE.
  int cr = (code * 4) | 0x82;
  int b = t.bits16 ? 16 : 8;
  if (t.function == 0) {
    AddCodeLine(t.inputSource == 1 ? Fmt("%dbit timer, use external input %s", b, w.input)
                                   : Fmt("%dbit timer, period = %lfmS", b, t.periodMs),
                h, nullptr);
    AddCodeLine("timer setting", h, Fmt("T%dCR = 0x%02X;", w.n, cr));
  } else if (t.function == 1) {
    AddCodeLine(t.inputSource == 1 ? Fmt("%dbit capture, use external input %s", b, w.input)
                                   : Fmt("%dbit capture, period = %lfmS", b, t.periodMs),
                h, nullptr);
    AddCodeLine("capture setting", h, Fmt("T%dCR = 0x%02X;", w.n, cr | 0x20));
    // The entry has to be both used and interrupt-enabled; otherwise the user is warned, but the
    // code is generated all the same.
    if (!(ext.extInt[w.extInt].use && ext.extInt[w.extInt].interrupt))
      AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", w.n, w.extInt), false);
  }
  if (t.bits16) {
    // The partner's control register is rewritten for the pairing, which is why that timer can't
    // run on its own. A count of 0x1234 puts 0x12 in the high register and 0x34 in this timer's
    // own.
    AddCodeLine("16bit", h, Fmt("T%dCR = 0x40;", w.pair));
    AddCodeLine("period count High", h, Fmt("%s = 0x%02X;", w.highReg, (t.count >> 8) & 0xFF));
    AddCodeLine("period count Low", h, Fmt("T%dDR = 0x%02X;", w.n, t.count & 0xFF));
  } else {
    AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", w.n, t.count & 0xFF));
  }
  // Or-ed in after the count is loaded, so the control value written above stays in place.
  AddCodeLine("clear counter", h, Fmt("T%dCR |= 0x01;", w.n));
  if (t.interrupt) {
    // IE2 is shared by the four timers, so each init function adds its own bit and leaves the
    // others.
    AddCodeLine(Fmt("Enable %s interrupt", name.c_str()), h, Fmt("IE2 |= 0x%02X;", w.enableBit));
    dev.EmitInterruptRoutine(vector);
  }
}

void EmitQuadTimer1(CDev_Parent& dev, const QuadTimerSettings& t, int vector) {
  TimerChannel c = QuadTimerChannel(t);
  c.extInput = false;
  // The two-part search leaves the first part in pwmFirstCount, while the shared emitter reads
  // dutyCount, so the value copied by QuadTimerChannel is replaced.
  c.dutyCount = t.pwmFirstCount;
  EmitCarrierTimer1(dev, c, dev.pwmMode[1] != 0, {.pwmBit = 0x20, .irq = {"IE2", 0x04, vector}, .clockMask = ~0});
}

void EmitQuadTimer3(CDev_Parent& dev, const QuadTimerSettings& t, int vector) {
  if (!t.use) return;
  const FuncHeader h("void Timer3_init()");
  OpenInitFunction(h, "initialize Timer3");
  AddCodeLine(Fmt("8bit timer, period = %lfmS", t.periodMs), h, nullptr);
  AddCodeLine("period count", h, Fmt("T3DR = 0x%02X;", t.count & 0xFF));
  // Same layout as the wide timers: clock code 2 gives 0x08 | 0x82 = 0x8A.
  AddCodeLine("timer setting", h, Fmt("T3CR = 0x%02X;", (t.prescalerCode * 4) | 0x82));
  AddCodeLine("clear counter", h, "T3CR |= 0x01;");
  if (t.interrupt) {
    AddCodeLine("Enable Timer3 interrupt", h, "IE2 |= 0x10;");
    dev.EmitInterruptRoutine(vector);
  }
}

}  // namespace

void EmitQuadTimers(CDev_Parent& dev, ConstQuadTimers timers, const ExtIntBlock& ext, int timer0Vector) {
  // The high byte of a 16-bit count goes to T1DRH for Timer0 but to T3DR for Timer2. The last
  // three values are the partner, the external interrupt of a capture and the IE2 bit.
  EmitWideTimer(dev, timers[0], ext, {0, "EC0", "T1DRH", 1, 10, 0x02}, timer0Vector);
  EmitQuadTimer1(dev, timers[1], timer0Vector + 1);
  EmitWideTimer(dev, timers[2], ext, {2, "EC2", "T3DR", 3, 12, 0x08}, timer0Vector + 2);
  EmitQuadTimer3(dev, timers[3], timer0Vector + 3);
}

void EmitExtIntsFrom10(CDev_Parent& dev, const ExtIntBlock& ext, std::span<const int> vectors) {
  const int count = static_cast<int>(vectors.size());
  // The check starts at entry 0, so with two vectors a used entry from 0 to 12 is enough to write
  // the function, even when 10 and 12 themselves are unused.
  if (count == 0 || !ext.AnyUsed(0, 10 + 2 * (count - 1))) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  for (int i = 0; i < count; ++i) {
    std::string name = Fmt("EINT%d", 10 + 2 * i);
    if (ext.extInt[10 + 2 * i].use && dev.FindPinBySelectedFunction(name) == -1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
  }
  // Two bits a line, the first in bits 1..0; the comment names them from the highest.
  int eipol = 0;
  std::string lines;
  for (int i = count - 1; i >= 0; --i) {
    eipol += (ext.extInt[10 + 2 * i].detection + 1) << (2 * i);
    lines += Fmt(i == count - 1 ? "%d" : ", %d", 10 + 2 * i);
  }
  AddCodeLine(Fmt("edge : external INT.%s", lines.c_str()), h, Fmt("EIPOL = 0x%02X;", eipol & 0xFF));
  for (int i = 0; i < count; ++i) {
    const ExtIntBlock::Entry& e = ext.extInt[10 + 2 * i];
    if (e.use && e.interrupt) {
      AddCodeLine(Fmt("Enable Ext.INT.%d", 10 + 2 * i), h, Fmt("IE |= 0x%02X;", 2 << i));
      dev.EmitInterruptRoutine(vectors[i]);
    }
  }
}

void EmitExtInt10And12(CDev_Parent& dev, const ExtIntBlock& ext, int vector10, int vector12) {
  const int vectors[] = {vector10, vector12};
  EmitExtIntsFrom10(dev, ext, vectors);
}

double LcdFrameHz(double fx, int wtClockSource, int lcdClock, int dutyBias) {
  // Any source other than 0, 1 or 2 takes fx / 64. With source 0, LCD clock 2 and duty 0 the
  // result is 32768 / 64 / 8 = 64 Hz.
  double wtIn = wtClockSource == 0 ? 32768.0 : wtClockSource == 1 ? fx / 256 : wtClockSource == 2 ? fx / 128 : fx / 64;
  int clockIndex = ClampIndex(lcdClock, 4, 0);
  int dutyIndex = ClampIndex(dutyBias, 9, 0);
  return wtIn / kLcdClockDivider[clockIndex] / kDutyDivider[dutyIndex];
}

}  // namespace common
