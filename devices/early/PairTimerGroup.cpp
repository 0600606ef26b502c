/*
 * Matches each sub-group to a timer by the digit after the five letters of "Timer", and skips
 * plain items and names without a usable digit before indexing the span, since a negative n would
 * read outside it.
 */
#include "devices/early/PairTimerGroup.h"

#include "framework/DeviceKit.h"

namespace early {

void ShowPairTimerGroup(CGridProperty* group, std::span<const common::JoinedTimer> timers, int pwmMask, bool hide) {
  const int count = static_cast<int>(timers.size());
  for (int s = 0; s < group->GetSubItemsCount(); ++s) {
    CGridProperty* sub = group->GetSubItem(s);
    const int n = ChannelDigit(sub->GetName(), 5, count);
    if (!sub->IsGroup() || n < 0) continue;
    const common::JoinedTimer& t = timers[static_cast<size_t>(n)];
    if (n == 0) common::ShowLowerTimerItems(sub, t, hide);
    else if (n == 1) common::ShowUpperTimerItems(sub, t, timers[0], 1, common::UpperUse::Reshow, hide);
    else common::ShowWideTimerItems(sub, t, (pwmMask >> n) & 1, hide);
  }
}

}  // namespace early
