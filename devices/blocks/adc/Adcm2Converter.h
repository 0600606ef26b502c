// Form: ADCM with ADCM2: 12 bits, eight hardware trigger sources; AdcmConverter is the ADCM1 kind.
// The 12-bit A/D converter programmed through ADCM and ADCM2, with eight hardware trigger
// sources: its record ("ADC"), the group "A/D convertor", the edits and "void ADC_init()" with
// ADC_start and ADC_read. A device owns one and passes in its part's description.
#pragma once

#include <span>

#include "framework/Device.h"
#include "framework/DeviceKit.h"

namespace common {

struct Adcm2Converter {
  bool use = false;
  bool interrupt = false;
  bool align = false;   // false "0xNNN0", true "0x0NNN"
  bool muxOut = false;  // parts with a "MUX out" item only
  int trigger = 0;      // 0 not used, 1..8 the trigger sources
  int sampling = 0;     // index into the part's sampling clocks
};

struct Adcm2ConverterPart {
  std::span<const char* const> samplings;  // four clocks
  const char* samplingHelp;
  // The part has "MUX out": the record carries it before the trigger, the group shows it last.
  bool withMuxOut;
  IrqEnable irq;
  // The part's own trigger sources (the first "Not use"), where they are not the comparator and
  // Timer1/Timer3 events.
  std::span<const char* const> triggers = {};
  // After ADCM2 the init notes the bit that slows the conversion for a fast clock.
  bool slowDownNote = false;
};

// "ADC use interrupt align [muxOut] trigger sampling", first line.
void ReadAdcm2Converter(Adcm2Converter& a, const CDataReader* in, const Adcm2ConverterPart& part);
void WriteAdcm2Converter(const Adcm2Converter& a, CDataWriter* out, const Adcm2ConverterPart& part);
void BuildAdcm2ConverterGroup(CDev_Parent& dev, CPropertyGrid* grid, const Adcm2Converter& a,
                              const Adcm2ConverterPart& part);
// Takes an edit of the "A/D convertor" group; false for an item of any other group.
bool StoreAdcm2ConverterEdit(Adcm2Converter& a, const CGridProperty* prop);
void EmitAdcm2ConverterInit(CDev_Parent& dev, const Adcm2Converter& a, const Adcm2ConverterPart& part);

}  // namespace common
