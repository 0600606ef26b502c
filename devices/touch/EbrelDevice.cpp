/*
 * Takes one Ebrel part from the form's defaults through reading and writing records, building
 * property groups and storing edits to emitting init code. The shared blocks are handled here;
 * writing, building and emitting also call the part's hooks with a Slot, so its own items land at
 * a fixed place among the shared ones. The settings live in the block members, and BestFitBit
 * writes its divider and period back there for GenerateCode to use.
 */
#include "devices/touch/EbrelDevice.h"

#include "devices/kit/Searches.h"
#include "devices/touch/EbrelCommon.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "platform/Text.h"

using ebrel::Slot;

namespace {

constexpr int kVecWdt = 21;

}  // namespace

void CEbrelDevice::InitDefaults() {
  bit = common::BitBlock{};
  bitDivider = form_.bitDivider;
  ext = common::ExtIntBlock{};
  // The form's values go in after their block is replaced, since assigning a fresh block would
  // wipe them.
  ext.entryCount = form_.extEntries;
  pwm = ebrel::PwmGenerator{};
  wdt = common::WdtBlock{};
  wdt.clockChoice = form_.wdtClock;
}

bool CEbrelDevice::ReadRecords(const CDataReader* in) {
  bit.Read(in);
  ext.Read(in);
  if (HasPwm()) pwm.Read(in);
  ReadOwnRecords(in);
  return wdt.Read(in);
}

bool CEbrelDevice::WriteRecords(CDataWriter* out) {
  bit.Write(out);
  WriteOwnRecords(out, Slot::AfterBit);
  ext.Write(out);
  if (HasPwm()) pwm.Write(out);
  WriteOwnRecords(out, Slot::AfterExtInt);
  wdt.Write(out);
  WriteOwnRecords(out, Slot::AfterWdt);
  return true;
}

bool CEbrelDevice::ReadGeneral(const CDataReader* in) {
  // The base read fills pwmMode from the "_PWM_" record, so it has to run before the Timer1 entry
  // is checked.
  if (!CDev_Parent::ReadGeneral(in)) return false;
  // Timer1's "One Shot/Repeat" is a two-choice item; the code tests the value for non-zero.
  if (form_.timer1OneShot && pwmMode[1] != 0 && pwmMode[1] != 1) pwmMode[1] = 0;
  return true;
}

bool CEbrelDevice::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return true;
  bit.Build(*this, grid);
  BuildOwnGroups(grid, Slot::AfterBit);
  ext.BuildExt(*this, grid);
  if (form_.keys) ext.BuildKey(*this, grid);
  if (HasPwm()) pwm.Build(*this, grid);
  BuildOwnGroups(grid, Slot::AfterExtInt);
  wdt.Build(*this, grid);
  BuildOwnGroups(grid, Slot::AfterWdt);
  return true;
}

void CEbrelDevice::StoreEdit(const std::string& group, CGridProperty* prop) {
  // The part's own groups are asked first, so a part can claim a name that one of the shared tests
  // below would also match.
  if (StoreOwnEdit(group, prop)) {
    // stored
  } else if (!group.empty() && group[0] == '#') {
    StoreIoPortProperty(prop);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    bit.Store(prop);
  } else if (StartsWithNoCase(group, "EINT") || (form_.keys && StartsWithNoCase(group, "KEY"))) {
    ext.Store(prop);
  } else if (HasPwm() && StartsWithNoCase(group, "PWM")) {
    pwm.Store(prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    wdt.Store(*this, prop);
  }
}

void CEbrelDevice::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (ShowOwnGroup(g)) {
    // shown
  } else if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
  } else if (StartsWithNoCase(name, "Basic")) {
    bit.Show(g);
  } else if (HasPwm() && StartsWithNoCase(name, "PWM")) {
    pwm.Show(g);
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    wdt.Show(g);
  }
}

void CEbrelDevice::BestFitBit(double fx) {
  // The clock code waits for the crystal with "BITCR = 0x09" as 16 ms at 1 MHz, so BITCR
  // counts 2^(n+1) x 4096 clocks on every Ebrel part.
  const common::BitFit r = common::FitBit(fx / 4096, bit.bitPeriodMs);
  bitDivider = r.index;
  // The wanted period is replaced by the one the fit returns, so the next search starts from that
  // value.
  bit.bitPeriodMs = r.periodMs;
}

bool CEbrelDevice::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  if (bit.bitUse) common::EmitBit(*this, bitDivider, bit.bitPeriodMs, bit.bitInterrupt);
  EmitOwnInit(Slot::AfterBit);
  EmitExINTInit();
  if (HasPwm()) pwm.Emit(*this, form_.pwm0Names, form_.pwm1Names);
  EmitOwnInit(Slot::AfterExtInt);
  wdt.Emit(*this, kVecWdt);
  EmitOwnInit(Slot::AfterWdt);
  return true;
}

int CEbrelDevice::EintPolarities(int count) {
  int pol = 0;
  for (int n = 0; n < count; ++n) {
    const common::ExtIntBlock::Entry& e = ext.extInt[n];
    if (!e.use) continue;
    const std::string name = Fmt("EINT%d", n);
    if (FindPinBySelectedFunction(name) < 1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
    // The + 1 leaves 0 as the field of an unused entry. With entry 0 at detection 0, entry 1
    // unused and entry 2 at detection 2, the fields are 1, 0 and 3, so pol is 1 | 3 << 4 = 49.
    pol |= (ClampIndex(e.detection, 3, 0) + 1) << (2 * n);
  }
  return pol;
}
