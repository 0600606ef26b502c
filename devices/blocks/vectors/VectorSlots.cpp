#include "devices/blocks/vectors/VectorSlots.h"

#include "framework/Device.h"

namespace common {

void SetVectorTable(CDev_Parent& dev, int count, std::span<const VectorSlot> slots) {
  dev.vectors.clear();
  for (int v = 0; v < count; ++v) {
    const VectorSlot* found = nullptr;
    for (const VectorSlot& s : slots)
      if (s.vector == v) found = &s;
    if (found) dev.AddVector(found->routine, found->comment);
    else dev.AddVector("", "");
  }
}

}  // namespace common
