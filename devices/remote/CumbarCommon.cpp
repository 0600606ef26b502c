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

// ---- Emitters --------------------------------------------------------------------------------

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

}  // namespace cumbar
