// The settings every LCD-driver part with a watch timer holds alike: the A/D converter's basic
// items, the basic interval timer, the LCD driver's common items and the watch timer. The part
// families derive from it and add their own blocks; load, save, edit and refresh run the hooked
// course.
#pragma once

#include <span>
#include <string_view>

#include "devices/kit/HookedDevice.h"

class CDev_LcdWatchPart : public common::HookedDevice {
 public:
  // `pinGroups`: the course stores pin-group edits and refreshes the pin items itself.
  explicit CDev_LcdWatchPart(bool pinGroups) : HookedDevice(pinGroups) {}
  ~CDev_LcdWatchPart() override = default;

  // A/D converter
  bool adcUse = false;
  bool adcInterrupt = false;
  bool adcDataAlign = false;
  int adcClockIndex = 0;
  // Basic interval timer
  bool bitUse = false;
  bool bitInterrupt = false;
  double bitPeriodMs = 0.0;
  int bitMultiplierIndex = 1;
  // LCD driver
  bool lcdDisplay = false;
  int lcdDutyBias = 0;
  int lcdClockIndex = 0;
  int lcdBias = 0;
  int lcdContrast = 0;
  double lcdFrameHz = 0.0;  // computed
  // Watch timer
  bool wtUse = false;
  bool wtInterrupt = false;
  int wtPeriodIndex = 0;
  int wtClockIndex = 0;
  int wtCount = 0;

 protected:
  // A stored WDT or WT count: at least 1 (a count of 0 never fires), cut to the register's `mask`.
  static int SafeCount(int value, int mask) {
    if (value < 1) return 1;
    value &= mask;
    return value == 0 ? 1 : value;
  }
  // The LCD driver's shared items: "Bias" (internal R, external R, capacitor) with "Contrast :
  // VLCD" after it, which `contrastTyped` lets the user type as well as step.
  void AddLcdBiasItems(CGridProperty* group, bool contrastTyped);
  // The duty choice (`dutyName`, `duties`), "LCD frequency" and the computed "Frame frequency",
  // which `frameReadOnly` also keeps from being typed into.
  void AddLcdDutyItems(CGridProperty* group, const char* dutyName, std::span<const char* const> duties,
                       const char* dutyHelp, bool frameReadOnly);
  // An edit of the items above or "Display"; `readInt` reads a typed contrast. False for any
  // other item.
  bool StoreLcdItem(const CGridProperty* prop, std::string_view dutyName,
                    bool (*readInt)(const CGridProperty* item, int& out));
  // The refresh's contrast visibility (with a capacitor bias only) and frame frequency.
  void ShowLcdItems(CGridProperty* group) const;
  // "void LCD_init()" with the frame comment, LCDCRH `high`, LCDCRL `low` and the contrast.
  void EmitLcdControl(int high, int low) const;

  // The settings above back to their defaults.
  void ResetLcdWatchSettings() {
    adcUse = adcInterrupt = adcDataAlign = false;
    adcClockIndex = 0;
    bitUse = bitInterrupt = false;
    bitPeriodMs = 0.0;
    bitMultiplierIndex = 1;
    lcdDisplay = false;
    lcdDutyBias = lcdClockIndex = lcdBias = lcdContrast = 0;
    lcdFrameHz = 0.0;
    wtUse = wtInterrupt = false;
    wtPeriodIndex = wtClockIndex = wtCount = 0;
  }
};
