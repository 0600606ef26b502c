#include "devices/kestan_lumbra/Lumbra05.h"

#include "framework/Refresh.h"

namespace {

// Port 4 without analog inputs below AN3: the bits of AN0..AN2 stay clear.
const char* const kP4HighNames[] = {"AN3", "SEG37", "SEG36"};
const int kP4HighValues[] = {0x10, 0x08, 0x02};
const char* const kP4LowNames[] = {"SEG35", "SEG34", "SEG33", "SEG32", "SEG31", "EC2"};
const int kP4LowValues[] = {0x40, 0x10, 0x08, 0x04, 0x02, 0x01};
const lcddrv::Port4Table kPort4{{"P4FSRH", "P47~45", kP4HighNames, kP4HighValues},
                                {"P4FSRL", "P44~40", kP4LowNames, kP4LowValues}};

}  // namespace

CDev_Lumbra05::CDev_Lumbra05() {
  InitDefaults();
  InitVectorTable();
}

CDev_Lumbra05::~CDev_Lumbra05() = default;

void CDev_Lumbra05::InitDefaults() { settings = lcddrv::BuzzerUartLcdBody{}; }

bool CDev_Lumbra05::LoadProject() {
  return LoadWith([this](const CDataReader* in) { return lcddrv::body::ReadRecords(settings, in); });
}

bool CDev_Lumbra05::SaveProject() {
  return SaveWith([this](CDataWriter* out) { return lcddrv::body::WriteRecords(settings, out); });
}

bool CDev_Lumbra05::ReadClock(const CDataReader* in) { return lcddrv::body::ReadClock(settings, in); }
bool CDev_Lumbra05::WriteClock(CDataWriter* out) { return lcddrv::body::WriteClock(settings, out); }

double CDev_Lumbra05::GetSystemClock() { return lcddrv::body::SystemClock(settings); }

bool CDev_Lumbra05::PinHasFeature(int pin, int feature) { return lcddrv::body::PinHasFeature(*this, pin, feature); }

bool CDev_Lumbra05::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  lcddrv::body::BuildClockGroup(*this, settings, grid);
  return true;
}

bool CDev_Lumbra05::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  lcddrv::body::BuildPeripheralGroups(*this, settings, grid);
  return true;
}

bool CDev_Lumbra05::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  lcddrv::body::StoreItem(*this, settings, prop);
  RefreshAll();
  return true;
}

bool CDev_Lumbra05::UpdatePropertyValues(CPropertyGrid* grid) {
  lcddrv::body::Compute(settings);
  lcddrv::body::Show(*this, settings, grid);
  return true;
}

void CDev_Lumbra05::InitVectorTable() { lcddrv::body::InitVectors(*this); }

bool CDev_Lumbra05::GenerateCode() {
  lcddrv::body::Generate(*this, settings, kPort4);
  return true;
}
