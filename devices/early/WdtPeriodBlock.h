// The watchdog whose period the engineer requests in milliseconds, as Orvan01 and Pelda01 keep
// it: the settings, the "WDT" record, the group "Watch-dog timer" and its edits. What differs
// between the parts (defaults, the clock choices of the search, the generated code) stays with
// each device.
#pragma once

#include "devices/early/TimerItems.h"
#include "framework/DeviceKit.h"

namespace early {

struct WdtPeriodSettings {
  bool use = false;
  bool reset = false;      // action on time-out: false interrupt, true reset
  double periodMs = 1.0;   // requested, then replaced by the achieved period
  int clockSelect = 0;     // computed: the part's WDTMR clock code
  int countReg = 0;        // computed: WDTR, count - 1 (3..255)
};

// "WDT %d %d %lf": the first line holding the record; a short line changes only what it holds.
bool ReadWdtPeriodRecord(WdtPeriodSettings& s, const CDataReader* in);
bool WriteWdtPeriodRecord(const WdtPeriodSettings& s, CDataWriter* out);

// "Use or not", "Action", "Period (ms)", "Frequency (Hz)", added collapsed.
CGridProperty* BuildWdtPeriodGroup(CDev_Parent& dev, CPropertyGrid* grid, const WdtPeriodSettings& s);
// Stores an edited item of the group; text that does not read as a number keeps the value.
void StoreWdtPeriodEdit(WdtPeriodSettings& s, const CGridProperty* prop);
// The achieved period and its frequency, after the part's search.
void ShowWdtPeriodGroup(CGridProperty* group, const WdtPeriodSettings& s);

// The lines of "void WDT_init()" (opened by the part) for a used watchdog: WDTR, WDTMR with the
// clock code and action, the interrupt enable of the interrupt action, and "void WDT_clear()".
void EmitWdtPeriodLines(CDev_Parent& dev, const WdtPeriodSettings& s, IrqEnable irq);

}  // namespace early
