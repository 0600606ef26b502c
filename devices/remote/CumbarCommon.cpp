#include "devices/remote/CumbarCommon.h"

#include <cmath>

#include "devices/kit/Searches.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "platform/Text.h"

namespace cumbar {

// ---- Records ---------------------------------------------------------------------------------

void MakeTimerSafe(TimerSettings& t, int functions, int inputs) {
  t.function = ClampIndex(t.function, functions, 0);
  // The two-input timers treat any input but 0 as the second one; keep that one value.
  if (inputs == 2) t.inputSource = t.inputSource != 0 ? 1 : 0;
  else t.inputSource = ClampIndex(t.inputSource, inputs, 0);
  t.period = StoredPeriodMs(t.period);
  t.tdr &= 0xFFFF;
  t.pwmDuty = ClampReal(t.pwmDuty, 0.0, 100.0);
}

void MakeUartSafe(UartSettings& u) {
  u.parity = ClampIndex(u.parity, 3, 0);
  u.dataBits = ClampInt(u.dataBits, 5, 9);
  u.stopBits = ClampInt(u.stopBits, 1, 2);
}

}  // namespace cumbar
