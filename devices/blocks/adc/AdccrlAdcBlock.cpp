/*
 * Serves the ADCCRL/ADCCRH converter in two layers: free functions that work on fields the caller
 * owns, and the AdccrlAdcBlock methods, which pass their own members to those functions. An
 * AdccrlAdcForm goes along with most calls and decides labels, record layout and register bits, so
 * the same form must be used for reading, writing, building, storing and emitting. An empty
 * trigger list in the form becomes a null trigger pointer, which removes the trigger from the
 * record and the edits.
 */
#include "devices/blocks/adc/AdccrlAdcBlock.h"

#include "devices/blocks/adc/AdcBlocks.h"
#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kAlign[] = {"0xNNN0", "0x0NNN"};
const char* const kAdcClock[] = {"fx/1", "fx/2", "fx/4", "fx/8"};

// BuildAdcGroup labels the item with this name and StoreAdcItem looks for it, so a form whose
// tenBit differs between the two calls would lose alignment edits.
const char* AlignName(const AdccrlAdcForm& form) { return form.tenBit ? "Data align (10bit)" : "Data align (12bit)"; }
}  // namespace

// ---- Over a part's own fields --------------------------------------------------------------

bool ReadAdcRecord(const CDataReader* in, bool& use, bool& interrupt, bool& align, int& clockIndex, int* trigger) {
  // A null reader counts as a missing record: the result is false and the caller's values are
  // untouched. The values are not range-checked here; AdccrlAdcBlock::Read does that for its own
  // members.
  auto rest = in ? in->FindFirst("ADC") : std::nullopt;
  if (rest && trigger)
    ScanRecord(*rest, "%d %d %d %d %d", {use, interrupt, align, *trigger, clockIndex});
  else if (rest)
    ScanRecord(*rest, "%d %d %d %d", {use, interrupt, align, clockIndex});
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
                             int clockIndex, const AdccrlAdcForm& form, int trigger) {
  if (!grid) return nullptr;
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  // An index outside the list shows the first entry. Only the display is corrected; the caller's
  // trigger keeps its value.
  if (!form.triggers.empty())
    dev.AddComboProperty(g, ClampIndex(trigger, static_cast<int>(form.triggers.size()), 0), form.triggers,
                         "External trigger", "One of: trigger sources");
  dev.AddComboProperty(g, alignRight ? 1 : 0, kAlign, AlignName(form), "One of: 0xNNN0 or 0x0NNN");
  dev.AddComboProperty(g, ClampIndex(clockIndex, 4, 0), kAdcClock, "Sampling Freq.", form.samplingHelp);
  return g;
}

void StoreAdcItem(const CGridProperty* prop, bool& use, bool& interrupt, bool& align, int& clockIndex, int* trigger,
                  const AdccrlAdcForm& form) {
  // The two items common to many groups are tried first; a true result means the edit is already
  // stored.
  if (StoreUseOrInterrupt(prop, use, interrupt)) return;
  if (trigger && IsNamed(prop, "External trigger")) *trigger = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, AlignName(form))) align = IsSecondChoice(prop);
  else if (IsNamed(prop, "Sampling Freq.")) clockIndex = CDev_Parent::GetComboIndex(prop);
}

void EmitAdcSettings(CDev_Parent& dev, bool dataAlignRight, int clockIndex, const AdccrlAdcForm& form, int trigger) {
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  // The pin search is skipped when the form has no AVref choice, and a result below 1 counts as no
  // pin selected.
  const bool external = form.avrefPin && dev.FindPinBySelectedFunction("AVref") >= 1;
  AddCodeLine("setting", h, Fmt("ADCCRL = 0x%02X;", external ? 0xA0 : 0x80));
  // Multiplying by 8 moves the trigger up three places, above the alignment bit and the two clock
  // bits. Trigger 3, right-aligned, clock 2 gives 0x18 | 0x04 | 0x02 = 0x1E.
  AddCodeLine("trigger source, alignment, frequency", h,
              Fmt("ADCCRH = 0x%02X;", ((trigger & 0x0F) * 8) | (dataAlignRight ? 0x04 : 0x00) | (clockIndex & 0x03)));
}

void EmitAdc(CDev_Parent& dev, bool dataAlignRight, int clockIndex, bool interrupt, const AdccrlAdcForm& form,
             int trigger) {
  EmitAdcSettings(dev, dataAlignRight, clockIndex, form, trigger);
  // The header text must equal the one in EmitAdcSettings, because it names the function that the
  // enable line belongs to.
  if (interrupt) EmitIrqEnable(dev, FuncHeader("void ADC_init()"), form.irq, "enable ADC interrupt");
  EmitAdccrlStartRead(dataAlignRight, form.readSpacer, form.tenBit ? 6 : 4);
}

// ---- As a member block ---------------------------------------------------------------------

bool AdccrlAdcBlock::Read(const CDataReader* in, const AdccrlAdcForm& form) {
  if (!in) return false;
  // Both indexes are brought into range after a record is read. With an empty trigger list the
  // trigger becomes 0, so ADCCRH gets no trigger bits.
  auto makeSafe = [&] {
    trigger = ClampIndex(trigger, static_cast<int>(form.triggers.size()), 0);
    sampling = ClampIndex(sampling, 4, 0);
  };
  if (!form.lastRecord) {
    // Without an "ADC" line the members keep their values and are not clamped. The method still
    // returns true, since false is kept for a null reader.
    if (ReadAdcRecord(in, use, interrupt, align, sampling, form.triggers.empty() ? nullptr : &trigger)) makeSafe();
    return true;
  }
  // Each matching line is scanned into the same members, so a later one overwrites an earlier one.
  // Clamping inside the loop leaves the members in range after every line.
  in->ForEach("ADC", [&](std::string_view rest, std::string_view) {
    if (form.triggers.empty())
      ScanRecord(rest, "%d %d %d %d", {use, interrupt, align, sampling});
    else
      ScanRecord(rest, "%d %d %d %d %d", {use, interrupt, align, trigger, sampling});
    makeSafe();
  });
  return true;
}

bool AdccrlAdcBlock::Write(CDataWriter* out, const AdccrlAdcForm& form) const {
  if (!out) return false;
  WriteAdcRecord(out, use, interrupt, align, sampling, form.triggers.empty() ? nullptr : &trigger);
  return true;
}

CGridProperty* AdccrlAdcBlock::Build(CDev_Parent& dev, CPropertyGrid* grid, const AdccrlAdcForm& form) const {
  return BuildAdcGroup(dev, grid, use, interrupt, align, sampling, form, trigger);
}

void AdccrlAdcBlock::Store(const CGridProperty* prop, const AdccrlAdcForm& form) {
  StoreAdcItem(prop, use, interrupt, align, sampling, form.triggers.empty() ? nullptr : &trigger,
               form);
}

void AdccrlAdcBlock::Emit(CDev_Parent& dev, const AdccrlAdcForm& form) const {
  // A converter that is not in use adds no code at all, not even ADC_start and ADC_read.
  if (use) EmitAdc(dev, align, sampling, interrupt, form, trigger);
}

}  // namespace common
