/*
 * Builds the shared remote-control body with the Lumbra01 traits, then its defaults.
 */
#include "devices/kestan_lumbra/Lumbra01.h"

CDev_Lumbra01::CDev_Lumbra01() : lumbra::RemoteDevice(lumbra::kLumbra01Traits) {
  InitDefaults();
  InitVectorTable();
}

CDev_Lumbra01::~CDev_Lumbra01() = default;
