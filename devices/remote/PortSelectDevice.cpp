/*
 * Joins the port-selection blocks to the device hooks, then adds a clock on top whose hooks all
 * work on the one `clock` record. Defaults reset both the clock and the blocks, and the system
 * clock is worked out from the record at each call, not stored.
 */
#include "devices/remote/PortSelectDevice.h"

#include "framework/DeviceKit.h"
#include "platform/Text.h"

namespace cumbar {

// ---- Settings ------------------------------------------------------------------------------

void PortSelectDevice::InitDefaults() { blocks = PortSelectBlocks{}; }

// Pull-up is granted on any pin, open drain on any pin whose name does not start with "P0": "P03"
// is refused, "P13" accepted.
bool PortSelectDevice::PinHasFeature(int pin, int feature) {
  if (feature == PIN_PULLUP) return true;
  if (feature == PIN_OPEN_DRAIN) return !StartsWithNoCase(GetPinFunctionName(NameIndex(0), pin), "P0");
  return false;
}

// ---- Vectors and code ----------------------------------------------------------------------

void PortSelectDevice::InitVectorTable() { AddPortSelectVectors(*this, part_.seventeenFree); }

bool PortSelectDevice::EmitInterruptRoutine(int vector) {
  const bool added = CDev_Parent::EmitInterruptRoutine(vector);
  // The status lines follow only a true result from the base class, so a call that emitted no BOD
  // routine adds no stray lines.
  if (added && vector == kPsVectorBod) AddBodStatusLines(*this);
  return added;
}

void PortSelectDevice::EmitPortInit() { blocks.EmitPortInit(*this, part_); }

// ---- The divided external clock ------------------------------------------------------------

void DividedClockDevice::InitDefaults() {
  clock = DividedClock{};
  PortSelectDevice::InitDefaults();
}

bool DividedClockDevice::ReadClock(const CDataReader* in) {
  if (!in) return false;
  // The limit is held in MHz but the record reader takes Hz, so 12 becomes 12000000 here;
  // StoreClockEdit passes the MHz value as it is.
  ReadDividedClock(in, clock, maxExtMHz_ * 1000000);
  return true;
}

bool DividedClockDevice::WriteClock(CDataWriter* out) {
  if (!out) return false;
  WriteDividedClock(out, clock);
  return true;
}

double DividedClockDevice::GetSystemClock() { return DividedClockHz(clock); }

bool DividedClockDevice::BuildClockProperties(CPropertyGrid* grid) {
  BuildDividedClockGroup(*this, grid, clock, extHelp_);
  return grid != nullptr;
}

bool DividedClockDevice::StoreClockEdit(const CGridProperty* prop) { return StoreDividedClockEdit(clock, prop, maxExtMHz_); }

void DividedClockDevice::ShowClock(CPropertyGrid* grid) { ShowDividedClockGroup(grid, clock); }

void DividedClockDevice::EmitClockInit() { EmitDividedClock(clock); }

}  // namespace cumbar
