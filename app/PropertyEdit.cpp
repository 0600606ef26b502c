#include "app/PropertyEdit.h"

#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace {
// Enough of a typed text to recognise it on one status line.
constexpr size_t kShownTextMax = 40;
}  // namespace

PropertyEditResult EditProperty(CPropertyGrid& grid, CGridProperty* item, const std::string& before) {
  PropertyEditResult result;
  CDev_Parent* device = CurrentDevice();
  if (!device || !item) return result;
  const std::string typed = item->GetValue();
  const std::string name = item->GetName();
  const uint64_t structure = grid.StructureVersion(), generation = grid.Generation();
  device->OnPropertyChanged(item);
  // Items added, removed or renamed by the edit: the item may be gone, and there is nothing
  // to compare with.
  if (grid.StructureVersion() != structure || grid.Generation() != generation) return result;
  // Devices read a typed number from its start and leave the value for a text that does not
  // read as a finite number. Seen from here: the item showed a number, the text is none, and
  // the refresh wrote the old value back. A text that starts with a number ("12abc") is taken
  // by most items; it counts as refused only where the value stayed.
  double number;
  const bool typedNumber = ParseDouble(typed, number);
  const bool heldNumber = ParseLeadingDouble(before, number);
  if (!typedNumber && heldNumber && item->GetValue() == before) {
    result.refusedNumber = true;
    result.message = RefusedNumberMessage(name, typed, before);
  }
  return result;
}

std::string RefusedNumberMessage(const std::string& itemName, const std::string& typed, const std::string& kept) {
  std::string text = OneLine(typed);
  if (text.size() > kShownTextMax) text = text.substr(0, kShownTextMax) + "...";
  const std::string what = text.empty() ? std::string("an empty text") : "\"" + text + "\"";
  return itemName + ": " + what + " is not a number; the value " + kept + " was kept.";
}
