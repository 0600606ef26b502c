// Form: WDTR/WDTMR, an 8-bit count of BIT overflows or BIT clocks, reset or interrupt; whole block.
// The watch-dog timer of the Folvin-style parts: an 8-bit count of basic interval timer
// overflows or BIT clocks, ending in a reset or an interrupt. Its record ("WDT"), the group
// "Watch-dog timer", the edits and "void WDT_init()" with WDT_clear. A device owns one and
// passes in its interrupt enable.
#pragma once

#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct BitWdt {
  bool use = false;
  bool reset = false;    // false interrupt, true reset
  bool trigger = false;  // false BIT overflow, true BIT clock
  int count = 0;         // WDTR, 1..255 once shown

  // "WDT %d %d %d %d", first line; the count is cut to eight bits and 0 reads as 1.
  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  // The group "Watch-dog timer"; a count below 1 becomes 1 first, as the grid shows it.
  void Build(CDev_Parent& dev, CPropertyGrid* grid);
  bool StoreEdit(const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  // "void WDT_init()" with WDT_clear; `irq` enables the interrupt of the interrupt action.
  void Emit(CDev_Parent& dev, IrqEnable irq) const;
};

// The same "void WDT_init()" with WDT_clear for a part that keeps the settings as its own fields.
void EmitWdtInit(CDev_Parent& dev, bool use, bool reset, bool trigger, int count, IrqEnable irq);
// The same with the watch-dog switched to its own RC oscillator: "WDTMR |= 0x02;" after the
// setting line, commented "Use <rcClock>"; nullptr writes no such line.
void EmitWdtInit(CDev_Parent& dev, bool use, bool reset, bool trigger, int count, IrqEnable irq, const char* rcClock);
// The same for a part whose WDTMR takes other mode bits beside the action (a clock divider,
// say): `modeBits` are or'ed into the setting.
void EmitWdtInitWithMode(CDev_Parent& dev, bool use, bool reset, int modeBits, int count, IrqEnable irq,
                         const char* rcClock = nullptr);

}  // namespace common
