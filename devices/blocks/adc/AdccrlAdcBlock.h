// Form: ADCCRL/ADCCRH, fx/1..fx/8 sampling; a part's trigger list, interrupt, result width are its form.
// The A/D converter programmed through ADCCRL and ADCCRH (not the ADCM kind, AdcmConverter): its
// record "ADC use int align trigger sampling" (no trigger on a part without one), the group "A/D
// convertor", its edits and "void ADC_init()" with ADC_start and ADC_read. What differs between
// parts is a value of the form: the trigger list, the interrupt enable and vector, a 10-bit
// result, whether a pin selected as AVref switches ADCCRL to the external reference, whether the
// first or the last "ADC" line counts, and the blank line of ADC_read. Parts that keep these
// settings as fields of their own use the free functions; the others own an AdccrlAdcBlock.
#pragma once

#include <span>

#include "devices/blocks/adc/AdcBlocks.h"
#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct AdccrlAdcForm {
  std::span<const char* const> triggers = {};  // "External trigger"; empty: neither the item nor the record value
  IrqEnable irq = {"IE3", 0x01, 18};
  const char* samplingHelp = "One of: fx/1, fx/2, fx/4, fx/8";
  bool tenBit = false;    // "Data align (10bit)": ADC_read shifts a left-aligned result down by six, not four
  bool avrefPin = true;   // a pin selected as AVref writes ADCCRL 0xA0 instead of 0x80
  bool lastRecord = false;  // the last "ADC" line of a working data file counts rather than the first
  AdcReadSpacer readSpacer = AdcReadSpacer::EmptyStatement;  // the blank line of ADC_read
};

inline constexpr AdccrlAdcForm kAdccrlAdc{};

// ---- Over a part's own fields --------------------------------------------------------------

// "ADC %d %d %d %d": use, interrupt, data align, sampling clock. A part with an external trigger
// passes it (`trigger` not null): it stands before the clock, "ADC %d %d %d %d %d".
bool ReadAdcRecord(const CDataReader* in, bool& use, bool& interrupt, bool& align, int& clockIndex,
                   int* trigger = nullptr);
void WriteAdcRecord(CDataWriter* out, bool use, bool interrupt, bool align, int clockIndex,
                    const int* trigger = nullptr);

// "A/D convertor": "Use or not", "Interrupt", the form's "External trigger" when it has a list,
// "Data align (12bit)" (or 10bit) and "Sampling Freq." (fx/1, fx/2, fx/4, fx/8).
CGridProperty* BuildAdcGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, bool alignRight,
                             int clockIndex, const AdccrlAdcForm& form = kAdccrlAdc, int trigger = 0);
// An edited item of "A/D convertor" (with its "External trigger" when `trigger` is not null).
void StoreAdcItem(const CGridProperty* prop, bool& use, bool& interrupt, bool& align, int& clockIndex,
                  int* trigger = nullptr, const AdccrlAdcForm& form = kAdccrlAdc);

// The opening of "void ADC_init()" and its ADCCRL and ADCCRH lines, for a part that writes more
// lines of its own into that function; `trigger` goes into ADCCRH bits 3..6.
void EmitAdcSettings(CDev_Parent& dev, bool dataAlignRight, int clockIndex, const AdccrlAdcForm& form, int trigger);
// The whole "void ADC_init()" with ADC_start and ADC_read.
void EmitAdc(CDev_Parent& dev, bool dataAlignRight, int clockIndex, bool interrupt,
             const AdccrlAdcForm& form = kAdccrlAdc, int trigger = 0);

// ---- As a member block ---------------------------------------------------------------------

struct AdccrlAdcBlock {
  bool use = false;
  bool interrupt = false;
  bool align = false;  // "0x0NNN": the result is right-aligned
  int trigger = 0;
  int sampling = 0;

  // The first "ADC" line; a trigger outside the form's list or a sampling outside 0..3 reads as 0,
  // since both go straight into ADCCRH's bit fields.
  bool Read(const CDataReader* in, const AdccrlAdcForm& form);
  bool Write(CDataWriter* out, const AdccrlAdcForm& form) const;
  CGridProperty* Build(CDev_Parent& dev, CPropertyGrid* grid, const AdccrlAdcForm& form) const;
  void Store(const CGridProperty* prop, const AdccrlAdcForm& form);
  void Emit(CDev_Parent& dev, const AdccrlAdcForm& form) const;
};

}  // namespace common
