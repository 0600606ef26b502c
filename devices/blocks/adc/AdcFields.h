// Form: ADCCRL/ADCCRH over a part's own fields, fx/1..fx/8; AdccrlAdcBlock is that form as a member block.
// The A/D converter with four sampling clocks for the parts that keep its settings as fields of
// their own: the record "ADC use int align clock" (with the part's external trigger before the
// clock), the group "A/D convertor", its edits and "void ADC_init()" (interrupt IE3 bit 0,
// vector 18; AVref selected on a pin sets the reference bit).
#pragma once

#include <span>

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

void EmitAdc(CDev_Parent& dev, bool dataAlignRight, int clockIndex, bool interrupt);

// "ADC %d %d %d %d": use, interrupt, data align, sampling clock. A part with an external trigger
// passes it (`trigger` not null): it stands before the clock, "ADC %d %d %d %d %d".
bool ReadAdcRecord(const CDataReader* in, bool& use, bool& interrupt, bool& align, int& clockIndex,
                   int* trigger = nullptr);
void WriteAdcRecord(CDataWriter* out, bool use, bool interrupt, bool align, int clockIndex,
                    const int* trigger = nullptr);

// "A/D convertor": "Use or not", "Interrupt", the part's "External trigger" when it has one
// (`triggers` not empty), "Data align (12bit)" and "Sampling Freq." (fx/1, fx/2, fx/4, fx/8).
CGridProperty* BuildAdcGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, bool alignRight,
                             int clockIndex, std::span<const char* const> triggers = {}, int trigger = 0);
// An edited item of "A/D convertor" (with its "External trigger" when `trigger` is not null).
void StoreAdcItem(const CGridProperty* prop, bool& use, bool& interrupt, bool& align, int& clockIndex,
                  int* trigger = nullptr);

}  // namespace common
