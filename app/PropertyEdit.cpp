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

// A number written in decimals ("10", "-0.5", "1e9", " 524.288000 "), and nothing else: a hex
// item's "0x1F" or "1F" is read by its item in another base, so no decimal reading of it says
// what the item holds. `halfStep` is half a unit of the text's last written digit: the most
// that rounding to the written decimals can move a value.
bool ReadDecimal(const std::string& text, double& value, double& halfStep) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const size_t last = text.find_last_not_of(" \t");
  const std::string t = text.substr(first, last - first + 1);
  if (t.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  if (t.find_first_of("0123456789") == std::string::npos || !ParseDouble(t, value)) return false;
  const size_t exponentAt = t.find_first_of("eE");
  const std::string mantissa = t.substr(0, exponentAt);
  const size_t point = mantissa.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  int exponent = 0;
  if (exponentAt != std::string::npos && !ParseLeadingInt(t.substr(exponentAt + 1), exponent)) return false;
  halfStep = 0.5 * std::pow(10.0, exponent - decimals);
  return true;
}

// The value as the grid shows it, less the zeros that only fill its decimals ("524.288000" is
// told as "524.288").
std::string WithoutFillingZeros(const std::string& shown) {
  std::string text = OneLine(shown);
  const size_t first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
  text.erase(text.find_last_not_of(' ') + 1);
  if (text.find('.') == std::string::npos || text.find_first_of("eE") != std::string::npos) return text;
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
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
    return result;
  }
  // A device whose search finds the nearest value its registers can make (a timer's period, a
  // baud rate) sets that one. Told where the value shown differs from the typed number by more
  // than the grid's decimals round away: a period typed 10.0001 and shown 10.000000 is the
  // value typed.
  double typedValue, shownValue, typedHalf, shownHalf, heldValue, heldHalf;
  if (ReadDecimal(typed, typedValue, typedHalf) && ReadDecimal(before, heldValue, heldHalf) &&
      ReadDecimal(item->GetValue(), shownValue, shownHalf)) {
    const double slack = shownHalf + 1e-9 * std::max(std::fabs(typedValue), std::fabs(shownValue));
    if (std::fabs(typedValue - shownValue) > slack) {
      result.replacedNumber = true;
      const CGridProperty* group = item->GetParent();
      const std::string where = group && !group->GetName().empty() ? group->GetName() + " " + name : name;
      result.message = ReplacedNumberMessage(where, typed, WithoutFillingZeros(item->GetValue()));
    }
  }
  return result;
}

std::string ReplacedNumberMessage(const std::string& itemName, const std::string& typed, const std::string& set) {
  return itemName + ": " + ShownText(typed) + " can't be reached; " + set + " was set.";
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
