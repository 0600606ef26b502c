/*
 * Carries converter settings that live in the caller's own fields between the "ADC" record, the
 * property group, an edit and the generated ADC_init. The functions keep no state, so values
 * travel by argument and reference. The optional trigger pointer changes the record's layout, so
 * reader and writer must both get it or both go without.
 */
#include "devices/blocks/adc/AdcFields.h"

#include "devices/blocks/adc/AdcBlocks.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kAlign[] = {"0xNNN0", "0x0NNN"};
// The position in this list is the number kept in the record and written to ADCCRH bits 0..1, so
// the order is fixed.
const char* const kAdcClock[] = {"fx/1", "fx/2", "fx/4", "fx/8"};
}  // namespace

void EmitAdc(CDev_Parent& dev, bool dataAlignRight, int clockIndex, bool interrupt) {
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  AddCodeLine("setting", h, Fmt("ADCCRL = 0x%02X;", dev.FindPinBySelectedFunction("AVref") >= 1 ? 0xA0 : 0x80));
  // Right alignment with clock index 2 gives 0x04 | 0x02 = 0x06. The mask keeps a stray index from
  // spilling into the alignment bit.
  AddCodeLine("trigger source, alignment, frequency", h,
              Fmt("ADCCRH = 0x%02X;", (dataAlignRight ? 0x04 : 0x00) | (clockIndex & 0x03)));
  if (interrupt) {
    AddCodeLine("enable ADC interrupt", h, "IE3 |= 0x01;");
    dev.EmitInterruptRoutine(18);
  }

  EmitAdccrlStartRead(dataAlignRight);
}

bool ReadAdcRecord(const CDataReader* in, bool& use, bool& interrupt, bool& align, int& clockIndex, int* trigger) {
  auto rest = in ? in->FindFirst("ADC") : std::nullopt;
  // In "1 0 1 2 3" the 2 is the trigger and the 3 the clock; the four-number form would take the 2
  // as the clock.
  if (rest && trigger)
    ScanRecord(*rest, "%d %d %d %d %d", {use, interrupt, align, *trigger, clockIndex});
  else if (rest)
    ScanRecord(*rest, "%d %d %d %d", {use, interrupt, align, clockIndex});
  // True means that a line was found, not that each number in it was read. Without a line the
  // caller's values stay as they were.
  return rest.has_value();
}

void WriteAdcRecord(CDataWriter* out, bool use, bool interrupt, bool align, int clockIndex, const int* trigger) {
  if (!out) return;
  if (trigger)
    out->Printf("ADC %d %d %d %d %d\n", use, interrupt, align, *trigger, clockIndex);
  else
    out->Printf("ADC %d %d %d %d\n", use, interrupt, align, clockIndex);
}

CGridProperty* BuildAdcGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, bool alignRight,
                             int clockIndex, std::span<const char* const> triggers, int trigger) {
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  if (!triggers.empty())
    dev.AddComboProperty(g, ClampIndex(trigger, static_cast<int>(triggers.size()), 0), triggers, "External trigger",
                         "One of: trigger sources");
  dev.AddComboProperty(g, alignRight ? 1 : 0, kAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  dev.AddComboProperty(g, ClampIndex(clockIndex, 4, 0), kAdcClock, "Sampling Freq.", "One of: fx/1, fx/2, fx/4, fx/8");
  return g;
}

// Items are told apart by their labels alone, so a label changed in BuildAdcGroup must change here
// too. An unknown label changes nothing.
void StoreAdcItem(const CGridProperty* prop, bool& use, bool& interrupt, bool& align, int& clockIndex, int* trigger) {
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) interrupt = IsSecondChoice(prop);
  else if (trigger && IsNamed(prop, "External trigger")) *trigger = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Data align (12bit)")) align = IsSecondChoice(prop);
  else if (IsNamed(prop, "Sampling Freq.")) clockIndex = CDev_Parent::GetComboIndex(prop);
}

}  // namespace common
