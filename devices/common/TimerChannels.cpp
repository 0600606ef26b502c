/*
 * Moves timer channel settings between an array of channels and numbered "TMR" records, and copies
 * one channel into the structs that the timer emitters take. A project load goes through
 * ReadTimerChannels and a save through WriteTimerChannels. The records hold the user's choices but
 * not clockSelect, count or dutyCount, so those three have to be worked out after a load, before
 * TimerLinesOf or Timer0LinesOf copies them.
 */
#include "devices/common/TimerChannels.h"

#include "devices/common/UsiChannelBlocks.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace common {

// Both directions need the same threeDuties: it adds the second and third duty at the end of the
// record, and the field order here must match WriteTimerChannels.
void ReadTimerChannels(const CDataReader* in, std::span<TimerChannel> timers, bool threeDuties,
                       void (*madeSafe)(int n, TimerChannel& t)) {
  if (!in) return;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    const int n = RecordChannel(rest, static_cast<int>(timers.size()));
    if (n < 0) return;
    int skip = 0;
    // The number was already taken from the start of the record, so the scan reads it again into
    // skip just to get past it.
    TimerChannel& t = timers[static_cast<size_t>(n)];
    if (threeDuties)
      ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf %lf %lf",
                 {skip, t.use, t.interrupt, t.sixteenBit, t.extInput, t.function, t.periodMs, t.tdr, t.polarityHigh,
                  t.dutyPercent, t.dutyPercentB, t.dutyPercentC});
    else
      ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
                 {skip, t.use, t.interrupt, t.sixteenBit, t.extInput, t.function, t.periodMs, t.tdr, t.polarityHigh,
                  t.dutyPercent});
    // Runs after the scan, so the device can correct loaded values that it does not support.
    if (madeSafe) madeSafe(n, t);
  });
}

void WriteTimerChannels(CDataWriter* out, std::span<const TimerChannel> timers, bool threeDuties) {
  if (!out) return;
  for (size_t n = 0; n < timers.size(); ++n) {
    const TimerChannel& t = timers[n];
    if (threeDuties)
      out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf %lf %lf\n", static_cast<int>(n), t.use, t.interrupt, t.sixteenBit,
                  t.extInput, t.function, t.periodMs, t.tdr, t.polarityHigh, t.dutyPercent, t.dutyPercentB,
                  t.dutyPercentC);
    else
      out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf\n", static_cast<int>(n), t.use, t.interrupt, t.sixteenBit,
                  t.extInput, t.function, t.periodMs, t.tdr, t.polarityHigh, t.dutyPercent);
  }
}

WideTimerLines TimerLinesOf(int n, const TimerChannel& t, bool repeat, bool captureReady) {
  WideTimerLines l;
  l.n = n;
  l.use = t.use;
  l.interrupt = t.interrupt;
  l.extInput = t.extInput;
  l.function = t.function;
  l.periodMs = t.periodMs;
  l.dutyPercent = t.dutyPercent;
  l.polarityHigh = t.polarityHigh;
  l.repeat = repeat;
  l.clockSelect = t.clockSelect;
  l.count = t.count;
  l.dutyCount = t.dutyCount;
  l.captureReady = captureReady;
  return l;
}

EightBitTimer0 Timer0LinesOf(const TimerChannel& t, bool captureInterruptOn) {
  EightBitTimer0 v;
  v.use = t.use;
  v.interrupt = t.interrupt;
  v.external = t.extInput;
  v.function = t.function;
  v.prescalerIndex = t.clockSelect;
  v.periodMs = t.periodMs;
  v.periodCount = t.count;
  v.dutyCount = t.dutyCount;
  v.pwmDutyPercent = t.dutyPercent;
  v.captureInterruptOn = captureInterruptOn;
  return v;
}

}  // namespace common
