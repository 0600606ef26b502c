#include "devices/kestan_lumbra/Lumbra02.h"

#include "framework/Refresh.h"

namespace {
constexpr const lumbra::RemoteTraits& kTraits = lumbra::kLumbra02Traits;
}  // namespace

CDev_Lumbra02::CDev_Lumbra02() {
  InitDefaults();
  InitVectorTable();
}

CDev_Lumbra02::~CDev_Lumbra02() = default;

void CDev_Lumbra02::InitDefaults() {
  clkFlag = false;
  clkMode = 0;
  clkFreq = 8000000.0;
  settings = lumbra::RemoteSettings{};
  // The larger twin starts with its watch-dog on, resetting at the longest period.
  settings.wdtUse = true;
  settings.wdtResetAction = true;
  settings.wdtCount = 0xFF;
}

bool CDev_Lumbra02::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    lumbra::NormaliseClock(*this);
    return lumbra::ReadRecords(settings, in, kTraits);
  });
}

bool CDev_Lumbra02::SaveProject() {
  return SaveWith([this](CDataWriter* out) { return lumbra::WriteRecords(settings, out, kTraits); });
}

double CDev_Lumbra02::GetSystemClock() { return lumbra::SystemClock(*this); }

bool CDev_Lumbra02::PinHasFeature(int pin, int feature) {
  (void)pin;
  return feature == PIN_PULLUP || feature == PIN_OPEN_DRAIN;
}

bool CDev_Lumbra02::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  lumbra::BuildClockGroup(*this, grid);
  return true;
}

bool CDev_Lumbra02::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  lumbra::BuildPeripheralGroups(*this, settings, grid, kTraits);
  return true;
}

void CDev_Lumbra02::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  lumbra::AddPinChangeItem(*this, settings, pinGroup, pin);
}

bool CDev_Lumbra02::OnPropertyChanged(CGridProperty* prop) {
  lumbra::StoreItem(*this, settings, prop, kTraits);
  RefreshAll();
  return true;
}

bool CDev_Lumbra02::UpdatePropertyValues(CPropertyGrid* grid) {
  lumbra::Compute(*this, settings, kTraits);
  lumbra::Show(*this, settings, grid, kTraits);
  return true;
}

void CDev_Lumbra02::InitVectorTable() { lumbra::InitVectors(*this); }

bool CDev_Lumbra02::GenerateCode() {
  lumbra::Generate(*this, settings, kTraits);
  return true;
}
