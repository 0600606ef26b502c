/*
 * Builds the property groups for the interval timer, the buzzer and the A/D converter from values
 * the device passes in. Each builder adds a collapsed group, fills it in a fixed item order and
 * returns it, keeping no state of its own.
 */
#include "devices/blocks/system/BitBuzzerAdcGroups.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kAlign[] = {"0xNNN0", "0x0NNN"};
const char* const kAdcClock[] = {"fx/1", "fx/2", "fx/4", "fx/8"};
}  // namespace

// The period has to stay the third item: ShowSystemField later rewrites it by position 2 within
// the group of this name.
CGridProperty* BuildBitGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, double periodMs) {
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", periodMs), "Specifies the BIT period");
  return g;
}

// The frequency has to stay the second item, as later updates address it by position 1.
CGridProperty* BuildBuzzerGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, double frequencyHz) {
  CGridProperty* g = AddCollapsedGroup(grid, "Buzzer");
  dev.AddUseProperty(g, use);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", frequencyHz), "Specifies the buzzer clock frequency");
  return g;
}

CGridProperty* BuildAdcGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, bool alignRight,
                             int clockIndex, std::span<const char* const> triggers, int trigger) {
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  // Without triggers the item is left out and the two below move up one place, so they are better
  // found by name than by position.
  if (!triggers.empty())
    dev.AddComboProperty(g, ClampIndex(trigger, static_cast<int>(triggers.size()), 0), triggers, "External trigger",
                         "One of: trigger sources");
  dev.AddComboProperty(g, alignRight ? 1 : 0, kAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  dev.AddComboProperty(g, ClampIndex(clockIndex, 4, 0), kAdcClock, "Sampling Freq.", "One of: fx/1, fx/2, fx/4, fx/8");
  return g;
}

}  // namespace common
