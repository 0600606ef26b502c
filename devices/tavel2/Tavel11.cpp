#include "devices/tavel2/Tavel11.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {
const char* const kTimerOnly[] = {"Timer"};
const char* const kClockOnly[] = {"Clock"};
const char* const kTimerCapture[] = {"Timer", "Capture"};
const char* const kClockOrMatch[] = {"Clock", "Timer1 match"};
const char* const kPolarity[] = {"Low first", "High first"};

// The five items after the input source, as on Tavel12 but without the one-shot choice.
void AddPeriodItems(CDev_Parent& dev, CGridProperty* g, const common::TimerChannel& t) {
  common::AddTimerPeriodItems(g, t.periodMs);
  AddTextProperty(g, "TDR (CDR)", Fmt("0x%04X", t.tdr), "Specifies the TDR (CDR) register value");
  dev.AddComboProperty(g, t.polarityHigh ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  common::AddTimerDutyItem(g, t.dutyPercent);
}
}  // namespace

CDev_Tavel11::CDev_Tavel11() {
  InitDefaults();
  InitVectorTable();
  SetPartVariant(0);
}

// Timer2 can only count the clock. A project written on Tavel12 may hold a capture, a PWM or
// the EC2 input; the single-option items could never undo them, and the searches would
// still act on them, so they become a clock-driven timer here.
bool CDev_Tavel11::BuildTimer2Properties(CGridProperty* g) {
  common::TimerChannel& t = timers[2];
  t.sixteenBit = true;
  t.function = 0;
  t.extInput = false;
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, 0, kTimerOnly, "Function", "Timer only");
  AddComboProperty(g, 0, kClockOnly, "input source", "Clock only");
  AddPeriodItems(*this, g, t);
  return true;
}

// Timer3 keeps Timer and Capture; a stored PWM from a Tavel12 project becomes a timer.
bool CDev_Tavel11::BuildTimer3Properties(CGridProperty* g) {
  common::TimerChannel& t = timers[3];
  t.sixteenBit = true;
  if (t.function < 0 || t.function > 1) t.function = 0;
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, t.function, kTimerCapture, "Function", "One of: Timer, Capture");
  AddComboProperty(g, t.extInput ? 1 : 0, kClockOrMatch, "input source", "One of: clock or Timer1 match");
  AddPeriodItems(*this, g, t);
  return true;
}

void CDev_Tavel11::EmitTimer2Init() {
  const common::TimerChannel& t = timers[2];
  if (!t.use) return;
  const FuncHeader h("void Timer2_init()");
  OpenInitFunction(h, "initialize Timer2");
  const int c = (t.clockSelect & 0x07) * 32;
  AddCodeLine(t.extInput ? std::string("16bit timer, use external input EC2")
                         : Fmt("16bit timer, period = %lfmS", t.periodMs),
              h, nullptr);
  AddCodeLine("timer setting High", h, "T2CRH = 0x00;");
  AddCodeLine("timer setting Low", h, Fmt("T2CRL = 0x%02X;", c));
  EmitSixteenBitTail(2);
}

void CDev_Tavel11::EmitTimer3Init() {
  const common::TimerChannel& t = timers[3];
  if (!t.use) return;
  const FuncHeader h("void Timer3_init()");
  OpenInitFunction(h, "initialize Timer3");
  const int c = t.extInput ? 0xE0 : (t.clockSelect & 0x07) * 32;
  const char* match = t.extInput ? " use Timer1 match" : "";
  if (t.function == 0) {
    AddCodeLine(Fmt("16bit timer, period = %lfmS%s", t.periodMs, match), h, nullptr);
    AddCodeLine("timer setting High", h, "T3CRH = 0x00;");
    AddCodeLine("timer setting Low", h, Fmt("T3CRL = 0x%02X;", c));
  } else if (t.function == 1) {
    AddCodeLine(Fmt("16bit capture, period = %lfmS%s", t.periodMs, match), h, nullptr);
    AddCodeLine("capture setting High", h, "T3CRH = 0x10;");
    AddCodeLine("capture setting Low", h, Fmt("T3CRL = 0x%02X;", c));
    if (!(extInts[13].use && extInts[13].interrupt))
      AddWarning("Capture3 : You have to enable Ext.interrupt 13", false);
  }
  EmitSixteenBitTail(3);
}
