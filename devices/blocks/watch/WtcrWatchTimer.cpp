/*
 * Carries watch timer settings between a project record, a property group and generated init code.
 * WtBlock is a thin layer that hands its fields to the free functions below, which work on
 * references so that parts with fields of their own can share them. The record functions do no
 * range checks: WtBlock::Read limits what it loads, the edits limit a typed count, and Emit masks
 * each value again. The item labels and their order tie building, editing and refreshing together.
 */
#include "devices/blocks/watch/WtcrWatchTimer.h"

#include <string>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kWtPeriod[] = {"Fwck/128", "Fwck/8192", "Fwck/16384", "Fwck/16384*(WTR+1)", ""};
const char* const kWtClock[] = {"fSub", "fx/256", "fx/128", "fx/64", ""};
}  // namespace

// Emit returns at once for an unused timer, so the block is marked used here and the function is
// written on each call; whether the timer is used is for the caller to decide.
void EmitWt(CDev_Parent& dev, int periodIndex, int clockIndex, int count, bool interrupt) {
  WtBlock wt{.wtUse = true, .wtInterrupt = interrupt, .wtPeriod = periodIndex, .wtClockSource = clockIndex, .wtCount = count};
  wt.Emit(dev, 20);
}

bool WtBlock::Read(const CDataReader* in) {
  if (!in) return false;
  if (ReadWtRecord(in, wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount)) {
    wtPeriod = ClampIndex(wtPeriod, 4, 0);
    wtClockSource = ClampIndex(wtClockSource, 4, 0);
    if (!countOneTo127) wtCount &= 0x7F;
  }
  // This runs even when no record was found, so a count still at its initial 0 leaves as 1. A
  // stored 200 is limited to 127 here, where the mask above would make it 72.
  if (countOneTo127) {
    wtPeriod = ClampIndex(wtPeriod, 4, 0);
    wtClockSource = ClampIndex(wtClockSource, 4, 0);
    wtCount = ClampInt(wtCount, 1, 127);
  }
  return true;
}

bool WtBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  WriteWtRecord(out, wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount);
  return true;
}

void WtBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) {
  BuildWatchTimerGroup(dev, grid, periods.empty() ? std::span<const char* const>(kWtPeriod) : periods, wtUse,
                       wtInterrupt, wtPeriod, wtClockSource, wtCount);
}

void WtBlock::Store(const CGridProperty* prop) {
  // The name passed is the one the function tests for, so that test cannot fail here. The caller
  // must already know that the item belongs to this group.
  StoreWatchTimerEdit("Watch timer", prop, wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount);
}

// Index 4 is the count, the fifth item AddWtItems adds. A change to that order must be followed
// here, in ShowWtCount and in WatchCountTimer::Show.
void WtBlock::Show(CGridProperty* group) const { SetItemText(group, 4, Fmt("0x%02X", wtCount)); }

void WtBlock::Emit(CDev_Parent& dev, int vector) const { Emit(dev, {"WTCR", "WTDR"}, {"IE3", 0x04, vector}); }

void WtBlock::Emit(CDev_Parent& dev, const WtRegisters& regs, IrqEnable irq) const {
  if (!wtUse) return;
  const FuncHeader h("void WT_init()");
  OpenInitFunction(h, "initialize Watch timer");
  AddCodeLine("setting", h, Fmt("%s = 0x%02X;", regs.control, 0x80 | ((wtPeriod & 3) * 4) | (wtClockSource & 3)));
  AddCodeLine("set duty", h, Fmt("%s = 0x%02X;", regs.count, wtCount & 0x7F));
  // The plain assignment repeats the count beside bit 7, since 0x80 alone would put 0 in the low
  // seven bits: a count of 0x14 gives 0x94.
  if (regs.clearByOr) AddCodeLine("clear WT", h, Fmt("%s |= 0x80;", regs.count));
  else AddCodeLine("clear WT", h, Fmt("%s = 0x%02X;", regs.count, (wtCount & 0x7F) | 0x80));
  if (wtInterrupt) EmitIrqEnable(dev, h, irq, "Enable WT interrupt");
}

namespace {
// The period and clock are clamped for display alone: a field out of range shows the first choice
// but keeps its own number until it is edited.
void AddWtItems(CDev_Parent& dev, CGridProperty* g, std::span<const char* const> periods, bool use, bool interrupt,
                int period, int clockSource, int count, bool sixteenBitCount) {
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  dev.AddComboProperty(g, ClampIndex(period, 4, 0), periods, "Period", "One of: Watch timer periods");
  dev.AddComboProperty(g, ClampIndex(clockSource, 4, 0), kWtClock, "Clock source",
                       "One of: Fsub(Sub freq.) or Fx(Main freq.)");
  if (sixteenBitCount)
    AddTextProperty(g, "WTR (16bit Hex)", Fmt("0x%04X", count), "Specifies Watch timer's 16bit count value");
  else
    AddTextProperty(g, "WTR (7bit Hex)", Fmt("0x%02X", count), "Specifies Watch timer's 7bit count value");
}
}  // namespace

void BuildWatchTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> periods, bool use,
                          bool interrupt, int period, int clockSource, int& count) {
  CGridProperty* g = AddCollapsedGroup(grid, "Watch timer");
  if (!g) return;
  // The reference changes the caller's own field, so the count shown is also the one saved and
  // emitted. When no group could be made, the count stays as it was.
  if (count < 1) count = 1;
  AddWtItems(dev, g, periods, use, interrupt, period, clockSource, count, false);
}

// True means that the edit was meant for this group, not that a field changed: an item with no
// matching label also returns true and leaves the fields alone.
bool StoreWatchTimerEdit(std::string_view group, const CGridProperty* prop, bool& use, bool& interrupt, int& period,
                         int& clockSource, int& count) {
  if (!EqualsNoCase(group, "Watch timer")) return false;
  const int index = CDev_Parent::GetComboIndex(prop);
  int hex = 0;
  if (StoreUseOrInterrupt(prop, use, interrupt)) return true;
  // A count is stored when ReadHexItem accepts the text: 0x85 is cut to 0x05, and 0x80 is cut to 0
  // and so kept as 1.
  if (IsNamed(prop, "Period")) period = index;
  else if (IsNamed(prop, "Clock source")) clockSource = index;
  else if (IsNamed(prop, "WTR (7bit Hex)") && ReadHexItem(prop, hex)) count = (hex & 0x7F) ? (hex & 0x7F) : 1;
  return true;
}

void WtBlock::MakeSafe() {
  wtCount &= 0x7F;
  if (wtCount == 0) wtCount = 1;
  wtPeriod = ClampIndex(wtPeriod, 4, 0);
  wtClockSource = ClampIndex(wtClockSource, 4, 0);
}


// With a null reader or no record the fields keep their values. Nothing is brought into range
// here, so the caller must do that before using them.
bool ReadWtRecord(const CDataReader* in, bool& use, bool& interrupt, int& periodIndex, int& clockIndex, int& count) {
  auto rest = in ? in->FindFirst("WT") : std::nullopt;
  if (rest) ScanRecord(*rest, "%d %d %d %d %d", {use, interrupt, periodIndex, clockIndex, count});
  return rest.has_value();
}

void WriteWtRecord(CDataWriter* out, bool use, bool interrupt, int periodIndex, int clockIndex, int count) {
  if (out) out->Printf("WT %d %d %d %d %d\n", use, interrupt, periodIndex, clockIndex, count);
}

CGridProperty* BuildWtGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, int periodIndex,
                            int clockIndex, int& count, bool sixteenBitCount) {
  // There is a lower limit only, which leaves a 16-bit count whole.
  if (count < 1) count = 1;
  CGridProperty* g = AddCollapsedGroup(grid, "Watch timer");
  AddWtItems(dev, g, kWtPeriod, use, interrupt, periodIndex, clockIndex, count, sixteenBitCount);
  return g;
}

// Item 4 means the count in this group alone, so a null group or one of another name is left
// untouched.
void ShowWtCount(CGridProperty* g, int count, bool sixteenBitCount) {
  if (g && EqualsNoCase(g->GetName(), "Watch timer"))
    SetItemText(g, 4, sixteenBitCount ? Fmt("0x%04X", count) : Fmt("0x%02X", count));
}

}  // namespace common
