// Form: any TimerChannel (8-bit T0/T1, 16-bit): the period searches written back into it.
// The period searches of the timer channels (TimerChannel) that the 8-bit Timer0 and Timer1 and
// the 16-bit timers run alike: each writes the clock code, the count and the achieved period and
// duty back into the channel.
#pragma once

#include <span>

#include "devices/kit/Searches.h"
#include "devices/blocks/timer/TimerChannels.h"

namespace common {

// A clock search's result: the clock code (`codeOffset` past the prescaler's index), the
// count and the period reached.
void TakeClockFit(TimerChannel& t, const ClockFit& r, int codeOffset = 0);

// An 8-bit timer whose PWM runs over the full 256 counts (FitTimer0Pwm) and whose external input
// counts to the TDR value (its bits of `tdrMask`); otherwise the Timer0 prescalers' search.
void FitEightBitChannel(TimerChannel& t, double fx, int tdrMask);

// Timer1: its PWM splits the period into two phases (FitTimer1Pwm); should no split fit, the
// last register values stay. Otherwise the divider search with 4..256 counts.
void FitTimer1Channel(TimerChannel& t, double fx);

// A 16-bit timer: an external input (not for PWM) counts to the TDR value (its bits of
// `tdrMask`); otherwise the search over `prescalers` with 4..65536 counts, then the PWM duty's.
void FitWideChannel(TimerChannel& t, double fx, std::span<const int> prescalers, int tdrMask);

// A 16-bit timer counting the matches of `source` (clock code `code`): a source on its external
// input has no period to search from, so the TDR value (its bits of `tdrMask`) is the count;
// otherwise the count of source periods nearest the requested period, 4..65536.
void FitMatchCount(TimerChannel& t, const TimerChannel& source, int code, int tdrMask);

// A 16-bit timer whose external input is the matches of `source`: with the source on the clock,
// the multiple of its period nearest the one asked (4..65536 matches); with the source on its
// own input, the TDR value as for any external count. Otherwise as FitWideChannel.
void FitMatchCountChannel(TimerChannel& t, const TimerChannel& source, double fx, std::span<const int> prescalers,
                          int tdrMask);

}  // namespace common
