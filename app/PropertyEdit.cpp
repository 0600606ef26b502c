#include "app/PropertyEdit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/DeviceTable.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace {
// Enough of a typed text to recognise it on one status line.
constexpr size_t kShownTextMax = 40;

std::string ShownText(const std::string& typed) {
  std::string text = OneLine(typed);
  if (text.size() > kShownTextMax) text = std::string(Utf8Head(text, kShownTextMax)) + "...";
  return text;
}
}  // namespace

PropertyEditResult EditProperty(CPropertyGrid& grid, CGridProperty* item, const std::string& before) {
  PropertyEditResult result;
  CDev_Parent* device = CurrentDevice();
  if (!device || !item) return result;
  const std::string typed = item->GetValue();
  const std::string name = item->GetName();
  const uint64_t structure = grid.StructureVersion(), generation = grid.Generation();
  // Devices read a typed number from its start.
  double typedLeading = 0;
  const bool typedReads = ParseLeadingDouble(typed, typedLeading);
  TypedNumberWatch watch(typedReads ? typedLeading : std::numeric_limits<double>::quiet_NaN());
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
    return result;
  }
  // A number out of the item's range is moved to its nearest bound, and the item shows that
  // bound. Told only where the item's six decimals show the move: a bound kept in single
  // precision (0.4000000059) moves a typed 0.4 by nothing one sees.
  const double bound = watch.Bound();
  const auto near = [&](double x) { return std::fabs(x - bound) <= 1e-6 * std::max(1.0, std::fabs(bound)); };
  double shown;
  if (watch.Moved() && !near(typedLeading) && ParseLeadingDouble(item->GetValue(), shown) && near(shown)) {
    result.clampedNumber = true;
    result.message = ClampedNumberMessage(name, typed, NumberText(bound), watch.Above());
  }
  return result;
}

std::string NumberText(double value) {
  std::string text = Fmt("%.6f", value);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

std::string ClampedNumberMessage(const std::string& itemName, const std::string& typed, const std::string& bound,
                                 bool above) {
  return itemName + ": " + ShownText(typed) + (above ? " is above " : " is below ") + bound + "; " + bound +
         " was set.";
}

std::string RefusedNumberMessage(const std::string& itemName, const std::string& typed, const std::string& kept) {
  const std::string text = ShownText(typed);
  const std::string what = text.empty() ? std::string("an empty text") : "\"" + text + "\"";
  return itemName + ": " + what + " is not a number; the value " + kept + " was kept.";
}
