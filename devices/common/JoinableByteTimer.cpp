/*
 * Writes the init function of one 8-bit timer or capture, taking the register numbers, joined
 * control values and interrupt from the part's description, so that one routine serves different
 * timers.
 */
#include "devices/common/JoinableByteTimer.h"

#include <string>

#include "devices/common/TimerChannels.h"
#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitJoinableByteTimer(CDev_Parent& dev, const TimerChannel& t, bool captureReady,
                           const JoinableByteTimerPart& part) {
  if (!t.use) return;
  const int n = part.n;
  const std::string header = Fmt("void Timer%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  int c;
  if (t.extInput) {
    dev.RequirePinFunction(Fmt("EC%d", n), Fmt("Timer%d", n));
    c = 0x1C;
  } else {
    // The select sits at bits 2 to 4: 3 gives 0x0C, and 0x8E once 0x82 is set below.
    c = (t.clockSelect & 7) * 4;
  }
  // Adding works like setting the bit, since neither branch above goes beyond 0x1C and 0x40 is
  // still clear.
  if (part.outputPin && dev.FindPinBySelectedFunction(part.outputPin) != -1) c += 0x40;
  c |= 0x82;
  const int width = t.sixteenBit ? 16 : 8;
  // A joined count of 0x1234 puts 0x12 in the partner's data register and 0x34 in this one.
  // Unjoined, only the low byte is written, so the count must already fit eight bits.
  auto counts = [&](int joined) {
    if (t.sixteenBit) {
      AddCodeLine("16bit", h, Fmt("T%dCR = 0x%02X;", part.partner, joined));
      AddCodeLine("period count High", h, Fmt("T%dDR = 0x%02X;", part.partner, (t.count >> 8) & 0xFF));
      AddCodeLine("period count Low", h, Fmt("T%dDR = 0x%02X;", n, t.count & 0xFF));
    } else {
      AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.count & 0xFF));
    }
  };
  auto heading = [&](const char* kind) {
    AddCodeLine(t.extInput ? Fmt("%dbit %s, use external input EC%d", width, kind, n)
                           : Fmt("%dbit %s, period = %lfmS", width, kind, t.periodMs),
                h, nullptr);
  };
  if (t.function == 0) {
    heading("timer");
    AddCodeLine("timer setting", h, Fmt("T%dCR = 0x%02X;", n, c));
    counts(part.joinedTimer);
  } else if (t.function == 1) {
    heading("capture");
    AddCodeLine("capture setting", h, Fmt("T%dCR = 0x%02X;", n, c | 0x20));
    counts(part.joinedCapture);
    if (!captureReady)
      AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", part.captureName, part.captureInt), false);
  }
  AddCodeLine("clear counter", h, Fmt("T%dCR |= 0x01;", n));
  if (t.interrupt) EmitIrqEnable(dev, h, part.irq, Fmt("Enable Timer%d interrupt", n));
}

}  // namespace common
