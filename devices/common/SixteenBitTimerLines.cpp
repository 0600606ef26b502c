/*
 * Writes the init function of a 16-bit timer whose input pin, notes, interrupt and final comment
 * vary by part. The timer's settings come in t and the part's differences in part. The first
 * function writes the control and duty lines, then hands over to the tail for the period, the
 * interrupt and the enable bit, which comes last so that the counter starts with its registers
 * loaded.
 */
#include "devices/common/SixteenBitTimerLines.h"

#include <string>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

namespace {
// Both functions below build their header here, because their lines have to land in the same
// generated function.
std::string Header(int n) { return Fmt("void Timer%d_init()", n); }
}  // namespace

void EmitSixteenBitTimer(CDev_Parent& dev, const WideTimerLines& t, const SixteenBitTimerPart& part) {
  if (!t.use) return;
  const int k = t.n;
  const std::string header = Header(k);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", k));
  // The clock number goes into bits 5 to 7: 3 gives 0x60. Number 7 gives 0xE0, the same bits as
  // the external input.
  const int bits = t.extInput ? 0xE0 : (t.clockSelect & 7) << 5;
  // The part's own pin comes first. Without one, Timer2 falls back on EC2 unless the part counts
  // matches; otherwise pin is null, no pin is required, and an external source is described as
  // Timer1 matches.
  const char* pin = part.inputPin ? part.inputPin : (k == 2 && !part.countsMatches ? "EC2" : nullptr);
  if (pin && t.extInput) dev.RequirePinFunction(pin, Fmt("Timer%d", k));
  auto kind = [&](const char* what) {
    if (pin)
      return t.extInput ? Fmt("16bit %s, use external input %s", what, pin) : Fmt("16bit %s, period = %lfmS", what, t.periodMs);
    return Fmt("16bit %s, period = %lfmS%s", what, t.periodMs, t.extInput ? " use Timer1 match" : "");
  };
  switch (t.function) {
    case 0:
    case 1: {
      const bool capture = t.function == 1;
      AddCodeLine(kind(capture ? "capture" : "timer"), h, nullptr);
      AddCodeLine(capture ? "capture setting High" : "timer setting High", h,
                  Fmt("T%dCRH = 0x%02X;", k, capture ? 0x10 : 0x00));
      AddCodeLine(capture ? "capture setting Low" : "timer setting Low", h, Fmt("T%dCRL = 0x%02X;", k, bits));
      if (pin && t.extInput)
        AddCodeLine(part.edgeComment ? std::string(part.edgeComment) : Fmt("select %s rising edge", pin), h,
                    Fmt("//T%dCRL |= 0x02;", k));
      // A part with a capture note gets that note and a commented-out line in place of the
      // warning, whatever captureReady says.
      if (capture && part.captureNote)
        AddCodeLine(part.captureNote, h, Fmt("//T%dCRH |= 0x08;", k));
      else if (capture && !t.captureReady)
        AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", k, part.captureInt), false);
      break;
    }
    case 2:
      AddCodeLine(Fmt("16bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
      AddCodeLine(Fmt("    PWM duty = %lf%%", t.dutyPercent), h, nullptr);
      AddCodeLine("PWM setting High, 1 shot mode", h, Fmt("T%dCRH = 0x%02X;", k, 0x20));
      if (t.repeat) AddCodeLine("PWM repeat mode", h, Fmt("T%dCRH |= 0x30;", k));
      // The polarity bit joins the clock field: clock 3 with low polarity gives 0x60 | 0x04 =
      // 0x64.
      AddCodeLine("PWM setting Low", h, Fmt("T%dCRL = 0x%02X;", k, bits | (t.polarityHigh ? 0 : 0x04)));
      AddCodeLine("duty High", h, Fmt("T%dBDRH = 0x%02X;", k, (t.dutyCount >> 8) & 0xFF));
      AddCodeLine("duty Low", h, Fmt("T%dBDRL = 0x%02X;", k, t.dutyCount & 0xFF));
      break;
    default:
      break;
  }
  EmitSixteenBitTimerTail(dev, t, part);
}

// Neither tests t.use nor opens the init function, so a caller other than EmitSixteenBitTimer has
// to do both first.
void EmitSixteenBitTimerTail(CDev_Parent& dev, const WideTimerLines& t, const SixteenBitTimerPart& part) {
  const int k = t.n;
  const std::string header = Header(k);
  const FuncHeader h(header);
  // The count is split into two bytes: 0x1234 writes 0x12 here and 0x34 to the low register.
  AddCodeLine("period count High", h, Fmt("T%dADRH = 0x%02X;", k, (t.count >> 8) & 0xFF));
  AddCodeLine("period count Low", h, Fmt("T%dADRL = 0x%02X;", k, t.count & 0xFF));
  if (part.reloadNote) AddCodeLine("disable Timer reload signal", h, Fmt("//T%dCRL = 0x08;", k));
  if (part.triggerNote) AddCodeLine("Enable trigger function", h, Fmt("//T%dCRH |= 0x04;", k));
  if (t.interrupt) {
    EmitIrqEnable(dev, h, part.irq, Fmt("Enable Timer%d interrupt", k));
  }
  AddCodeLine(part.enableComment, h, Fmt("T%dCRH |= 0x80;", k));
}

}  // namespace common
