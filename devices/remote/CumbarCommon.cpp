#include "devices/remote/CumbarCommon.h"

#include <cmath>

#include "devices/common/Searches.h"
#include "framework/Device.h"
#include "framework/Refresh.h"
#include "platform/Text.h"

namespace cumbar {

// ---- Records ---------------------------------------------------------------------------------

void MakeTimerSafe(TimerSettings& t, int functions, int inputs) {
  t.function = ClampIndex(t.function, functions, 0);
  // The two-input timers treat any input but 0 as the second one; keep that one value.
  if (inputs == 2) t.inputSource = t.inputSource != 0 ? 1 : 0;
  else t.inputSource = ClampIndex(t.inputSource, inputs, 0);
  t.tdr &= 0xFFFF;
  t.pwmDuty = ClampReal(t.pwmDuty, 0.0, 100.0);
}

void MakeUartSafe(UartSettings& u) {
  u.parity = ClampIndex(u.parity, 3, 0);
  u.dataBits = ClampInt(u.dataBits, 5, 9);
  u.stopBits = ClampInt(u.stopBits, 1, 2);
}

// ---- Searches --------------------------------------------------------------------------------

BitFit FitBitSystem(double fx, double periodMs) {
  static const int kDividers[] = {16, 32, 64, 128, 256, 512, 1024, 2048};
  double t = ClampReal(periodMs / 1000, 32 / fx, 524288 / fx);
  NearestFit fit;
  fit.bestError = t;
  BitFit best;
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 8; ++k)
      if (fit.Offer(std::fabs(t - static_cast<double>(kDividers[i]) * (2 << k) / fx))) {
        best.prescaler = i;
        best.countSelect = k;
      }
  best.periodMs = kDividers[best.prescaler] / fx * (2 << best.countSelect) * 1000;
  return best;
}

BitFit FitBitRing(double periodMs) {
  double t = ClampReal(periodMs / 1000, 0.000512, 0.065536);
  NearestFit fit;
  fit.bestError = t;
  BitFit best;
  for (int k = 0; k < 8; ++k)
    if (fit.Offer(std::fabs(t - (2 << k) * 0.000256))) best.countSelect = k;
  best.periodMs = (2 << best.countSelect) * 0.000256 * 1000;
  return best;
}

CarrierFit FitCarrier(double fx, double carrierHz, double dutyPercent) {
  double p = ClampReal(1 / carrierHz, 1 / fx, 1020 / fx);
  NearestFit fit;
  fit.bestError = p;
  CarrierFit best;
  best.divider = 3;
  for (int d = 3; d >= 0; --d)
    for (int c = 1; c <= 255; ++c)
      if (fit.Offer(std::fabs(p - static_cast<double>(c * (d + 1)) / fx))) {
        best.divider = d;
        best.count = c;
      }
  const int c = best.count;
  best.frequency = fx / (c * (best.divider + 1));
  double r = dutyPercent / 100;
  if (r > 1) r = 1;
  int h = 1;
  if (c > 1) {
    NearestFit duty;
    duty.bestError = r;
    for (int k = 1; k <= c - 1; ++k)
      if (duty.Offer(std::fabs(r - static_cast<double>(k) / c))) h = k;
  }
  best.highCount = h;
  best.lowCount = c - h;
  best.dutyPercent = 100.0 * h / c;
  return best;
}

namespace {

void StoreClockFit(TimerSettings& t, const common::ClockFit& r) {
  t.prescaler = r.index;
  t.count = r.counts - 1;
  t.period = r.periodMs;
}

// No search re-derives the period of a timer counting an external input: keep it as the
// working data file holds it, so a reopened project computes and shows the same.
void KeepUnsearchedPeriod(TimerSettings& t) { t.period = AsSaved(t.period); }

void StoreDuty(TimerSettings& t) {
  common::DutyFit d = common::FitDuty(t.count + 1, t.pwmDuty);
  t.dutyCount = d.dutyCount;
  t.pwmDuty = d.dutyPercent;
}

}  // namespace

void FitJoinableTimer0(double fx, TimerSettings& t) {
  if (t.inputSource != 0) {
    t.prescaler = 7;
    t.count = t.tdr;
    KeepUnsearchedPeriod(t);
    return;
  }
  const int maxCount = t.sixteenBit ? 65536 : 256;
  StoreClockFit(t, common::FitClock(fx, t.period, kTimer0Prescalers, false, 4, maxCount));
}

void FitTimer1(double fx, TimerSettings& t, const TimerSettings& timer0) {
  if (t.function == 2) {
    StoreClockFit(t, common::FitClock(fx, t.period, kTimer1Prescalers, true, 4, 1024));
    StoreDuty(t);
  } else if (t.inputSource != 0) {
    t.prescaler = 3;
    if (timer0.inputSource != 0) {
      t.count = t.tdr;
      KeepUnsearchedPeriod(t);
      return;
    }
    const int tick[] = {kTimer0Prescalers[ClampIndex(timer0.prescaler, 7, 0)]};
    common::ClockFit r = common::FitClock(fx, t.period, tick, false, 4, 256);
    t.count = r.counts - 1;
    t.period = r.periodMs;
  } else {
    StoreClockFit(t, common::FitClock(fx, t.period, kTimer1Prescalers, false, 4, 256));
  }
}

void FitTimer2(double fx, TimerSettings& t) {
  if (t.inputSource == 1 || t.inputSource == 2) {
    t.prescaler = t.inputSource == 1 ? 0 : 7;
    t.count = t.tdr;
    KeepUnsearchedPeriod(t);
    return;
  }
  StoreClockFit(t, common::FitClock(fx, t.period, kWideTimerPrescalers, false, 4, 65536));
}

void FitTimer3(double fx, TimerSettings& t) {
  if (t.function != 2) {
    FitTimer2(fx, t);
    return;
  }
  StoreClockFit(t, common::FitClock(fx, t.period, kWideTimerPrescalers, true, 4, 65536));
  StoreDuty(t);
}

void FitWatchPeriods(double fx, WtSettings& wt) {
  static const int kWtPrescalers[] = {32, 64, 128, 256};
  static const int kIrPrescalers[] = {1, 2, 3, 4};
  common::ClockFit w = common::FitClock(fx, wt.period, kWtPrescalers, false, 4, 2097152);
  wt.wtPrescaler = w.index;
  wt.wtCount = w.counts - 1;
  wt.period = w.periodMs;
  common::ClockFit ir = common::FitClock(fx, wt.irPeriod, kIrPrescalers, false, 4, 16384);
  wt.irPrescaler = ir.index;
  wt.irCount = ir.counts - 1;
  wt.irPeriod = ir.periodMs;
}

// ---- Emitters --------------------------------------------------------------------------------

void EmitEnable(CDev_Parent& dev, FuncHeader h, int vector, const char* comment) {
  EmitIrqEnable(dev, h, IeOfVector(vector), comment);
}

void EmitKeyScan(CDev_Parent& dev, const KeySettings& key, int vector) {
  int mask = 0;
  for (int n = 0; n < 16; ++n)
    if (dev.FindPinBySelectedFunction(Fmt("KS%d", n)) > 0) mask |= 1 << n;
  if (mask == 0) return;
  const FuncHeader h("void KeyScan_init()");
  OpenInitFunction(h, "initialize Key Scan");
  const int levels = mask & key.highLevels;
  AddCodeLine("set KS7 ~ 0", h, Fmt("SMRR0 = 0x%02X;", mask & 0xFF));
  AddCodeLine("set KS15 ~ 8", h, Fmt("SMRR1 = 0x%02X;", mask >> 8));
  AddCodeLine("trigger KS7 ~ 0", h, Fmt("SRLC0 = 0x%02X;", levels & 0xFF));
  AddCodeLine("trigger KS15 ~ 8", h, Fmt("SRLC1 = 0x%02X;", (levels >> 8) & 0xFF));
  AddCodeLine("trigger condition", h, Fmt("KITSR = 0x%02X;", key.edgeTrigger ? 1 : 0));
  if (key.interrupt) {
    AddCodeLine(nullptr, h, nullptr);
    EmitEnable(dev, h, vector, "Enable KeyScan interrupt");
  }
}

void EmitRemocon(CDev_Parent& dev, const RemSettings& rem, int vector, const char* relativeSfrs) {
  if (!rem.use) return;
  static const char* const kInputs[] = {"fx/1", "fx/2", "fx/3", "fx/4", "fx/8", "fx/16", "fx/64", "Carrier"};
  const FuncHeader h("void Remocon_init()");
  OpenInitFunction(h, "initialize Remocon");
  const int input = rem.dataCounterInput & 7;
  AddCodeLine(Fmt("Carrier freq. = %.6lfkHz", rem.carrierFreq / 1000), h, nullptr);
  AddCodeLine(Fmt("Carrier High duty =  %.6lf%%", rem.carrierDuty), h, nullptr);
  AddCodeLine(Fmt("RDC input clock = %s", kInputs[input]), h, nullptr);
  AddCodeLine("carrier High count", h, Fmt("CFRH = 0x%02X;", rem.carrierHighCount & 0xFF));
  AddCodeLine("carrier Low count", h, Fmt("CFRL = 0x%02X;", rem.carrierLowCount & 0xFF));
  AddCodeLine("clock selection", h, Fmt("RMR = 0x%02X;", ((rem.carrierDivider & 3) << 4) | input));
  AddCodeLine("enable RDC counter", h, "//RMR |= 0x08;");
  AddCodeLine("enable carrier counter", h, "//RMR |= 0x40;");
  if (rem.interrupt) {
    AddCodeLine(nullptr, h, nullptr);
    EmitEnable(dev, h, vector, "Enable Remocon interrupt");
  }
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("Relative SFRs", h, nullptr);
  AddCodeLine(relativeSfrs, h, nullptr);
}

namespace {

bool PinSelected(const CDev_Parent& dev, const char* name) { return dev.FindPinBySelectedFunction(name) > 0; }

// "<bits>bit <kind>, use external input EC<n>", ", use Carrier" or ", period = <ms>mS".
std::string WideTimerTitle(const char* kind, int n, const TimerSettings& t) {
  if (t.inputSource == 1) return Fmt("16bit %s, use external input EC%d", kind, n);
  if (t.inputSource == 2) return Fmt("16bit %s, use Carrier", kind);
  return Fmt("16bit %s, period = %lfmS", kind, t.period);
}

void EmitTimerTail(CDev_Parent& dev, FuncHeader h, int n, const TimerSettings& t, int vector) {
  AddCodeLine("clear counter", h, Fmt("T%dCR |= 0x01;", n));
  if (t.interrupt) EmitEnable(dev, h, vector, Fmt("Enable Timer%d interrupt", n).c_str());
}

}  // namespace

void EmitTimers(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c) {
  EmitTimer0(dev, timers, c);
  EmitTimer1(dev, timers, c);
  EmitTimer2(dev, timers, c);
  EmitTimer3(dev, timers, c);
}

void EmitTimer0(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c) {
  const TimerSettings& t = timers[0];
  if (!t.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  const bool external = t.inputSource != 0;
  int clock;
  if (external) {
    clock = 0x1C;
    dev.RequirePinFunction("EC0", "Timer0");
  } else {
    clock = (t.prescaler & 7) << 2;
  }
  if (PinSelected(dev, "T0")) clock |= 0x40;
  const int control = clock | 0x82;
  const int width = t.sixteenBit ? 16 : 8;
  const bool capture = t.function == 1;
  const char* kind = capture ? "capture" : "timer";
  AddCodeLine(external ? Fmt("%dbit %s, use external input EC0", width, kind)
                       : Fmt("%dbit %s, period = %lfmS", width, kind, t.period),
              h, nullptr);
  AddCodeLine(capture ? "capture setting" : "timer setting", h,
              Fmt("T0CR = 0x%02X;", capture ? control | 0x20 : control));
  if (t.sixteenBit) {
    AddCodeLine("16bit", h, Fmt("T1CR = 0x%02X;", capture ? 0x5C : 0x4C));
    AddCodeLine("period count High", h, Fmt("T1DR = 0x%02X;", (t.count >> 8) & 0xFF));
    AddCodeLine("period count Low", h, Fmt("T0DR = 0x%02X;", t.count & 0xFF));
  } else {
    AddCodeLine("period count", h, Fmt("T0DR = 0x%02X;", t.count & 0xFF));
  }
  if (capture && !c.captureReady[0]) AddWarning("Capture0 : You have to enable Ext.interrupt 0", false);
  EmitTimerTail(dev, h, 0, t, c.vectors[0]);
}

void EmitTimer1(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c) {
  const TimerSettings& t = timers[1];
  if (!t.use) return;
  const FuncHeader h("void Timer1_init()");
  OpenInitFunction(h, "initialize Timer1");
  const bool timer0Input = t.inputSource != 0;
  const int control = ((timer0Input ? 3 : (t.prescaler & 3)) << 2) | 0x02;
  const bool t1Pin = PinSelected(dev, "T1");
  const int output = t1Pin ? 0x80 : 0;
  if (t.function == 2) {
    AddCodeLine(Fmt("10bit PWM, period = %lfmS ( %lfHz )", t.period, 1000 / t.period), h, nullptr);
    AddCodeLine(Fmt("    PWM duty = %lf%%", t.pwmDuty), h, nullptr);
    if (!t1Pin) dev.RequirePinFunction("T1", "PWM1");
    AddCodeLine("PWM setting", h, Fmt("T1CR = 0x%02X;", control | 0x20 | (t.pwmPolarity ? 0x80 : 0)));
    AddCodeLine("period & duty High", h,
                Fmt("PWM1HR = 0x%02X;", (((t.count >> 8) & 3) << 2) | ((t.dutyCount >> 8) & 3) | output));
    AddCodeLine("period Low", h, Fmt("PWM1PR = 0x%02X;", t.count & 0xFF));
    AddCodeLine("duty Low", h, Fmt("PWM1DR = 0x%02X;", t.dutyCount & 0xFF));
  } else {
    const bool capture = t.function == 1;
    const char* kind = capture ? "capture" : "timer";
    std::string title;
    if (!timer0Input) title = Fmt("8bit %s, period = %lfmS", kind, t.period);
    else if (timers[0].inputSource == 0) title = Fmt("8bit %s, period = %lfmS, using Timer0 clock", kind, t.period);
    else title = Fmt("8bit %s, using Timer0 clock", kind);
    AddCodeLine(title, h, nullptr);
    if (capture) {
      if (output) AddCodeLine("enable T1 output", h, Fmt("PWM1HR = 0x%02X;", output));
      AddCodeLine("capture setting", h, Fmt("T1CR = 0x%02X;", control | 0x10));
    } else {
      AddCodeLine("timer setting", h, Fmt("T1CR = 0x%02X;", control));
      if (output) AddCodeLine("enable T1 output", h, Fmt("PWM1HR = 0x%02X;", output));
    }
    AddCodeLine("period count", h, Fmt("T1DR = 0x%02X;", t.count & 0xFF));
    if (capture && !c.captureReady[1]) AddWarning("Capture1 : You have to enable Ext.interrupt 1", false);
  }
  EmitTimerTail(dev, h, 1, t, c.vectors[1]);
}

void EmitTimer2(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c) {
  const TimerSettings& t = timers[2];
  if (!t.use) return;
  const FuncHeader h("void Timer2_init()");
  OpenInitFunction(h, "initialize Timer2");
  int control = ((t.prescaler & 7) << 2) | 0x02;
  if (PinSelected(dev, "T2")) control |= 0x40;
  if (t.inputSource == 1) control |= 0x80;
  const bool capture = t.function == 1;
  AddCodeLine(WideTimerTitle(capture ? "capture" : "timer", 2, t), h, nullptr);
  AddCodeLine(capture ? "capture setting" : "timer setting", h,
              Fmt("T2CR = 0x%02X;", capture ? control | 0x20 : control));
  if (capture && !c.irCaptureUsed && !c.captureReady[2])
    AddWarning("Capture2 : You have to enable Ext.interrupt 2", false);
  AddCodeLine("period count Low", h, Fmt("T2DRL = 0x%02X;", t.count & 0xFF));
  AddCodeLine("period count High", h, Fmt("T2DRH = 0x%02X;", (t.count >> 8) & 0xFF));
  EmitTimerTail(dev, h, 2, t, c.vectors[2]);
}

void EmitTimer3(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c) {
  const TimerSettings& t = timers[3];
  if (!t.use) return;
  const FuncHeader h("void Timer3_init()");
  OpenInitFunction(h, "initialize Timer3");
  int control = ((t.prescaler & 7) << 2) | 0x02;
  if (t.inputSource == 1) control |= 0x80;
  int port = PinSelected(dev, "T3") ? 0x02 : 0;
  if (t.function == 2) {
    AddCodeLine(Fmt("16bit PWM, period = %lfmS ( %lfHz )", t.period, 1000 / t.period), h, nullptr);
    AddCodeLine(Fmt("    PWM duty = %lf%%", t.pwmDuty), h, nullptr);
    AddCodeLine("PWM setting", h, Fmt("T3CR = 0x%02X;", control | 0x40));
    if (t.pwmPolarity) port |= 0x01;
    AddCodeLine("period count Low", h, Fmt("PWM3PRL = 0x%02X;", t.count & 0xFF));
    AddCodeLine("period count High", h, Fmt("PWM3PRH = 0x%02X;", (t.count >> 8) & 0xFF));
    AddCodeLine("duty count Low", h, Fmt("PWM3DRL = 0x%02X;", t.dutyCount & 0xFF));
    AddCodeLine("duty count High", h, Fmt("PWM3DRH = 0x%02X;", (t.dutyCount >> 8) & 0xFF));
  } else {
    const bool capture = t.function == 1;
    AddCodeLine(WideTimerTitle(capture ? "capture" : "timer", 3, t), h, nullptr);
    AddCodeLine(capture ? "capture setting" : "timer setting", h,
                Fmt("T3CR = 0x%02X;", capture ? control | 0x20 : control));
    AddCodeLine("period count Low", h, Fmt("T3DRL = 0x%02X;", t.count & 0xFF));
    AddCodeLine("period count High", h, Fmt("T3DRH = 0x%02X;", (t.count >> 8) & 0xFF));
    if (capture && !c.irCaptureUsed && !c.captureReady[3])
      AddWarning("Capture3 : You have to enable Ext.interrupt 3", false);
  }
  AddCodeLine("port setting", h, Fmt("T3CR2 = 0x%02X;", port));
  EmitTimerTail(dev, h, 3, t, c.vectors[3]);
}

int UartControlBits(const UartSettings& u) {
  int bits = u.sync ? 0x40 : 0;
  if (u.parity == 1) bits |= 0x20;
  if (u.parity == 2) bits |= 0x30;
  switch (u.dataBits) {
    case 6: bits |= 0x02; break;
    case 7: bits |= 0x04; break;
    case 8: bits |= 0x06; break;
    case 9: bits |= 0x0E; break;
    default: break;
  }
  return bits;
}

int UartSpeedBits(const UartSettings& u) {
  int bits = (u.rxInterrupt || u.txInterrupt) ? 0x8C : 0x0C;
  if (u.txInterrupt) bits |= 0x40;
  if (u.rxInterrupt) bits |= 0x20;
  if (u.doubleSpeed) bits |= 0x01;
  return bits;
}

void EmitUartChannelLines(FuncHeader h, int x, const UartSettings& u, const std::string& activateComment) {
  AddCodeLine(activateComment, h, Fmt("UCTRL%d2 = 0x02;", x));
  AddCodeLine("Async/Sync, bit count, parity", h, Fmt("UCTRL%d1 = 0x%02X;", x, UartControlBits(u)));
  AddCodeLine("interrupt, speed", h, Fmt("UCTRL%d2 |= 0x%02X;", x, UartSpeedBits(u)));
  AddCodeLine("enable line when you want to use wake up in STOP mode", h, Fmt("//UCTRL%d2 |= 0x10;", x));
  AddCodeLine("stop bit", h, Fmt("UCTRL%d3 = 0x%02X;", x, u.stopBits == 2 ? 0x04 : 0));
  if (u.dataBits == 9) {
    AddCodeLine("enable line when you want to set Tx 9th bit", h, Fmt("//UCTRL%d3 |= 0x02;", x));
    AddCodeLine("enable line when you want to set Rx 9th bit", h, Fmt("//UCTRL%d3 |= 0x01;", x));
  }
  AddCodeLine("baud rate", h, Fmt("UBAUD%d = 0x%02X;", x, u.baudValue & 0xFF));
}

void EmitWdtOnWdtmr(CDev_Parent& dev, const WdtSettings& wdt, int vector) {
  if (!wdt.use) return;
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize Watch-dog timer");
  AddCodeLine("period", h, Fmt("WDTR = 0x%02X;", wdt.count & 0xFF));
  AddCodeLine("setting", h, Fmt("WDTMR = 0x%02X;", wdt.reset ? 0xC0 : 0x80));
  AddCodeLine(nullptr, h, "WDT_clear();");
  if (!wdt.reset) EmitEnable(dev, h, vector, "Enable WDT interrupt");
  const FuncHeader clear("void WDT_clear()");
  DeclareFunction(clear.text(), "Clear Watch-dog timer");
  AddCodeLine("Clear Watch-dog timer", clear, "WDTMR |= 0x20;");
}

void EmitWtOrIrCapture(CDev_Parent& dev, const WtSettings& wt, bool irCaptureUsed, int vector) {
  if (!wt.use) return;
  const FuncHeader h("void WT_init()");
  OpenInitFunction(h, "initialize Watch timer");
  int low, mode;
  if (irCaptureUsed) {
    AddCodeLine(Fmt("IR capture : %.6lf(ms), %.6lf(Hz)", wt.irPeriod, 1000 / wt.irPeriod), h, nullptr);
    AddCodeLine("upper 6bit", h, Fmt("WTDR1 = 0x%02X;", (wt.irCount >> 8) & 0x3F));
    low = wt.irCount & 0xFF;
    mode = wt.irPrescaler;
  } else {
    AddCodeLine(Fmt("Watch timer : %.6lf(ms), %.6lf(Hz)", wt.period, 1000 / wt.period), h, nullptr);
    AddCodeLine("upper 7bit", h, Fmt("WTDRH = 0x%02X;", (wt.wtCount >> 14) & 0x7F));
    AddCodeLine("middle 6bit", h, Fmt("WTDR1 = 0x%02X;", (wt.wtCount >> 8) & 0x3F));
    low = wt.wtCount & 0xFF;
    mode = wt.wtPrescaler;
  }
  AddCodeLine("lower 8bit", h, Fmt("WTDR0 = 0x%02X;", low));
  AddCodeLine("setting", h, Fmt("WTMR = 0x%02X;", mode & 3));
  AddCodeLine("enable & clear WT", h, "WTMR |= 0xA0;");
  if (wt.interrupt) EmitEnable(dev, h, vector, "Enable WT interrupt");
}

}  // namespace cumbar
