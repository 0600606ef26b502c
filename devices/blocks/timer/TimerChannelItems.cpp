/*
 * Builds the property items of one 16-bit timer channel and updates them at the refresh. The two
 * functions share no item names or handles, only positions: ShowWideChannelItems relies on the
 * order in which BuildWideChannelItems adds the items. Adding or moving one means renumbering the
 * other side.
 */
#include "devices/blocks/timer/TimerChannelItems.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
// The order is the numbering of TimerChannel::function: 0, 1 and 2.
const char* const kFunctions[] = {"Timer", "Capture", "PWM", ""};
const char* const kPolarities[] = {"Low first", "High first", ""};

}  // namespace

void BuildWideChannelItems(CDev_Parent& dev, CGridProperty* g, int n, const TimerChannel& t,
                           std::span<const char* const> inputs, const char* inputHelp) {
  if (!g) return;
  dev.AddUseProperty(g, t.use);
  dev.AddEnableProperty("Interrupt", g, t.interrupt);
  dev.AddComboProperty(g, t.function, kFunctions, "Function", "One of: Timer, Capture, PWM");
  dev.AddComboProperty(g, t.extInput ? 1 : 0, inputs, "input source", inputHelp);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "TDR (CDR)", Fmt("0x%04X", t.tdr & 0xFFFF), "Specifies the TDR (CDR) register value");
  dev.AddComboProperty(g, t.polarityHigh ? 1 : 0, kPolarities, "PWM polarity", "One of: Low or High first");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t.dutyPercent), "Specifies the PWM duty. 20 means -> 20 vs 80");
  dev.AddOneShotProperty(g, n);
}

void ShowWideChannelItems(CGridProperty* g, const TimerChannel& t, bool periodShown) {
  if (!g) return;
  const bool pwm = t.function == 2;
  if (pwm) {
    if (CGridProperty* input = SubItem(g, 3)) {
      // Changes the display only. StoreTimerChannelEdit clears extInput when PWM is picked, so the
      // channel agrees with the option shown.
      ShowOption(input, 0);
      input->Enable(false);
    }
  } else {
    EnableItem(g, 3, true);
  }
  // Period and frequency share one condition and the TDR takes its opposite, so the user sees
  // either the time or the raw count.
  const bool clock = pwm || periodShown;
  ShowItem(g, 4, clock);
  ShowItem(g, 5, clock);
  ShowItem(g, 6, !clock);
  for (int i = 7; i <= 9; ++i) ShowItem(g, i, pwm);
  // Hidden items are filled too, so they hold current values once a mode change reveals them.
  SetItemText(g, 4, Fmt("%.6lf", t.periodMs));
  SetItemText(g, 5, Fmt("%.6lf", FrequencyOf(t.periodMs)));
  SetItemText(g, 6, Fmt("0x%04X", t.tdr & 0xFFFF));
  SetItemText(g, 8, Fmt("%.6lf", t.dutyPercent));
}

}  // namespace common
