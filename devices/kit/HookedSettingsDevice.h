// A hooked device whose settings are one struct with their reset values as its initialisers: a
// new project resets them all at once, so the part writes no reset of its own.
#pragma once

#include "devices/kit/HookedDevice.h"

namespace common {

template <class Settings>
class HookedSettingsDevice : public HookedDevice, public Settings {
 public:
  using HookedDevice::HookedDevice;
  void InitDefaults() override { static_cast<Settings&>(*this) = Settings{}; }
};

}  // namespace common
