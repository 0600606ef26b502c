#include "devices/remote/CumbarCommon.h"

#include <cmath>

#include "devices/kit/Searches.h"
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
