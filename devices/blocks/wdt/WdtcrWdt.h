// Form: WDTCR/WDTDR, an 8-bit count, reset or interrupt, optional WDTRC clock; BitWdt is WDTR/WDTMR.
// The watch-dog timer on WDTCR/WDTDR with its "void WDT_clear()", as a member block (record "WDT
// %d %d %d", group "Watch-dog timer", edits, show, init) and as free functions over the fields
// of a part that keeps its settings itself.
#pragma once

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

// `wdtrc`: the watch-dog runs on its own RC oscillator (parts that offer the choice).
void EmitWdt(CDev_Parent& dev, int count, bool reset, bool wdtrc = false);
// For parts with a third action (free run: no reset, no interrupt) the interrupt line has a
// flag of its own.
void EmitWdt(CDev_Parent& dev, int count, bool reset, bool wdtrc, bool interrupt);
// The same with the part's own interrupt enable (the others enable IE3 bit 3, vector 21).
void EmitWdt(CDev_Parent& dev, int count, bool reset, bool wdtrc, bool interrupt, IrqEnable irq);

// Watchdog timer: "WDT %d %d %d"; its clock choice lives in the low byte of sp_SFR0.values[0].
struct WdtBlock {
  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;
  // The second choice of the "Clock" item ("BIT OV" is the first), also named in the code's
  // "Use ..." line; nullptr for a part whose watch-dog has no clock choice (no item, no line).
  const char* clockChoice = "WDTRC";
  // How a count read from a file is made safe: its low byte kept (Cut); that, with 0, which is
  // no period, read as 1 (CutNonZero); or kept within 1..255 (Clamp, also with no record).
  enum class CountRead { Cut, CutNonZero, Clamp };
  CountRead countRead = CountRead::Cut;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid);
  void Store(CDev_Parent& dev, const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev, int vector) const;
  // The same function on a part whose registers are WDTR and WDTMR, with its interrupt `irq`.
  void EmitWdtmr(CDev_Parent& dev, IrqEnable irq) const;
  // The count cut to its 8-bit data register, where 0 is no period (the grid's edits make the
  // same cut).
  void MakeSafe();
};

// The watch-dog counted in WDTR of the early-series parts (emitted on WDTR/WDTMR): no clock
// choice, and a count of 0 read as 1.
inline constexpr WdtBlock kWdtrCount{.clockChoice = nullptr, .countRead = WdtBlock::CountRead::CutNonZero};

// "WDT %d %d %d": use, reset (else interrupt), count. A reader takes the first line with its tag
// and says whether it was there.
bool ReadWdtRecord(const CDataReader* in, bool& use, bool& reset, int& count);
void WriteWdtRecord(CDataWriter* out, bool use, bool reset, int count);
// "Watch-dog timer": "Use or not", "Action" and "WDTR (8bit Hex)" (a count below 1 is kept as
// 1), then, for a part whose watch-dog can run on its own RC oscillator (`clockChoice` 0 or 1),
// "Clock" (BIT OV or WDTRC).
CGridProperty* BuildWdtGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool reset, int& count,
                             int clockChoice = -1);
// An edit of the three items above; false for any other item ("Clock" is the part's own). A
// typed count of 0 is kept as 1, since a count of 0 never fires.
bool StoreWdtItem(const CGridProperty* prop, bool& use, bool& reset, int& count);

}  // namespace common
