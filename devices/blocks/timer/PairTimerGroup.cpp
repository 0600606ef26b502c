/*
 * Adapts the shared pair-timer code in `common` to an 8-bit Timer0/Timer1 pair by handing it
 * prescaler tables, select codes, pin names and registers. The fits leave counts in the timers,
 * from which both init functions are then written. The refresh chooses a display for each
 * sub-group by its timer number.
 */
#include "devices/blocks/timer/PairTimerGroup.h"

#include "framework/DeviceKit.h"

namespace early {

namespace {
const int kTimer0Prescalers[] = {2, 4, 16, 64, 256, 1024, 4096};
const int kTimer1Prescalers[] = {1, 2, 16};
// Each input code follows its table's last index: seven divisors take 0..6, three take 0..2.
constexpr int kTimer0ExternalSelect = 7;
constexpr int kTimer1Timer0Select = 3;
}  // namespace

void FitPairLowerTimer(common::JoinedTimer& timer0, double fx) {
  static const common::TimerFitRule rule = {kTimer0Prescalers, kTimer0ExternalSelect, {}};
  // No lower timer is passed, as the rule has no `lowerPrescalers`.
  common::FitPairTimer(timer0, nullptr, fx, rule, timer0.bit16 ? 65535 : 255);
}

void FitPairUpperTimer(common::JoinedTimer& timer1, const common::JoinedTimer& timer0, double fx) {
  // PWM: the largest prescaler first, so on equal error the smaller one wins.
  static const common::TimerFitRule rule = {kTimer1Prescalers, kTimer1Timer0Select, kTimer0Prescalers, 1023, 1};
  common::FitPairTimer(timer1, &timer0, fx, rule, 255);
}

void EmitEightBitPair(CDev_Parent& dev, std::span<const common::JoinedTimer> timers,
                      std::span<const common::DetectionInput> ext, const EightBitPairWiring& w) {
  // The joined capture value 0x5C is the joined timer value 0x4C with bit 4 added.
  const common::TimerPairRegs regs = {.lower = 0, .ecPin = "EC0", .lowerOutput = "T0", .upperOutput = "T1",
                                      .joinedTimer = 0x4C, .joinedCapture = 0x5C,
                                      .inputSelect = kTimer1Timer0Select, .pwmHigh = w.pwmHigh,
                                      .pwmPeriod = w.pwmPeriod, .pwmDuty = w.pwmDuty, .pwmPinOwner = "PWM1",
                                      .lowerIrq = w.lowerIrq, .upperIrq = w.upperIrq};
  // Both spans must hold at least two entries.
  common::EmitLowerTimer(dev, timers[0], regs, ext[0].use && ext[0].interrupt);
  common::EmitUpperTimer(dev, timers[1], timers[0], regs, ext[1].use && ext[1].interrupt);
}

void ShowPairTimerGroup(CGridProperty* group, std::span<const common::JoinedTimer> timers, int pwmMask, bool hide) {
  const int count = static_cast<int>(timers.size());
  for (int s = 0; s < group->GetSubItemsCount(); ++s) {
    CGridProperty* sub = group->GetSubItem(s);
    const int n = ChannelDigit(sub->GetName(), 5, count);
    if (!sub->IsGroup() || n < 0) continue;
    const common::JoinedTimer& t = timers[static_cast<size_t>(n)];
    // With a `pwmMask` of 0x0C, Timer2 and Timer3 get PWM items and Timer4 does not.
    if (n == 0) common::ShowLowerTimerItems(sub, t, hide);
    else if (n == 1) common::ShowUpperTimerItems(sub, t, timers[0], 1, common::UpperUse::Reshow, hide);
    else common::ShowWideTimerItems(sub, t, (pwmMask >> n) & 1, hide);
  }
}

}  // namespace early
