#include "devices/kestan_lumbra/Lumbra02.h"

CDev_Lumbra02::CDev_Lumbra02() : lumbra::RemoteDevice(lumbra::kLumbra02Traits) {
  InitDefaults();
  InitVectorTable();
}

CDev_Lumbra02::~CDev_Lumbra02() = default;

void CDev_Lumbra02::InitDefaults() {
  RemoteDevice::InitDefaults();
  // The larger twin starts with its watch-dog on, resetting at the longest period.
  settings.wdt.wdtUse = true;
  settings.wdt.wdtReset = true;
  settings.wdt.wdtCount = 0xFF;
}
