#include "devices/early/Quist01.h"

#include "devices/early/EarlyBlocks.h"
#include "framework/Refresh.h"

CDev_Quist01::CDev_Quist01() : blocks(early::Quist01PartTraits()) {
  InitDefaults();
  InitVectorTable();
}

CDev_Quist01::~CDev_Quist01() = default;

void CDev_Quist01::InitDefaults() { blocks.InitDefaults(); }
void CDev_Quist01::InitVectorTable() { early::AddQuist01Vectors(*this); }
double CDev_Quist01::GetSystemClock() { return blocks.GetSystemClock(); }

bool CDev_Quist01::LoadProject() {
  return LoadWith([this](const CDataReader* in) { return blocks.ReadRecords(in); });
}

bool CDev_Quist01::SaveProject() {
  return SaveWith([this](CDataWriter* out) { return blocks.WriteRecords(out); });
}

bool CDev_Quist01::ReadClock(const CDataReader* in) { return blocks.ReadClock(in); }
bool CDev_Quist01::WriteClock(CDataWriter* out) { return blocks.WriteClock(out); }

bool CDev_Quist01::BuildClockProperties(CPropertyGrid* grid) {
  blocks.BuildClockProperties(*this, grid);
  return true;
}

void CDev_Quist01::AddPinExtraItems(CGridProperty* pinGroup, int pin) { blocks.AddPinExtraItems(*this, pinGroup, pin); }

bool CDev_Quist01::BuildPeripheralProperties(CPropertyGrid* grid) {
  blocks.BuildPeripheralProperties(*this, grid);
  return true;
}

bool CDev_Quist01::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  blocks.StoreEdit(*this, prop);
  RefreshAll();
  return true;
}

bool CDev_Quist01::UpdatePropertyValues(CPropertyGrid* grid) {
  blocks.Update(*this, grid);
  return true;
}

bool CDev_Quist01::GenerateCode() {
  blocks.GenerateCode(*this);
  return true;
}
