// The analog comparator with a band-gap (-) input, an output port and an interrupt event: record
// "ACOMP", the "Analog comparator" group, its edits and COMP_init() on ACCSR.
#pragma once

#include <span>

#include "framework/Device.h"
#include "framework/DeviceKit.h"

namespace common {

struct AnalogComparator {
  bool use = false;
  bool interrupt = false;
  bool bandGap = false;  // (-) input: the band-gap reference instead of AC-
  bool outputPort = false;
  int event = 0;  // index into the part's event list, also ACCSR's event bits
};

struct AnalogComparatorPart {
  std::span<const char* const> events;
  IrqEnable irq;
};

void ReadAnalogComparator(AnalogComparator& c, const CDataReader* in, const AnalogComparatorPart& part);
void WriteAnalogComparator(const AnalogComparator& c, CDataWriter* out);
void BuildAnalogComparatorGroup(CDev_Parent& dev, CPropertyGrid* grid, const AnalogComparator& c,
                                const AnalogComparatorPart& part);
// Takes an edit of the "Analog comparator" group; false for an item of any other group.
bool StoreAnalogComparatorEdit(AnalogComparator& c, const CGridProperty* prop);
void EmitAnalogComparatorInit(CDev_Parent& dev, const AnalogComparator& c, const AnalogComparatorPart& part);

}  // namespace common
