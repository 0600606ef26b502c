#include "devices/remote/Cumbar05.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "platform/Text.h"

namespace {

constexpr double kMaxExtMHz = 12.0;
const char* const kVref[] = {"1/8Vdd", "2/8Vdd", "3/8Vdd", "4/8Vdd", "5/8Vdd", "6/8Vdd", "7/8Vdd", "15/16Vdd"};
constexpr cumbar::PortSelectPart kPart{.i2c = false,
                                       .ports = 6,
                                       .psrPairs = 6,
                                       .seventeenFree = true,
                                       .bit = {.vector = cumbar::kPsVectorBit},
                                       .irc = {.amp = true, .ampOut = true, .vrefs = kVref, .vector = cumbar::kPsVectorIr}};

}  // namespace

CDev_Cumbar05::CDev_Cumbar05() {
  InitDefaults();
  InitVectorTable();
}

CDev_Cumbar05::~CDev_Cumbar05() = default;

// ---- Settings and records ------------------------------------------------------------------

void CDev_Cumbar05::InitDefaults() {
  clock = cumbar::DividedClock{};
  blocks = cumbar::PortSelectBlocks{};
}

bool CDev_Cumbar05::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    blocks.Read(in, kPart);
    return true;
  });
}

bool CDev_Cumbar05::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    blocks.Write(out, kPart);
    return true;
  });
}

bool CDev_Cumbar05::ReadClock(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadDividedClock(in, clock, kMaxExtMHz * 1000000);
  return true;
}

bool CDev_Cumbar05::WriteClock(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteDividedClock(out, clock);
  return true;
}

double CDev_Cumbar05::GetSystemClock() { return cumbar::DividedClockHz(clock); }

bool CDev_Cumbar05::PinHasFeature(int pin, int feature) {
  if (feature == PIN_PULLUP) return true;
  if (feature == PIN_OPEN_DRAIN) return !StartsWithNoCase(GetPinFunctionName(NameIndex(0), pin), "P0");
  return false;
}

// ---- Property groups -----------------------------------------------------------------------

bool CDev_Cumbar05::BuildClockProperties(CPropertyGrid* grid) {
  cumbar::BuildDividedClockGroup(*this, grid, clock, "Specifies the external clock frequency : 1 ~ 12MHz");
  return grid != nullptr;
}

void CDev_Cumbar05::AddPinExtraItems(CGridProperty* pinGroup, int pin) { blocks.AddPinItems(*this, pinGroup, pin); }

bool CDev_Cumbar05::BuildPeripheralProperties(CPropertyGrid* grid) {
  blocks.Build(*this, grid, kPart);
  return true;
}

// ---- Edits ---------------------------------------------------------------------------------

bool CDev_Cumbar05::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  if (!StoreIoPortProperty(prop) && !cumbar::StoreDividedClockEdit(clock, prop, kMaxExtMHz))
    blocks.StoreEdit(*this, prop);
  RefreshAll();
  return true;
}

// ---- Refresh: searches, then the grid ------------------------------------------------------

bool CDev_Cumbar05::UpdatePropertyValues(CPropertyGrid* grid) {
  blocks.Compute(GetSystemClock(), kPart);
  if (!grid) return true;
  cumbar::ShowDividedClockGroup(grid, clock);
  RefreshIoPortProperties(grid);
  blocks.Show(*this, grid, kPart);
  return true;
}

// ---- Vectors and code ----------------------------------------------------------------------

void CDev_Cumbar05::InitVectorTable() { cumbar::AddPortSelectVectors(*this, kPart.seventeenFree); }

bool CDev_Cumbar05::EmitInterruptRoutine(int vector) {
  const bool added = CDev_Parent::EmitInterruptRoutine(vector);
  if (added && vector == cumbar::kPsVectorBod) cumbar::AddBodStatusLines(*this);
  return added;
}

bool CDev_Cumbar05::GenerateCode() {
  blocks.EmitPortInit(*this, kPart);
  cumbar::EmitDividedClock(clock);
  blocks.EmitPeripherals(*this, kPart);
  return true;
}
