// Form: WDTCR/WDTC on its own WDTRC with a window (50/75/100 %) and eight overflow periods.
// The watch-dog timer with a window on its own RC: "Use or not", "Interrupt", "WDTRC on
// Stop/Idle mode", "Window open" (50, 75, 100 %) and "Overflow (sec)" (eight periods). Its record
// "WDT use interrupt rcInStop window overflow", group, edits and "void WDT_init()" on WDTCR and
// WDTC. A device owns one and passes in its interrupt enable.
#pragma once

#include <span>

#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct WindowWdt {
  bool use = false;
  bool interrupt = false;
  bool rcInStop = false;
  int window = 0;    // 50 %, 75 %, 100 %
  int overflow = 0;  // 0.0164 .. 16.7772 s

  // The first "WDT" line; a choice outside its list becomes the first.
  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  // The same on a part whose overflow periods are `overflows` (eight texts).
  void Build(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> overflows) const;
  // An item of "Watch-dog timer" (the caller has checked the group).
  void Store(const CGridProperty* prop);
  // "void WDT_init()" when used: WDTCR, then WDTC clears and runs it.
  void Emit(CDev_Parent& dev, IrqEnable irq) const;
  // The same on a part whose WDTC takes `clearCode` to clear and run.
  void Emit(CDev_Parent& dev, IrqEnable irq, int clearCode) const;
  // The same on a part whose WDTCR opens only once `accessKey` is written to WDTIDR.
  void Emit(CDev_Parent& dev, IrqEnable irq, int clearCode, int accessKey) const;
};

}  // namespace common
