// Form: the grid sub-group of a 16-bit TimerChannel counting the clock or an external input.
// The sub-group of a 16-bit timer channel (TimerChannel) that counts the clock or an external
// input: "Use or not", "Interrupt", "Function" (Timer, Capture, PWM), "input source", period,
// frequency, TDR, PWM polarity and duty, and the one-shot item; and what the refresh shows of it.
#pragma once

#include <span>

#include "devices/blocks/timer/TimerChannels.h"

class CDev_Parent;
class CGridProperty;

namespace common {

// `inputs` the two "input source" options (clock first), `inputHelp` their help.
void BuildWideChannelItems(CDev_Parent& dev, CGridProperty* g, int n, const TimerChannel& t,
                           std::span<const char* const> inputs, const char* inputHelp);
// A PWM runs on the clock: its input shows "Clock", disabled. Outside PWM the period and the
// frequency show where `periodShown` (a count on the clock), the TDR otherwise.
void ShowWideChannelItems(CGridProperty* g, const TimerChannel& t, bool periodShown);

}  // namespace common
