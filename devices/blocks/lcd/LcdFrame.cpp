/*
 * Reads and writes the LCD record through references to a driver's own fields, and computes the
 * frame frequency from the clock and duty choices.
 */
#include "devices/blocks/lcd/LcdFrame.h"

#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace common {

// False means there was no record, and the caller's fields keep their values.
bool ReadLcdRecord(const CDataReader* in, const LcdRecord& r) {
  auto rest = in ? in->FindFirst("LCD") : std::nullopt;
  if (rest)
    ScanRecord(*rest, "%d %d %d %d %d %d %d",
               {r.display, r.ownSwitch, r.biasResistor, r.dutyBias, r.clockIndex, r.bias, r.contrast});
  return rest.has_value();
}

void WriteLcdRecord(CDataWriter* out, const LcdRecord& r) {
  if (out)
    out->Printf("LCD %d %d %d %d %d %d %d\n", r.display, r.ownSwitch, r.biasResistor, r.dutyBias, r.clockIndex, r.bias,
                r.contrast);
}

double LcdFrameHz(double fx, int wtClockIndex, int lcdClockIndex, std::span<const int> dutyDivisors, int dutyIndex) {
  static const int kDivide[] = {256, 128, 64, 32};
  // Any index other than 0, 1 or 2 selects fx / 64. With both indexes 0 and a duty divisor of 4,
  // 32768 / 256 / 4 gives 32 Hz.
  const double in = wtClockIndex == 0 ? 32768.0 : wtClockIndex == 1 ? fx / 256 : wtClockIndex == 2 ? fx / 128 : fx / 64;
  return in / kDivide[ClampIndex(lcdClockIndex, 4, 0)] /
         dutyDivisors[static_cast<size_t>(ClampIndex(dutyIndex, static_cast<int>(dutyDivisors.size()), 0))];
}

}  // namespace common
