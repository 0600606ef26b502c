#include "devices/common/FadpcmPartTimers.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

namespace {

void CaptureCheck(int n, const bool (&captureInputsOn)[9]) {
  if (!captureInputsOn[n]) AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, n + 10), false);
}

}  // namespace

void EmitFadpcmPartTimer012(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]) {
  bool any = false;
  for (int n = 0; n < 3; ++n) any = any || timer[n].use;
  if (!any) return;
  const FuncHeader h("void Timer012_init()");
  OpenInitFunction(h, "initialize Timer0~2");
  int tintcr = 0;
  bool first = true;
  for (int n = 0; n < 3; ++n) {
    const FadpcmPartTimer& t = timer[n];
    if (!t.use) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    if (t.externalInput) dev.RequirePinFunction(Fmt("EC%d", n), Fmt("Timer%d", n));
    const int c = (t.externalInput ? 0x0E : 2 * (t.prescalerIndex & 7)) | 0x01;
    switch (t.function) {
      case 0:
        AddCodeLine(t.externalInput ? Fmt("8bit timer%d, use external input EC%d", n, n)
                                    : Fmt("8bit timer%d, period = %lfmS", n, t.periodMs),
                    h, nullptr);
        AddCodeLine("timer setting", h, Fmt("T%dCR = 0x%02X;", n, c));
        AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.count & 0xFF));
        break;
      case 1:
        AddCodeLine(t.externalInput ? Fmt("8bit capture%d, use external input EC%d", n, n)
                                    : Fmt("8bit capture%d, period = %lfmS", n, t.periodMs),
                    h, nullptr);
        AddCodeLine("capture setting", h, Fmt("T%dCR = 0x%02X;", n, c | 0x20));
        AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.count & 0xFF));
        CaptureCheck(n, captureInputsOn);
        break;
      case 2:
        AddCodeLine(Fmt("8bit PWM%d, period = %lfmS ( %lfHz )", n, t.periodMs, 1000 / t.periodMs), h, nullptr);
        AddCodeLine(Fmt("    PWM duty = %lf%%", t.duty), h, nullptr);
        AddCodeLine("PWM setting", h, Fmt("T%dCR = 0x%02X;", n, c | 0x10));
        AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.dutyCount & 0xFF));
        break;
      default:
        break;
    }
    if (t.interrupt) {
      tintcr |= 0x08 << n;
      if (t.function == 2) tintcr |= 0x01 << n;
    }
  }
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("interrupt enable setting", h, Fmt("TINTCR = 0x%02X;", tintcr));
  if (tintcr) EmitIrqEnable(dev, h, {"IE2", 0x01, 12}, "Enable Timer0~2 interrupt");
  AddCodeLine(nullptr, h, nullptr);
  for (int n = 0; n < 3; ++n)
    if (timer[n].use) AddCodeLine(Fmt("enable counter %d", n), h, Fmt("T%dCR |= 0x80;", n));
}

void EmitFadpcmPartTimer3456(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]) {
  bool any = false;
  for (int n = 3; n < 7; ++n) any = any || timer[n].use;
  if (!any) return;
  const FuncHeader h("void Timer3456_init()");
  OpenInitFunction(h, "initialize Timer3~5");
  bool interrupts = false;
  bool first = true;
  for (int n = 3; n < 7; ++n) {
    const FadpcmPartTimer& t = timer[n];
    if (!t.use) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    if (t.externalInput) dev.RequirePinFunction(Fmt("EC%d", n), Fmt("Timer%d", n));
    const int low = t.externalInput ? 0xE0 : (t.prescalerIndex & 7) * 32;
    const int high = t.interrupt ? 0x40 : 0x00;
    interrupts = interrupts || t.interrupt;
    switch (t.function) {
      case 0:
        AddCodeLine(t.externalInput ? Fmt("16bit timer%d, use external input EC%d", n, n)
                                    : Fmt("16bit timer%d, period = %lfmS", n, t.periodMs),
                    h, nullptr);
        AddCodeLine("timer setting High", h, Fmt("T%dCRH = 0x%02X;", n, high));
        AddCodeLine("timer setting Low", h, Fmt("T%dCRL = 0x%02X;", n, low));
        if (t.externalInput) AddCodeLine(Fmt("select EC%d rising edge", n), h, Fmt("//T%dCRL |= 0x02;", n));
        break;
      case 1:
        AddCodeLine(t.externalInput ? Fmt("16bit capture%d, use external input EC%d", n, n)
                                    : Fmt("16bit capture%d, period = %lfmS", n, t.periodMs),
                    h, nullptr);
        AddCodeLine("capture setting High", h, Fmt("T%dCRH = 0x%02X;", n, high | 0x10));
        AddCodeLine("capture setting Low", h, Fmt("T%dCRL = 0x%02X;", n, low));
        if (t.externalInput) AddCodeLine(Fmt("select EC%d rising edge", n), h, Fmt("//T%dCRL |= 0x02;", n));
        CaptureCheck(n, captureInputsOn);
        break;
      case 2:
        AddCodeLine(Fmt("16bit PWM%d, period = %lfmS ( %lfHz )", n, t.periodMs, 1000 / t.periodMs), h, nullptr);
        AddCodeLine(Fmt("    PWM duty = %lf%%", t.duty), h, nullptr);
        AddCodeLine("PWM setting High, 1 shot mode", h, Fmt("T%dCRH = 0x%02X;", n, high | 0x20));
        if (dev.pwmMode[n] != 0) AddCodeLine("PWM repeat mode", h, Fmt("T%dCRH |= 0x30;", n));
        AddCodeLine("PWM setting Low", h, Fmt("T%dCRL = 0x%02X;", n, low | (t.highFirst ? 0x00 : 0x04)));
        AddCodeLine("duty High", h, Fmt("T%dBDRH = 0x%02X;", n, (t.dutyCount >> 8) & 0xFF));
        AddCodeLine("duty Low", h, Fmt("T%dBDRL = 0x%02X;", n, t.dutyCount & 0xFF));
        break;
      default:
        break;
    }
    AddCodeLine("period count High", h, Fmt("T%dADRH = 0x%02X;", n, (t.count >> 8) & 0xFF));
    AddCodeLine("period count Low", h, Fmt("T%dADRL = 0x%02X;", n, t.count & 0xFF));
  }
  if (interrupts) {
    AddCodeLine(nullptr, h, nullptr);
    EmitIrqEnable(dev, h, {"IE2", 0x02, 13}, "Enable Timer3~6 interrupt");
  }
  AddCodeLine(nullptr, h, nullptr);
  for (int n = 3; n < 7; ++n)
    if (timer[n].use) AddCodeLine(Fmt("enable counter %d", n), h, Fmt("T%dCRH |= 0x80;", n));
}

void EmitFadpcmPartTimer7(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]) {
  const FadpcmPartTimer& t = timer[7];
  if (!t.use) return;
  const FuncHeader h("void Timer7_init()");
  OpenInitFunction(h, "initialize Timer7");
  int c;
  if (t.externalInput) {
    dev.RequirePinFunction("EC7", "Timer7");
    c = 0x1C;
  } else {
    c = (t.prescalerIndex & 7) * 4;
  }
  c |= 0x82;
  const int width = t.sixteenBit ? 16 : 8;
  auto counts = [&](int t8cr) {
    if (t.sixteenBit) {
      AddCodeLine("16bit", h, Fmt("T8CR = 0x%02X;", t8cr));
      // The high byte goes to timer 8's data register; only its eight bits exist.
      AddCodeLine("period count High", h, Fmt("T8DR = 0x%02X;", (t.count >> 8) & 0xFF));
      AddCodeLine("period count Low", h, Fmt("T7DR = 0x%02X;", t.count & 0xFF));
    } else {
      AddCodeLine("period count", h, Fmt("T7DR = 0x%02X;", t.count & 0xFF));
    }
  };
  switch (t.function) {
    case 0:
      AddCodeLine(t.externalInput ? Fmt("%dbit timer, use external input EC7", width)
                                  : Fmt("%dbit timer, period = %lfmS", width, t.periodMs),
                  h, nullptr);
      AddCodeLine("timer setting", h, Fmt("T7CR = 0x%02X;", c));
      counts(0xBF);
      break;
    case 1:
      AddCodeLine(t.externalInput ? Fmt("%dbit capture, use external input EC7", width)
                                  : Fmt("%dbit capture, period = %lfmS", width, t.periodMs),
                  h, nullptr);
      AddCodeLine("capture setting", h, Fmt("T7CR = 0x%02X;", c | 0x20));
      counts(0xFF);
      CaptureCheck(7, captureInputsOn);
      break;
    default:
      break;
  }
  AddCodeLine("clear counter", h, "T7CR |= 0x01;");
  if (t.interrupt) EmitIrqEnable(dev, h, {"IE2", 0x04, 14}, "Enable Timer7 interrupt");
}

void EmitFadpcmPartTimer8(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]) {
  const FadpcmPartTimer& t = timer[8];
  if (!t.use) return;
  const FuncHeader h("void Timer8_init()");
  OpenInitFunction(h, "initialize Timer8");
  const int c = (t.prescalerIndex & 0x0F) | 0x20;
  switch (t.function) {
    case 0:
      AddCodeLine(Fmt("8bit timer, period = %lfmS", t.periodMs), h, nullptr);
      AddCodeLine("timer setting", h, Fmt("T8CR = 0x%02X;", c));
      AddCodeLine("period count", h, Fmt("T8DR = 0x%02X;", t.count & 0xFF));
      break;
    case 1:
      AddCodeLine(Fmt("8bit capture, period = %lfmS", t.periodMs), h, nullptr);
      AddCodeLine("capture setting", h, Fmt("T8CR = 0x%02X;", c | 0x40));
      AddCodeLine("period count", h, Fmt("T8DR = 0x%02X;", t.count & 0xFF));
      CaptureCheck(8, captureInputsOn);
      break;
    case 2: {
      AddCodeLine(Fmt("10bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
      const double duties[] = {t.duty, t.dutyB, t.dutyC};
      const int counts[] = {t.dutyCount, t.dutyCountB, t.dutyCountC};
      for (int k = 0; k < 3; ++k) AddCodeLine(Fmt("    PWM %c duty = %lf%%", 'A' + k, duties[k]), h, nullptr);
      AddCodeLine("PWM setting", h, Fmt("T8CR = 0x%02X;", c));
      AddCodeLine("enable PWM", h, "T8PCR1 = 0x80;");
      AddCodeLine("period Low", h, Fmt("T8PPRL = 0x%02X;", t.count & 0xFF));
      AddCodeLine("period High", h, Fmt("T8PPRH = 0x%02X;", (t.count >> 8) & 3));
      for (int k = 0; k < 3; ++k) {
        AddCodeLine("duty Low", h, Fmt("T8%cDRL = 0x%02X;", 'A' + k, counts[k] & 0xFF));
        AddCodeLine("duty High", h, Fmt("T8%cDRH = 0x%02X;", 'A' + k, (counts[k] >> 8) & 3));
      }
      static const char* const kOutputs[] = {"PWM8AA", "PWM8AB", "PWM8BA", "PWM8BB", "PWM8CA", "PWM8CB"};
      static const int kOutputBits[] = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
      AddCodeLine("enable PWM output", h, Fmt("T8PCR2 = 0x%02X;", dev.PinFunctionMask(kOutputs, kOutputBits)));
      AddCodeLine("set PWM output polarity", h, Fmt("T8PCR3 = 0x%02X;", t.highFirst ? 0x00 : 0x2A));
      AddCodeLine("TODO: do yourself, PWM dalay AA & AB", h, "T8DLYA = 0x00;");
      AddCodeLine("TODO: do yourself, PWM dalay BA & BB", h, "T8DLYB = 0x00;");
      AddCodeLine("TODO: do yourself, PWM dalay CA & CB", h, "T8DLYC = 0x00;");
      break;
    }
    default:
      break;
  }
  AddCodeLine("clear counter", h, "T8CR |= 0x10;");
  if (t.interrupt) {
    AddCodeLine(nullptr, h, nullptr);
    for (const char* note : {"set Timer8 INT. mask", "- T8MSK.7 : OVRMSK, Overflow INT.", "- T8MSK.6 : BTMMSK, Bottom INT.",
                             "- T8MSK.5 : CMAMSK, Compare / PWM-A Match INT.", "- T8MSK.4 : CMBMSK, PWM-B Match INT.",
                             "- T8MSK.3 : CMCMSK, PWM-C Match INT."})
      AddCodeLine(note, h, nullptr);
    AddCodeLine("TODO: do yourself, interrupt masking", h, "T8MSK = 0xF8;");
    AddCodeLine(nullptr, h, nullptr);
    EmitIrqEnable(dev, h, {"IE2", 0x04, 14}, "Enable Timer7 interrupt");
  }
}

}  // namespace common
