// Bundle of several kinds: the WDT block and emitters, and the WT watch timer block and group.
// Watch-dog and watch timer blocks that devices of several folders share.
#pragma once

#include <span>
#include <string>
#include <string_view>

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
void EmitWt(CDev_Parent& dev, int periodIndex, int clockIndex, int count, bool interrupt);

// Watchdog timer: "WDT %d %d %d"; its clock choice lives in the low byte of sp_SFR0.values[0].
struct WdtBlock {
  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;
  // The second choice of the "Clock" item ("BIT OV" is the first), also named in the code's
  // "Use ..." line; nullptr for a part whose watch-dog has no clock choice (no item, no line).
  const char* clockChoice = "WDTRC";
  // A count read from a file is kept within 1..255 (else only its low byte is kept).
  bool countOneTo255 = false;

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

}  // namespace common
