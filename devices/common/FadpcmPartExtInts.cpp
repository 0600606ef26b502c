/*
 * Handles a list of external interrupt inputs from record to grid to ExINT_init. An input's index
 * is its identity throughout: it is the number in the record, it yields the pin and group name,
 * and it fixes the polarity field and the shared interrupt. Edits find their input again by
 * comparing the group name with the name function, so Build and Store must be given the same one.
 */
#include "devices/common/FadpcmPartExtInts.h"

#include <initializer_list>

#include "devices/common/FadpcmPartOptions.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common::fadpcm_part {

// Indexes from 19 up are lettered: 19 is EINTA and 28 is EINTJ.
std::string ExtIntName(int n) { return n < 19 ? Fmt("EINT%d", n) : Fmt("EINT%c", 'A' + (n - 19)); }

void ReadExtInts(const CDataReader* in, std::span<DetectionInput> inputs) {
  if (!in) return;
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The index is scanned alone first, because the input to fill is not known until it has been
    // read and checked against the list.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(inputs.size())) return;
    DetectionInput& e = inputs[n];
    ScanRecord(rest, "%d %d %d %d", {n, e.use, e.interrupt, e.detection});
    e.detection = ClampIndex(e.detection, 3, 0);
  });
}

void WriteExtInts(CDataWriter* out, std::span<const DetectionInput> inputs) {
  if (!out) return;
  // Unused inputs are written too, and the index follows the tag directly, as in "EXTINT3 1 0 2",
  // which is where the reader expects it.
  for (size_t n = 0; n < inputs.size(); ++n)
    out->Printf("EXTINT%d %d %d %d\n", static_cast<int>(n), inputs[n].use, inputs[n].interrupt, inputs[n].detection);
}

void BuildExtInts(CDev_Parent& dev, CPropertyGrid* grid, std::span<const DetectionInput> inputs,
                  std::string (*name)(int), std::span<const int> order) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. interrupt");
  auto add = [&](int n) {
    const std::string pin = name(n);
    // An input whose pin this device does not have gets no subgroup.
    if (dev.FindPinByName(pin) < 1) return;
    CGridProperty* s = AddCollapsedSubGroup(g, pin);
    dev.AddUseProperty(s, inputs[n].use);
    dev.AddEnableProperty("Interrupt", s, inputs[n].interrupt);
    dev.AddComboProperty(s, ClampIndex(inputs[n].detection, 3, 0), kDetection, "Detection", "One of: level or edge");
  };
  // A given order replaces the plain count and shows just the indexes it lists; each must lie
  // within the inputs.
  if (order.empty())
    for (int n = 0; n < static_cast<int>(inputs.size()); ++n) add(n);
  else
    for (int n : order) add(n);
}

// The item must have a parent, since its group's name selects the input. False means that no input
// carries that name.
bool StoreExtIntEdit(std::span<DetectionInput> inputs, const CGridProperty* prop, std::string (*name)(int)) {
  const std::string& group = prop->GetParent()->GetName();
  if (!StartsWithNoCase(group, "EINT")) return false;
  for (int n = 0; n < static_cast<int>(inputs.size()); ++n) {
    if (!EqualsNoCase(group, name(n))) continue;
    const int index = CDev_Parent::GetComboIndex(prop);
    if (IsNamed(prop, "Use or not")) inputs[n].use = index == 1;
    else if (IsNamed(prop, "Interrupt")) inputs[n].interrupt = index == 1;
    else if (IsNamed(prop, "Detection")) inputs[n].detection = index;
    return true;
  }
  return false;
}

// The indexes below are fixed, so the list must hold at least 20 inputs, and at least 29 once it
// holds more than 20.
void EmitExtInts(CDev_Parent& dev, std::span<const DetectionInput> inputs) {
  bool any = false;
  for (const auto& e : inputs) any = any || e.use;
  if (!any) return;
  const int count = static_cast<int>(inputs.size());
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  bool group0 = false, group8 = false, groupA = false, group10 = false;
  auto visit = [&](int n, bool& flag) {
    const DetectionInput& e = inputs[n];
    if (!e.use) return;
    const std::string name = ExtIntName(n);
    // A missing pin selection only warns; the input still takes part in the polarity and interrupt
    // lines.
    if (dev.FindPinBySelectedFunction(name) < 1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
    if (e.interrupt) flag = true;
  };
  // Visiting 0-7 and 10-17 in turn affects only the order of the warnings: EINT0, EINT10, EINT1
  // and so on.
  for (int k = 0; k < 8; ++k) {
    visit(k, group0);
    visit(k + 10, group10);
  }
  for (int n : {8, 9, 18}) visit(n, group8);
  for (int n = 19; n < count; ++n) visit(n, groupA);
  AddCodeLine("set interrupt polarity", h, nullptr);
  // Zero is kept for an unused input, so the three detection choices become 1 to 3.
  auto code = [&](int n) { return inputs[n].use ? ClampIndex(inputs[n].detection, 3, 0) + 1 : 0; };
  // Gives each listed input two bits, the first one lowest. If input 0 has detection 0, input 1
  // has detection 2 and the rest are unused, the result is 1 | (3 << 2) = 0x0D.
  auto pack = [&](std::initializer_list<int> list) {
    int v = 0, shift = 0;
    for (int n : list) {
      v |= code(n) << shift;
      shift += 2;
    }
    return v;
  };
  // Eight inputs fill 16 bits, so 0-3 land in the low register and 4-7 in the high one.
  const int pol0 = pack({0, 1, 2, 3, 4, 5, 6, 7});
  const int pol1 = pack({8, 9, 18});
  const int pol2 = pack({10, 11, 12, 13, 14, 15, 16, 17});
  AddCodeLine(nullptr, h, Fmt("EIPOL0H = 0x%02X;", pol0 >> 8));
  AddCodeLine(nullptr, h, Fmt("EIPOL0L = 0x%02X;", pol0 & 0xFF));
  AddCodeLine(nullptr, h, Fmt("EIPOL1 = 0x%02X;", pol1));
  AddCodeLine(nullptr, h, Fmt("EIPOL2H = 0x%02X;", pol2 >> 8));
  AddCodeLine(nullptr, h, Fmt("EIPOL2L = 0x%02X;", pol2 & 0xFF));
  const bool letters = count > 20;
  if (letters) {
    // Five inputs take ten bits, so the high register holds only the fifth, 23 here and 28 in the
    // next.
    const int pol3 = pack({19, 20, 21, 22, 23});
    const int pol4 = pack({24, 25, 26, 27, 28});
    AddCodeLine(nullptr, h, Fmt("EIPOL3H = 0x%02X;", pol3 >> 8));
    AddCodeLine(nullptr, h, Fmt("EIPOL3L = 0x%02X;", pol3 & 0xFF));
    AddCodeLine(nullptr, h, Fmt("EIPOL4H = 0x%02X;", pol4 >> 8));
    AddCodeLine(nullptr, h, Fmt("EIPOL4L = 0x%02X;", pol4 & 0xFF));
  } else {
    AddCodeLine(nullptr, h, Fmt("EIPOL3 = 0x%02X;", code(19)));
  }
  if (group0 || group8 || groupA || group10) AddCodeLine(nullptr, h, nullptr);
  // All inputs of a group share one enable bit and vector, so the enable is written once if at
  // least one used input wants its interrupt.
  if (group0) EmitIrqEnable(dev, h, {"IE", 0x20, 5}, "Enable Ext.INT.0~7");
  if (group8) EmitIrqEnable(dev, h, {"IE2", 0x10, 16}, "Enable Ext.INT.8,9,18");
  if (groupA) EmitIrqEnable(dev, h, {"IE3", 0x08, 21}, letters ? "Enable Ext.INT.A~J" : "Enable Ext.INT.A");
  if (group10) EmitIrqEnable(dev, h, {"IE3", 0x20, 23}, "Enable Ext.INT.10~17");
}

}  // namespace common::fadpcm_part
