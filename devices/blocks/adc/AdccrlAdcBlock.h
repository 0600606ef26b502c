// Form: ADCCRL/ADCCRH with a trigger list and a sampling item, interrupt IE3 bit 0; not the ADCM kind.
// The A/D converter programmed through ADCCRL and ADCCRH: its record "ADC use int align trigger
// sampling", the group "A/D convertor" (the part gives its trigger list and the sampling item's
// help), the edits and "void ADC_init()" with ADC_start and ADC_read (interrupt IE3 bit 0,
// vector 18). AVref selected on a pin sets the reference bit.
#pragma once

#include <span>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

struct AdccrlAdcBlock {
  bool adcUse = false;
  bool adcInterrupt = false;
  bool adcAlign = false;  // "0x0NNN": the result is right-aligned
  int adcTrigger = 0;
  int adcSampling = 0;

  // The first "ADC" line; a trigger outside 0..15 or a sampling outside 0..3 reads as 0 (each
  // part keeps the trigger within its own list as well).
  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> triggers,
             const char* samplingHelp) const;
  void Store(const CGridProperty* prop);
  void Emit(CDev_Parent& dev) const;
  // The same on a part whose converter interrupt is enabled by `irq`.
  void Emit(CDev_Parent& dev, IrqEnable irq) const;
};

}  // namespace common
