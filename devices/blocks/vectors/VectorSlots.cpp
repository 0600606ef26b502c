#include "devices/blocks/vectors/VectorSlots.h"

#include "framework/Device.h"

namespace common {

namespace {

// The last slot listed at vector `v`, as a later entry of a table overrides an earlier one.
const VectorSlot* Find(std::span<const VectorSlot> slots, int v) {
  const VectorSlot* found = nullptr;
  for (const VectorSlot& s : slots)
    if (s.vector == v) found = &s;
  return found;
}

}  // namespace

void SetVectorTable(CDev_Parent& dev, int count, std::span<const VectorSlot> slots) {
  SetVectorTable(dev, count, slots, {});
}

void SetVectorTable(CDev_Parent& dev, int count, std::span<const VectorSlot> shared, std::span<const VectorSlot> own) {
  dev.vectors.clear();
  for (int v = 0; v < count; ++v) {
    const VectorSlot* s = Find(own, v);
    if (!s) s = Find(shared, v);
    if (s) dev.AddVector(s->routine, s->comment);
    else dev.AddVector("", "");
  }
}

}  // namespace common
