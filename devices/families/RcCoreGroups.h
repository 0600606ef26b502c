// The groups the RC-clocked parts with an ADCM converter, a divided basic interval timer, a
// brown-out detector, the BIT-clocked watch-dog and pin-change interrupts all have: their edits
// and their shown values, so that a device's dispatch lists only what it has beyond them.
#pragma once

#include "devices/blocks/adc/AdcmConverter.h"
#include "devices/blocks/bit/BitDivider.h"
#include "devices/blocks/wdt/BitWdt.h"
#include "devices/blocks/bod/BodBlock.h"
#include "framework/Device.h"
#include "platform/PropertyGrid.h"

namespace common {

struct RcCoreGroups {
  AdcmConverter& adc;
  BitDivider& bit;
  BitWdt& wdt;
  BodSettings& bod;
  const BodPart& bodPart;
  int& pciMask;
  double wdtrcHz;  // the watch-dog RC behind the BIT's "fWDTRC" clock

  // The edit of an item of "System clock", a pin group, "A/D convertor", "Basic interval timer",
  // "BOD control" or "Watch-dog timer"; false when the item is in another group.
  bool StoreEdit(CDev_Parent& dev, const CGridProperty* prop) const;
  // A new project's clock (the RC choice `clockMode`) and blocks.
  void Reset(CDev_Parent& dev, int clockMode) const;
  // Shows `group` when it is one of these ("I/O ports" refreshes every pin item); false for
  // another group.
  bool Show(CDev_Parent& dev, CPropertyGrid* grid, CGridProperty* group) const;
};

// The vector table's first entries, external interrupts 0..`extInts`-1 and the pin change
// interrupt (the table is cleared first), and its last four: converter, watch-dog, BIT and BOD.
void AddRcCoreVectorsHead(CDev_Parent& dev, int extInts);
void AddRcCoreVectorsTail(CDev_Parent& dev);
// The vectors after a part's own ones: UART Rx and Tx, Timer0..Timer<timers-1> with empty entries
// up to four timers, then the last four as AddRcCoreVectorsTail.
void AddRcCoreUartTimerVectors(CDev_Parent& dev, int timers);

}  // namespace common
