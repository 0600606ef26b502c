// Form: ADCM with ADCM1: 12 bits, the part's trigger list and codes; Adcm2Converter is the ADCM2 kind.
// The 12-bit A/D converter of the Folvin-style parts, programmed through ADCM and ADCM1: its
// record ("ADC"), the group "A/D convertor", the edits and "void ADC_init()" with ADC_start and
// ADC_read. A device owns one and passes in its trigger list, trigger codes and interrupt.
#pragma once

#include <span>

#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct AdcmConverter {
  bool use = false;
  bool interrupt = false;
  bool align = false;  // false "0xNNN0", true "0x0NNN"
  int trigger = 0;     // 0 not used, then the part's trigger list (six entries)
  int sampling = 0;    // fx/2, fx/4, fx/8, fx/32

  // "ADC %d %d %d %d %d", first line. The trigger keeps its low three bits; one beyond the
  // part's `triggerCount` options and a sampling index outside the list read as 0.
  void Read(const CDataReader* in, int triggerCount);
  void Write(CDataWriter* out) const;
  // The group "A/D convertor" with the part's trigger options.
  void Build(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> triggers) const;
  // The same with the part's own sampling clocks and their help; returns the group for the
  // part's own items after them.
  CGridProperty* Build(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> triggers,
                       std::span<const char* const> samplings, const char* samplingHelp) const;
  bool StoreEdit(const CGridProperty* prop);
  // "void ADC_init()" with ADC_start and ADC_read; `triggerBits[k]` is the ADCM1 trigger field
  // of trigger k (0 for none).
  void Emit(CDev_Parent& dev, std::span<const int> triggerBits, int adcm, IrqEnable irq) const;
};

}  // namespace common
