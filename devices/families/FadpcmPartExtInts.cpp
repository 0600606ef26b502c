/*
 * Carries the external interrupt settings from project records to grid items and on to the
 * generated init function. One input number ties the steps together: it indexes the settings,
 * names the sub-group and the pin, and stands in the record. An edit finds its input again by
 * comparing the sub-group's name, so building and storing must be given the same naming function.
 * The init writer is driven by tables of input numbers, and the last function holds the tables for
 * EINT0 to EINT18 plus one or ten letters.
 */
#include "devices/families/FadpcmPartExtInts.h"

#include <algorithm>

#include "devices/families/FadpcmPartOptions.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common::fadpcm_part {

// Number 19 is the first letter: 18 gives EINT18, 19 gives EINTA and 28 gives EINTJ.
std::string ExtIntName(int n) { return n < 19 ? Fmt("EINT%d", n) : Fmt("EINT%c", 'A' + (n - 19)); }

void ReadExtInts(const CDataReader* in, std::span<DetectionInput> inputs) {
  if (!in) return;
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The number is scanned alone first, so that a record with a missing or foreign number is
    // dropped before it can index the span.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(inputs.size())) return;
    DetectionInput& e = inputs[n];
    ScanRecord(rest, "%d %d %d %d", {n, e.use, e.interrupt, e.detection});
    e.detection = ClampIndex(e.detection, 3, 0);
  });
}

void WriteExtInts(CDataWriter* out, std::span<const DetectionInput> inputs) {
  if (!out) return;
  for (size_t n = 0; n < inputs.size(); ++n)
    out->Printf("EXTINT%d %d %d %d\n", static_cast<int>(n), inputs[n].use, inputs[n].interrupt, inputs[n].detection);
}

void BuildExtInts(CDev_Parent& dev, CPropertyGrid* grid, std::span<const DetectionInput> inputs,
                  std::string (*name)(int), std::span<const int> order) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. interrupt");
  auto add = [&](int n) {
    const std::string pin = name(n);
    // An input whose pin the device lacks gets no sub-group, so sub-group positions need not
    // follow the input numbers and edits go by name.
    if (dev.FindPinByName(pin) < 1) return;
    CGridProperty* s = AddCollapsedSubGroup(g, pin);
    dev.AddUseProperty(s, inputs[n].use);
    dev.AddEnableProperty("Interrupt", s, inputs[n].interrupt);
    dev.AddComboProperty(s, ClampIndex(inputs[n].detection, 3, 0), kDetection, "Detection", "One of: level or edge");
  };
  if (order.empty())
    for (int n = 0; n < static_cast<int>(inputs.size()); ++n) add(n);
  else
    for (int n : order) add(n);
}

bool StoreExtIntEdit(std::span<DetectionInput> inputs, const CGridProperty* prop, std::string (*name)(int)) {
  const std::string& group = prop->GetParent()->GetName();
  if (!StartsWithNoCase(group, "EINT")) return false;
  for (int n = 0; n < static_cast<int>(inputs.size()); ++n) {
    if (!EqualsNoCase(group, name(n))) continue;
    const int index = CDev_Parent::GetComboIndex(prop);
    if (IsNamed(prop, "Use or not")) inputs[n].use = index == 1;
    else if (IsNamed(prop, "Interrupt")) inputs[n].interrupt = index == 1;
    else if (IsNamed(prop, "Detection")) inputs[n].detection = index;
    // Once the group names an input the edit counts as handled, even when the item matched none of
    // the three names.
    return true;
  }
  return false;
}

void EmitExtIntInit(CDev_Parent& dev, std::span<const DetectionInput> inputs, std::string (*name)(int),
                    const ExtIntInit& init) {
  bool any = false;
  for (const auto& e : inputs) any = any || e.use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  for (int n : init.checkOrder) {
    if (!inputs[n].use) continue;
    const std::string pin = name(n);
    if (dev.FindPinBySelectedFunction(pin) < 1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", pin.c_str()), false);
  }
  AddCodeLine("set interrupt polarity", h, nullptr);
  for (const ExtIntPolarity& r : init.polarity) {
    int v = 0, shift = 0;
    for (int n : r.inputs) {
      // Rising, falling and both become 1, 2 and 3, and an unused input stays 0. For EIPOL1 with
      // EINT8 rising, EINT9 on both edges and EINT18 unused, v is 1 + (3 << 2) = 0x0D.
      if (n >= 0 && inputs[n].use) v |= (ClampIndex(inputs[n].detection, 3, 0) + 1) << shift;
      // The shift moves on for unused inputs and for -1 too, since each place in the list owns a
      // fixed pair of bits.
      shift += 2;
    }
    // A split register takes up to eight inputs; with five, as in EIPOL3H/L, the fifth lands in
    // bits 0 and 1 of the high byte. An unsplit one has room for four.
    if (r.split) {
      AddCodeLine(nullptr, h, Fmt("%sH = 0x%02X;", r.reg, (v >> 8) & 0xFF));
      AddCodeLine(nullptr, h, Fmt("%sL = 0x%02X;", r.reg, v & 0xFF));
    } else {
      AddCodeLine(nullptr, h, Fmt("%s = 0x%02X;", r.reg, v));
    }
  }
  // The groups are evaluated before any enable is written, so that the separator line appears only
  // when some enable follows it.
  std::vector<bool> on;
  for (const ExtIntEnable& g : init.enables) {
    bool hit = false;
    for (int n : g.inputs) hit = hit || (inputs[n].use && inputs[n].interrupt);
    on.push_back(hit);
  }
  if (std::find(on.begin(), on.end(), true) != on.end()) AddCodeLine(nullptr, h, nullptr);
  for (size_t k = 0; k < on.size(); ++k)
    if (on[k]) EmitIrqEnable(dev, h, init.enables[k].irq, init.enables[k].comment);
}

void EmitExtInts(CDev_Parent& dev, std::span<const DetectionInput> inputs) {
  // The pins are checked by pairs of EINT0..7 and EINT10..17, then the rest.
  static const std::vector<int> kPairs = {0, 10, 1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16, 7, 17, 8, 9, 18};
  static const std::vector<ExtIntPolarity> kCommon = {{"EIPOL0", {0, 1, 2, 3, 4, 5, 6, 7}, true},
                                                      {"EIPOL1", {8, 9, 18}, false},
                                                      {"EIPOL2", {10, 11, 12, 13, 14, 15, 16, 17}, true}};
  auto enables = [](const char* letters, std::vector<int> lettered) {
    return std::vector<ExtIntEnable>{{{0, 1, 2, 3, 4, 5, 6, 7}, {"IE", 0x20, 5}, "Enable Ext.INT.0~7"},
                                     {{8, 9, 18}, {"IE2", 0x10, 16}, "Enable Ext.INT.8,9,18"},
                                     {lettered, {"IE3", 0x08, 21}, letters},
                                     {{10, 11, 12, 13, 14, 15, 16, 17}, {"IE3", 0x20, 23}, "Enable Ext.INT.10~17"}};
  };
  auto checks = [](int count) {
    std::vector<int> order = kPairs;
    for (int n = 19; n < count; ++n) order.push_back(n);
    return order;
  };
  auto polarity = [](std::vector<ExtIntPolarity> letters) {
    std::vector<ExtIntPolarity> all = kCommon;
    all.insert(all.end(), letters.begin(), letters.end());
    return all;
  };
  static const ExtIntInit kOneLetter{checks(20), polarity({{"EIPOL3", {19}, false}}),
                                     enables("Enable Ext.INT.A", {19})};
  static const ExtIntInit kTenLetters{
      checks(29), polarity({{"EIPOL3", {19, 20, 21, 22, 23}, true}, {"EIPOL4", {24, 25, 26, 27, 28}, true}}),
      enables("Enable Ext.INT.A~J", {19, 20, 21, 22, 23, 24, 25, 26, 27, 28})};
  // The ten-letter tables index up to input 28 and the one-letter tables up to 19, so the span
  // must hold 29 or 20 inputs.
  EmitExtIntInit(dev, inputs, ExtIntName, inputs.size() > 20 ? kTenLetters : kOneLetter);
}

}  // namespace common::fadpcm_part
