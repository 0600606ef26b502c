// Form: BCCR as a prescaler (2^11..2^1) times a counter (2^1..2^8); BitPeriodSelect writes one index.
// The basic interval timer whose divider 2^(k + 2) is built from a prescaler (2^11, 2^8, 2^4,
// 2^1) and a counter (2^1 .. 2^8): its settings, the "BIT" record, the "Basic interval timer"
// group whose period list shows times, the divider split and "void BIT_init()". A device owns
// one as a member and passes in what differs: the watch-dog RC frequency behind "fWDTRC" and
// the interrupt enable.
#pragma once

#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct BitDivider {
  bool use = false;
  bool interrupt = false;
  bool wdtrc = false;    // clock: false fSys, true fWDTRC
  int periodIndex = 15;  // divides by 2^(periodIndex + 2), 0..17
  // Found by Split at every refresh.
  int prescalerSelect = 0;
  int counterSelect = 0;

  // "BIT %d %d %d %d" from the first line; a period outside the list reads as the default.
  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;

  // The group "Basic interval timer": "Use or not", "Interrupt", "Trigger", "Period".
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  bool StoreEdit(const CGridProperty* prop);
  // Limits the period index to 0..17 and splits the divider (common::SplitBitDivider).
  void Split();
  // The shortest period in ms: one divider step of the clock, 4000 / clock.
  double BaseMs(double fx, double wdtrcHz) const { return 4000 / (wdtrc ? wdtrcHz : fx); }
  // Replaces the "Period" list by the eighteen times "%.5fms" and shows the chosen one.
  void Show(CGridProperty* group, double fx, double wdtrcHz) const;
  // "void BIT_init()" when used.
  void Emit(CDev_Parent& dev, double fx, double wdtrcHz, IrqEnable irq) const;
};

}  // namespace common
