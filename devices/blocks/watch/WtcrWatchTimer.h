// Form: WTCR period and clock, 7-bit WTDR count cleared by bit 7; WatchCountTimer is its settings struct.
// The watch timer as a member block (record "WT %d %d %d %d %d", group "Watch timer", edits,
// show, "void WT_init()") and as free functions over the fields of a part that keeps its
// settings itself.
#pragma once

#include <span>
#include <string_view>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

void EmitWt(CDev_Parent& dev, int periodIndex, int clockIndex, int count, bool interrupt);

// The register names of a watch timer's "void WT_init()" and how it clears the timer: a second
// write of the count with bit 7 set, or "|= 0x80" on the count register.
struct WtRegisters {
  const char* control;
  const char* count;
  bool clearByOr = false;
};

// Watch timer: "WT %d %d %d %d %d".
struct WtBlock {
  bool wtUse = false;
  bool wtInterrupt = false;
  int wtPeriod = 0;
  int wtClockSource = 0;
  int wtCount = 0;
  // The four "Period" options; empty for fwck/128, /8192, /16384 and /16384*(WTR+1).
  std::span<const char* const> periods = {};
  // Period and clock read from a file are kept in their lists and the count within 1..127,
  // whether the record is there or not (else only a record's count is cut to seven bits).
  bool countOneTo127 = false;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid);
  void Store(const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev, int vector) const;
  void Emit(CDev_Parent& dev, const WtRegisters& regs, IrqEnable irq) const;
  // The count cut to its 7-bit data register, where 0 is no period; the period and clock choices
  // outside their four options become the first.
  void MakeSafe();
};

// The "Watch timer" group of a part that keeps the watch timer in fields of its own: "Use or
// not", "Interrupt", "Period" (the part's four `periods`), "Clock source" (fSub, fx/256, fx/128,
// fx/64) and "WTR (7bit Hex)"; a count below 1 is raised to 1 first.
void BuildWatchTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> periods, bool use,
                          bool interrupt, int period, int clockSource, int& count);
// An edit of that group (a typed count is cut to seven bits, 0 becomes 1); false when `group`
// is not "Watch timer".
bool StoreWatchTimerEdit(std::string_view group, const CGridProperty* prop, bool& use, bool& interrupt, int& period,
                         int& clockSource, int& count);

// "WT %d %d %d %d %d": use, interrupt, period, clock source, count. A reader takes the first line
// with its tag and says whether it was there.
bool ReadWtRecord(const CDataReader* in, bool& use, bool& interrupt, int& periodIndex, int& clockIndex, int& count);
void WriteWtRecord(CDataWriter* out, bool use, bool interrupt, int periodIndex, int clockIndex, int count);

// "Watch timer": "Use or not", "Interrupt", "Period", "Clock source" and the count, "WTR (7bit
// Hex)" or, with `sixteenBitCount`, "WTR (16bit Hex)". A count below 1 is kept as 1.
CGridProperty* BuildWtGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, int periodIndex,
                            int clockIndex, int& count, bool sixteenBitCount = false);
// What the refresh shows in "Watch timer" when `g` is that group: the count (four hex digits
// with `sixteenBitCount`).
void ShowWtCount(CGridProperty* g, int count, bool sixteenBitCount = false);

}  // namespace common
