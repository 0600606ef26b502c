/*
 * Generates the init function of one 16-bit timer as a series of commented C lines.
 * EmitSixteenBitTimer opens the function and writes the control bytes of the chosen mode, then
 * hands over to EmitSixteenBitTimerTail for the period count, the optional notes, the interrupt
 * and the start. The start line comes last, so the generated code sets the counter up before
 * running it.
 */
#include "devices/blocks/timer/SixteenBitTimerLines.h"

#include <string>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

namespace {
std::string Header(int n) { return Fmt("void Timer%d_init()", n); }
}  // namespace

void EmitSixteenBitTimer(CDev_Parent& dev, const WideTimerLines& t, const SixteenBitTimerPart& part) {
  if (!t.use) return;
  const int k = t.n;
  const std::string header = Header(k);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", k));
  // The clock code sits in bits 5 to 7: code 3 gives 0x60. An external input takes code 7, 0xE0,
  // whatever clockSelect holds.
  const int bits = t.extInput ? 0xE0 : (t.clockSelect & 7) << 5;
  // A pin named by the part wins; otherwise Timer2 gets EC2 unless it counts matches. Without a
  // pin, an external count is described as Timer1's matches and no pin function is requested.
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
      if (capture && part.captureNote)
        AddCodeLine(part.captureNote, h, Fmt("//T%dCRH |= 0x08;", k));
      else if (capture && !t.captureReady)
        AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", k, part.captureInt), false);
      break;
    }
    case 2:
      EmitWidePwmLines(h, t, 0, bits, false);
      break;
    default:
      break;
  }
  EmitSixteenBitTimerTail(dev, t, part);
}

// Rebuilds the same header from t.n, so its lines belong to the function opened before. It does
// not test t.use; that is up to the caller.
void EmitSixteenBitTimerTail(CDev_Parent& dev, const WideTimerLines& t, const SixteenBitTimerPart& part) {
  const int k = t.n;
  const std::string header = Header(k);
  const FuncHeader h(header);
  EmitWidePeriodCount(h, t);
  if (part.reloadNote) AddCodeLine("disable Timer reload signal", h, Fmt("//T%dCRL = 0x08;", k));
  if (part.triggerNote) AddCodeLine("Enable trigger function", h, Fmt("//T%dCRH |= 0x04;", k));
  if (t.interrupt) {
    EmitIrqEnable(dev, h, part.irq, Fmt("Enable Timer%d interrupt", k));
  }
  AddCodeLine(part.enableComment, h, Fmt("T%dCRH |= 0x80;", k));
}

}  // namespace common
