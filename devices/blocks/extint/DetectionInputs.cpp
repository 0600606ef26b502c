/*
 * Keeps a block of level or edge inputs in one array and takes it from records through grid items
 * to register values. An input's position in the array is its identity throughout: the number in
 * its record, the digit in its sub-group's name and its bit in the registers. DetectionMasksOf
 * gathers the used inputs into masks, and EmitExtIntInit prints those as ExINT_init(). The shorter
 * overloads only fill in the six standard detections or the plain IE enable.
 */
#include "devices/blocks/extint/DetectionInputs.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

// AddDetection tests these positions by number, so reordering the names would change the generated
// registers.
const char* const kDetectionOptions[6] = {"level HIGH",  "level LOW",    "level BOTH",
                                          "edge RISING", "edge FALLING", "edge BOTH"};

void ReadDetectionInputs(const CDataReader* in, const char* tag, std::span<DetectionInput> inputs) {
  ReadDetectionInputs(in, tag, inputs, 6);
}

void ReadDetectionInputs(const CDataReader* in, const char* tag, std::span<DetectionInput> inputs, int detections) {
  if (!in) return;
  in->ForEach(tag, [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The number is read alone first, because the target input must be known and in range before
    // its fields can be scanned into it.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(inputs.size())) return;
    DetectionInput& d = inputs[static_cast<size_t>(n)];
    ScanRecord(rest, "%d %d %d %d", {n, d.use, d.interrupt, d.detection});
    d.detection = ClampIndex(d.detection, detections, 0);
  });
}

void WriteDetectionInputs(CDataWriter* out, const char* tag, std::span<const DetectionInput> inputs) {
  if (!out) return;
  for (size_t n = 0; n < inputs.size(); ++n)
    out->Printf("%s%d %d %d %d\n", tag, static_cast<int>(n), inputs[n].use, inputs[n].interrupt, inputs[n].detection);
}

void AddDetectionItems(CDev_Parent& dev, CGridProperty* group, const DetectionInput& input) {
  if (!group) return;
  dev.AddUseProperty(group, input.use);
  dev.AddEnableProperty("Interrupt", group, input.interrupt);
  dev.AddComboProperty(group, ClampIndex(input.detection, 6, 0), kDetectionOptions, "Detection",
                       "One of: level or edge");
}

bool StoreDetectionEdit(DetectionInput& input, const CGridProperty* prop) {
  if (StoreUseOrInterrupt(prop, input.use, input.interrupt)) return true;
  // An item of another name gives false, so a caller can handle extra items of its own.
  if (IsNamed(prop, "Detection")) input.detection = CDev_Parent::GetComboIndex(prop);
  else return false;
  return true;
}

void AddDetection(const DetectionInput& input, int bit, DetectionMasks& m) {
  m.enable |= bit;
  // Entries 3 to 5 are the edges. Edge FALLING (4) at bit 0x04 sets that bit in enable, edge and
  // polarity; level BOTH (2) sets it in enable and both.
  if (input.detection > 2) m.edge |= bit;
  if (input.detection == 1 || input.detection == 4) m.polarity |= bit;
  if (input.detection == 2 || input.detection == 5) m.both |= bit;
}

DetectionMasks DetectionMasksOf(std::span<const DetectionInput> inputs) {
  DetectionMasks m;
  for (size_t n = 0; n < inputs.size(); ++n) {
    // An unused input adds no bits, even if its interrupt setting is still on.
    if (!inputs[n].use) continue;
    AddDetection(inputs[n], 1 << n, m);
    if (inputs[n].interrupt) m.interrupt |= 1 << n;
  }
  return m;
}

void BuildExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const DetectionInput> inputs,
                      const char* prefix) {
  BuildExtIntGroup(dev, grid, inputs, prefix, kDetectionOptions, "One of: level or edge");
}

void BuildExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const DetectionInput> inputs,
                      const char* prefix, std::span<const char* const> detections, const char* help) {
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. interrupt");
  if (!g) return;
  for (size_t n = 0; n < inputs.size(); ++n) {
    const std::string name = Fmt("%s%d", prefix, static_cast<int>(n));
    // A skipped input does not renumber the rest, so the names still match the array when an edit
    // is stored.
    if (dev.FindPinByName(name) < 1) continue;
    CGridProperty* s = AddCollapsedSubGroup(g, name);
    dev.AddUseProperty(s, inputs[n].use);
    dev.AddEnableProperty("Interrupt", s, inputs[n].interrupt);
    dev.AddComboProperty(s, ClampIndex(inputs[n].detection, static_cast<int>(detections.size()), 0), detections,
                         "Detection", help);
  }
}

bool StoreExtIntEdit(std::span<DetectionInput> inputs, const CGridProperty* prop, const char* prefix) {
  if (!prop || !prop->GetParent()) return false;
  const std::string& group = prop->GetParent()->GetName();
  const size_t k = std::string_view(prefix).size();
  // The name must be the prefix plus exactly one character: with "INT", "INT2" passes and selects
  // input 2, while "INT12" is refused. This limits the lookup to inputs 0 to 9.
  if (!StartsWithNoCase(group, prefix) || group.size() != k + 1) return false;
  const int n = group[k] - '0';
  if (n < 0 || n >= static_cast<int>(inputs.size())) return false;
  // The result is dropped on purpose of the group match: once the sub-group is one of the inputs,
  // the edit counts as taken.
  StoreDetectionEdit(inputs[static_cast<size_t>(n)], prop);
  return true;
}

void EmitExtIntInit(CDev_Parent& dev, std::span<const DetectionInput> inputs, const char* prefix,
                    const char* enableComment) {
  // The callback gets the interrupt mask and requests a routine for each set bit; with a mask of
  // zero no IE line is written.
  EmitExtIntInit(dev, inputs, prefix, [&](FuncHeader h, int mask) {
    for (size_t n = 0; n < inputs.size(); ++n)
      if (mask & (1 << n)) dev.EmitInterruptRoutine(static_cast<int>(n));
    if (mask) AddCodeLine(enableComment, h, Fmt("IE |= 0x%02X;", mask));
  });
}

void EmitExtIntInit(CDev_Parent& dev, std::span<const DetectionInput> inputs, const char* prefix,
                    const std::function<void(FuncHeader, int)>& enables) {
  // For example, input 0 on edge RISING and input 2 on level LOW with interrupt give enable 0x05,
  // edge 0x01, polarity 0x04, both 0x00 and interrupt 0x04.
  const DetectionMasks m = DetectionMasksOf(inputs);
  if (m.enable == 0) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  for (size_t n = 0; n < inputs.size(); ++n)
    if (inputs[n].use) dev.RequirePinFunction(Fmt("%s%d", prefix, static_cast<int>(n)), "Ext. interrupt");
  // The registers are eight bits wide.
  AddCodeLine("level / edge", h, Fmt("EIEDGE = 0x%02X;", m.edge & 0xFF));
  AddCodeLine("polarity", h, Fmt("EIPOLA = 0x%02X;", m.polarity & 0xFF));
  AddCodeLine("both polarity", h, Fmt("EIBOTH = 0x%02X;", m.both & 0xFF));
  // Flags are cleared after the detection is set and before the interrupts are enabled, so one
  // raised earlier does not fire at once.
  AddCodeLine("clear all flags", h, "EIFLAG = 0x00;");
  enables(h, m.interrupt);
  AddCodeLine("enable INT pin", h, Fmt("EIENAB = 0x%02X;", m.enable & 0xFF));
}

}  // namespace common
