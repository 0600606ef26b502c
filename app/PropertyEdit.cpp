#include "app/PropertyEdit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/DeviceTable.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The units a value is typed or shown in, in any letter case: times, frequencies ("K" and "M"
// are kilohertz and megahertz, as the frequency lists write them), and plain ones.
enum class Dimension { kTime, kFrequency, kPercent, kVolt, kBit };
struct Unit {
  Dimension dimension;
  double scale;  // of the dimension's first unit (s, Hz)
};
struct UnitSpelling {
  std::string_view text;
  Unit unit;
};
// Longer spellings first, so "ms" is never read as "M".
constexpr UnitSpelling kUnits[] = {
    {"KHz", {Dimension::kFrequency, 1e3}}, {"MHz", {Dimension::kFrequency, 1e6}}, {"sec", {Dimension::kTime, 1.0}},
    {"bit", {Dimension::kBit, 1.0}},       {"Hz", {Dimension::kFrequency, 1.0}},  {"ms", {Dimension::kTime, 1e-3}},
    {"us", {Dimension::kTime, 1e-6}},      {"K", {Dimension::kFrequency, 1e3}},   {"M", {Dimension::kFrequency, 1e6}},
    {"s", {Dimension::kTime, 1.0}},        {"%", {Dimension::kPercent, 1.0}},     {"V", {Dimension::kVolt, 1.0}},
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A text that begins with a number in plain decimals ("16.0M", "500K", "2.05V", "4MHz Ring
// OSC", "2:every rising edge", "1Min"): the number, the decimals it shows, the unit right after it
// (blanks between them allowed) where a known unit stands there as a word of its own, and the rest,
// the blanks around it left out. A sign, an exponent or hex digits make no such number.
struct LeadingValue {
  double number = 0;
  int decimals = 0;
  std::optional<Unit> unit;
  // The letters right after the number, a known unit or not ("M", "Min", "hour"; empty for
  // "2:every rising edge"): what options that share one unit have alike.
  std::string_view unitWord;
  std::string_view rest;
};
bool ReadLeadingValue(std::string_view text, LeadingValue& value) {
  size_t end = 0, points = 0, point = 0;
  while (end < text.size() && (IsDigit(text[end]) || text[end] == '.')) {
    if (text[end] == '.') {
      ++points;
      point = end;
    }
    ++end;
  }
  const std::string_view number = text.substr(0, end);
  if (points > 1 || number.find_first_of("0123456789") == std::string_view::npos) return false;
  if (!ParseDouble(number, value.number)) return false;
  value.decimals = points == 0 ? 0 : static_cast<int>(end - point - 1);
  std::string_view after = text.substr(end);
  const std::string_view unitAt = after.substr(std::min(after.find_first_not_of(" \t"), after.size()));
  size_t letters = 0;
  while (letters < unitAt.size() && (IsLetter(unitAt[letters]) || unitAt[letters] == '%')) ++letters;
  value.unitWord = unitAt.substr(0, letters);
  value.unit.reset();
  for (const UnitSpelling& u : kUnits) {
    if (unitAt.size() < u.text.size() || !EqualsNoCase(unitAt.substr(0, u.text.size()), u.text)) continue;
    if (unitAt.size() > u.text.size() && IsLetter(unitAt[u.text.size()])) continue;
    value.unit = u.unit;
    value.unitWord = unitAt.substr(0, u.text.size());
    after = unitAt.substr(u.text.size());
    break;
  }
  value.rest = TrimmedBlanks(after);
  return true;
}

// The unit an item's name gives its value in ("Int. Freq. (MHz)", "Period (ms)", "Overflow (sec)"):
// the last bracket holding a unit alone; none for any other ("Data align (12bit)").
std::optional<Unit> UnitOfName(std::string_view name) {
  const size_t open = name.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = name.find(')', open);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view inside = TrimmedBlanks(name.substr(open + 1, close - open - 1));
  for (const UnitSpelling& u : kUnits)
    if (EqualsNoCase(inside, u.text)) return u.unit;
  return std::nullopt;
}

// A number typed with the unit the item's name gives it ("1000Hz" on "Frequency (Hz)", "16.384 ms"
// on "Period (ms)", in any spelling of that unit: "38K" on "Carrier (kHz)"): the number alone, as
// the item holds it. Any other text is given back as it is.
std::string WithoutNamedUnit(const std::string& typed, const std::string& name) {
  const std::optional<Unit> unit = UnitOfName(name);
  const std::string_view t = TrimmedBlanks(typed);
  if (!unit) return typed;
  for (const UnitSpelling& u : kUnits) {
    if (u.unit.dimension != unit->dimension || u.unit.scale != unit->scale || t.size() <= u.text.size()) continue;
    const size_t at = t.size() - u.text.size();
    if (!EqualsNoCase(t.substr(at), u.text) || IsLetter(t[at - 1])) continue;
    const std::string_view number = TrimmedBlanks(t.substr(0, at));
    if (!number.empty() && (IsDigit(number.back()) || number.back() == '.')) return std::string(number);
  }
  return typed;
}

// Enough of a typed text to recognise it on one status line.
constexpr size_t kShownTextMax = 40;

// A typed text as a message echoes it: without what stands around it, and with every character
// that would show as nothing or break the line written visibly, since one of those may be what
// made the text no number.
std::string ShownText(const std::string& typed) {
  bool cut = false;
  std::string text = VisibleText(TrimmedBlanks(typed), kShownTextMax, &cut);
  return cut ? text + "..." : text;
}

// A number written with more digits than a number reader takes (a long run of digits, "1" and
// 400 zeros): still a number, written shorter so that the device reads it, every digit above the
// largest value a reader keeps (1e18) read as that value, as any number that large is. Empty
// for a text that is no such run (with an exponent, say: "1e999" is no finite number).
std::string ShorterDecimal(const std::string& t) {
  double ignored;
  if (t.empty() || ParseDouble(t, ignored)) return {};
  size_t pos = 0;
  std::string sign;
  if (t[0] == '+' || t[0] == '-') sign = t.substr(pos++, 1);
  while (pos < t.size() && t[pos] == '0') ++pos;
  const size_t wholeAt = pos;
  while (pos < t.size() && IsDigit(t[pos])) ++pos;
  const std::string_view whole(t.data() + wholeAt, pos - wholeAt);
  std::string_view fraction;
  if (pos < t.size() && t[pos] == '.') {
    const size_t fractionAt = ++pos;
    while (pos < t.size() && IsDigit(t[pos])) ++pos;
    fraction = std::string_view(t.data() + fractionAt, pos - fractionAt);
  }
  const bool digits = !whole.empty() || !fraction.empty() || (wholeAt > sign.size());
  if (pos != t.size() || !digits) return {};
  if (whole.size() > 18) return sign + "1e18";
  return sign + (whole.empty() ? std::string("0") : std::string(whole)) + "." + std::string(fraction.substr(0, 24));
}

// A number written in decimals ("10", "-0.5", "1e9", " 524.288000 ", "8\r\n"), and nothing
// else: a hex item's "0x1F" or "1F" is read by its item in another base, so no decimal reading
// of it says what the item holds. `halfStep` is half a unit of the text's last written digit:
// the most that rounding to the written decimals can move a value.
bool ReadDecimal(const std::string& text, double& value, double& halfStep, std::string* readable = nullptr) {
  const std::string t(TrimmedBlanks(text));
  if (t.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  if (t.find_first_of("0123456789") == std::string::npos) return false;
  std::string shorter = ShorterDecimal(t);
  if (!ParseDouble(shorter.empty() ? t : shorter, value)) return false;
  if (readable) *readable = shorter.empty() ? t : shorter;
  const size_t exponentAt = t.find_first_of("eE");
  const std::string mantissa = t.substr(0, exponentAt);
  const size_t point = mantissa.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  int exponent = 0;
  if (exponentAt != std::string::npos && !ParseLeadingInt(t.substr(exponentAt + 1), exponent)) return false;
  halfStep = 0.5 * std::pow(10.0, exponent - decimals);
  return true;
}

bool HasHexPrefix(std::string_view t) { return t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }

// A hex number as a register item takes it, and nothing else: blanks or a line end around it,
// "0x" or not, hex digits ("0x1F", "1f", "1e9", "ab\n"). A sign, a point, a comma or a unit
// after the digits make no hex number: the item's reader would take the digits before them, and
// a blank after "0x" would leave it reading the 0. `shownByGrid` reads the grid's own form
// instead: always "0x", and blanks after it where the digits are padded ("0x  FF"). `tooWide`
// is set for a number beyond 32 bits, which no register item reads.
bool ReadHexText(const std::string& text, bool shownByGrid, unsigned long long& value, bool& tooWide) {
  std::string_view t = TrimmedBlanks(text);
  const bool hasPrefix = HasHexPrefix(t);
  if (shownByGrid && !hasPrefix) return false;
  if (hasPrefix) t.remove_prefix(2);
  if (shownByGrid) t.remove_prefix(std::min(t.find_first_not_of(' '), t.size()));
  if (t.empty() || t.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return false;
  t.remove_prefix(std::min(t.find_first_not_of('0'), t.size() - 1));
  tooWide = t.size() > 8;
  value = 0;
  for (size_t i = 0; i < t.size() && i < 16; ++i) {
    const char c = t[i];
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return true;
}

// The largest value a hex item's register holds, where the item's name gives its width ("WDTR
// (8bit Hex)", "Tx time A (12bit)") or it is a bus address byte ("Address (even only)"); 0 where
// the name does not tell. A wider number is told as above it.
unsigned long long RegisterTop(const std::string& name) {
  const size_t bit = name.find("bit");
  if (bit != std::string::npos && bit > 0 && std::isdigit(static_cast<unsigned char>(name[bit - 1]))) {
    size_t start = bit;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1]))) --start;
    int bits = 0;
    if (ParseLeadingInt(name.substr(start, bit - start), bits) && bits > 0 && bits <= 32) return (1ULL << bits) - 1;
  }
  if (name.find("(even only)") != std::string::npos || name.find("(00~FF)") != std::string::npos) return 0xFF;
  return 0;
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

// What an item holds, told by what it shows: the grid shows a free number either in decimals
// ("%.6lf") or as "0x" and hex digits (a hex item shows nothing else, so its kind never
// depends on the value). Lists, spin boxes and the engineer's own texts hold none.
enum class Held { kOther, kDecimal, kHex };
Held HeldBy(const CGridProperty& item, const std::string& shown) {
  if (item.GetOptionCount() > 0 || item.HasSpinControl() || item.HoldsOwnText()) return Held::kOther;
  unsigned long long hex;
  bool tooWide = false;
  if (ReadHexText(shown, true, hex, tooWide)) return Held::kHex;
  double value, halfStep;
  return ReadDecimal(shown, value, halfStep) ? Held::kDecimal : Held::kOther;
}

std::string PlaceOf(const CGridProperty& item) { return ItemPlace(item); }

std::string HexText(unsigned long long value) { return Fmt("0x%02llX", value); }

// A typed hex number as its item read it: "100" is told as "0x100", so that one who meant a
// decimal 100 sees at once what was read.
std::string HexAsRead(const std::string& typed) {
  const std::string_view t = TrimmedBlanks(typed);
  return HasHexPrefix(t) ? std::string(t) : "0x" + std::string(t);
}

// A hex item's edit, told: the device reads the typed hex number (`read` as it was read) and
// keeps what its register's rule makes of it (its low bits, an even address, 1 for 0).
void TellHexEdit(const CGridProperty& item, const std::string& read, unsigned long long number,
                 PropertyEditResult& result) {
  unsigned long long set;
  bool tooWide = false;
  if (!ReadHexText(item.GetValue(), true, set, tooWide) || set == number) return;
  result.replacedNumber = true;
  const std::string shown = OneLine(item.GetValue());
  const unsigned long long top = RegisterTop(item.GetName());
  if (top != 0 && number > top) {
    result.message = CutNumberMessage(PlaceOf(item), read, HexText(top), shown);
    return;
  }
  result.message = ReplacedNumberMessage(PlaceOf(item), read, shown);
}

// A count item (a spin box) holds a whole number of its range, and the device reads it as one.
// A number outside the range is set to its nearest bound, and a fraction to the nearest whole
// number, before the device sees it, and either is told; a text that is no number is kept from
// the device, as a number item keeps it. So it is on every part, whatever its device does with a
// value it does not expect.
PropertyEditResult EditCount(CPropertyGrid& grid, CDev_Parent& device, CGridProperty* item,
                             const std::string& before) {
  PropertyEditResult result;
  const std::string typed = item->GetValue();
  const std::string place = PlaceOf(*item);
  double value, half;
  std::string readable;
  if (!ReadDecimal(WithoutNamedUnit(typed, item->GetName()), value, half, &readable)) {
    item->SetValue(before);
    result.refusedNumber = true;
    result.message = RefusedNumberMessage(place, typed, OneLine(before));
    return result;
  }
  const int lo = item->GetSpinMin(), hi = item->GetSpinMax();
  const long long count = value > hi ? hi : value < lo ? lo : std::llround(value);
  const std::string set = Fmt("%lld", count);
  item->SetValue(set);
  const uint64_t structure = grid.StructureVersion(), generation = grid.Generation();
  device.OnPropertyChanged(item);
  // Items added, removed or renamed by the edit: the item may be gone, and the device was given
  // the number set here.
  const bool rebuilt = grid.StructureVersion() != structure || grid.Generation() != generation;
  const std::string shown = rebuilt ? set : OneLine(item->GetValue());
  if ((value > hi || value < lo) && shown == set) {
    result.clampedNumber = true;
    result.message = ClampedNumberMessage(place, typed, set, value > hi);
  } else if (shown != set || static_cast<double>(count) != value) {
    result.replacedNumber = true;
    result.message = ReplacedNumberMessage(place, typed, shown);
  }
  return result;
}
}  // namespace

std::string ItemPlace(const CGridProperty& item) {
  const CGridProperty* group = item.GetParent();
  return group && !group->GetName().empty() ? group->GetName() + " " + item.GetName() : item.GetName();
}

PropertyEditResult EditProperty(CPropertyGrid& grid, CGridProperty* item, const std::string& before) {
  PropertyEditResult result;
  CDev_Parent* device = CurrentDevice();
  if (!device || !item) return result;
  const std::string typed = item->GetValue();
  const std::string name = item->GetName();
  // Every message names the item with its group: several units have items of the same name.
  const std::string place = PlaceOf(*item);
  const uint64_t structure = grid.StructureVersion(), generation = grid.Generation();
  // An emptied comment is no text to take: the item keeps what it held and says so, as a number
  // item does for an empty text (a comment is cleared in the pin dialog).
  if (item->HoldsOwnText() && TrimmedBlanks(typed).empty() && !TrimmedBlanks(before).empty()) {
    item->SetValue(before);
    result.refusedText = true;
    result.message = EmptyTextMessage(place, OneLine(before));
    return result;
  }
  if (item->HoldsOwnText() && item->OwnTextMost() > 0) {
    const std::string line = PinCommentOnOneLine(typed);
    if (line.size() > item->OwnTextMost()) {
      item->SetValue(before);
      result.refusedText = true;
      result.message = TooLongTextMessage(place, line.size(), item->OwnTextMost());
      return result;
    }
    item->SetValue(line);
  }
  if (item->HasSpinControl()) return EditCount(grid, *device, item, before);
  // Devices read a typed number from its start, so "1.5us" would set 1.5, "3,7" 3 and a hex
  // item's "12 h" 0x12 without a word; in any locale, a number item takes a text only when it
  // is wholly a number of the item's kind (blanks around it aside, and the unit its name gives:
  // "1.5ms" on "Period (ms)"): decimals for an item shown in decimals, hex digits for one shown
  // in hex. Anything else is kept from the device, as it keeps "abc", and the item shows its
  // value again.
  const Held held = HeldBy(*item, before);
  double typedValue, typedHalf;
  unsigned long long typedHex = 0;
  bool hexTooWide = false;
  // What the device reads of a decimal number: the text without the blanks around it, a long run
  // of digits written shorter.
  std::string readable;
  const std::string decimals = held == Held::kDecimal ? WithoutNamedUnit(typed, name) : typed;
  const bool typedWhole = held == Held::kDecimal ? ReadDecimal(decimals, typedValue, typedHalf, &readable)
                          : held == Held::kHex   ? ReadHexText(typed, false, typedHex, hexTooWide)
                                                 : true;
  if (!typedWhole || hexTooWide) {
    item->SetValue(before);
    result.refusedNumber = true;
    const std::string kept = WithoutFillingZeros(before);
    // No register item reads a number beyond 32 bits; it is still a number, and said to be too wide.
    const unsigned long long top = RegisterTop(name);
    result.message = typedWhole
                         ? TooWideNumberMessage(place, HexAsRead(typed), HexText(top ? top : 0xFFFFFFFFULL), kept)
                         : RefusedNumberMessage(place, typed, kept);
    return result;
  }
  // The device reads the number alone, and the item never keeps the blanks or a line end pasted
  // with it (a line copied elsewhere brings its line end along).
  if (held == Held::kHex) item->SetValue(TrimmedBlanks(typed));
  if (held == Held::kDecimal) item->SetValue(readable);
  const std::string& read = held == Held::kDecimal ? readable : typed;
  // Devices read a typed number from its start; a hex item's text is no decimal number, and
  // no bound a device meets on the way is its own.
  double typedLeading = 0;
  const bool typedReads = held != Held::kHex && ParseLeadingDouble(read, typedLeading);
  TypedNumberWatch watch(typedReads ? typedLeading : std::numeric_limits<double>::quiet_NaN());
  const bool list = item->GetOptionCount() > 0;
  const int option = list && !item->IsAllowEdit() ? item->FindOption(typed) : -1;
  device->OnPropertyChanged(item);
  // Items added, removed or renamed by the edit: the item may be gone, and there is nothing
  // to compare with.
  if (grid.StructureVersion() != structure || grid.Generation() != generation) return result;
  // A part may keep an option from being set while another setting stands (a pin that is input
  // only, a window that another choice fixes): the engineer learns that the pick was not taken.
  if (option >= 0 && item->FindOption(item->GetValue()) != option) {
    const std::string shown(TrimmedBlanks(item->GetValue()));
    result.message = UnsetOptionMessage(place, std::string(TrimmedBlanks(typed)), shown,
                                        shown == TrimmedBlanks(before));
    return result;
  }
  if (held == Held::kHex) {
    TellHexEdit(*item, HexAsRead(typed), typedHex, result);
    return result;
  }
  // An item that showed no number of its own form (an empty value, a number and a unit) was
  // given the text; devices leave the value for a text that does not read as a finite number.
  // Seen from here: the item showed a number, the text is none, and the refresh wrote the old
  // value back. A list's option is no number, whatever it begins with ("8bit", "1/2").
  double number;
  const bool typedNumber = ParseDouble(read, number);
  const bool heldNumber = ParseLeadingDouble(before, number);
  if (!list && !typedNumber && heldNumber && item->GetValue() == before) {
    result.refusedNumber = true;
    result.message = RefusedNumberMessage(place, typed, WithoutFillingZeros(before));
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
    result.message = ClampedNumberMessage(place, typed, NumberText(bound), watch.Above());
    return result;
  }
  // A device whose search finds the nearest value its registers can make (a timer's period, a
  // baud rate) sets that one. Told where the value shown differs from the typed number by more
  // than the grid's decimals round away: a period typed 10.0001 and shown 10.000000 is the
  // value typed.
  double shownValue, shownHalf, heldValue, heldHalf;
  if (ReadDecimal(read, typedValue, typedHalf) && ReadDecimal(before, heldValue, heldHalf) &&
      ReadDecimal(item->GetValue(), shownValue, shownHalf)) {
    const double slack = shownHalf + 1e-9 * std::max(std::fabs(typedValue), std::fabs(shownValue));
    if (std::fabs(typedValue - shownValue) > slack) {
      result.replacedNumber = true;
      result.message = ReplacedNumberMessage(place, typed, WithoutFillingZeros(item->GetValue()));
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

std::string CutNumberMessage(const std::string& itemName, const std::string& typed, const std::string& top,
                             const std::string& set) {
  return itemName + ": " + ShownText(typed) + " is above " + top + "; " + set + " was set.";
}

std::string TooWideNumberMessage(const std::string& itemName, const std::string& typed, const std::string& top,
                                 const std::string& kept) {
  return itemName + ": " + ShownText(typed) + " is above " + top + "; the value " + kept + " was kept.";
}

std::string TooLongTextMessage(const std::string& itemName, size_t bytes, size_t most) {
  return Fmt("%s: the text takes %zu bytes, more than the %zu it keeps; the value was kept.", itemName.c_str(), bytes,
             most);
}

namespace {

// Where two values are the same: equal but for the last bits of a double ("1000K" and "1MHz").
bool SameTypedValue(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); }

// How closely a typed value matches an option's number: the value itself, else the number the
// option shows at its digits (rounded, "7372800" Hz for "7.37M"; or cut, as some parts' tables
// show theirs: 5537792 Hz for "5.53M"). Only an option that shows decimals stands for more
// digits than it shows: "4MHz" is four megahertz, and 3.6M or 4.4M is no 4MHz.
enum class Closeness { kNone, kCut, kRounded, kExact };
Closeness CloseTo(double typed, double option, int decimals) {
  if (SameTypedValue(typed, option)) return Closeness::kExact;
  if (decimals <= 0) return Closeness::kNone;
  const double step = std::pow(10.0, decimals);
  const double shown = std::round(option * step);
  if (std::round(typed * step) == shown) return Closeness::kRounded;
  if (std::floor(typed * step * (1 + 1e-12)) == shown) return Closeness::kCut;
  return Closeness::kNone;
}

// The options a text names by a value, the closest first: those it is exactly, else those it is
// at the digits they show (rounded before cut). `closeness` gives each option's match.
std::vector<int> Closest(const std::vector<Closeness>& closeness) {
  std::vector<int> named;
  for (Closeness tier : {Closeness::kExact, Closeness::kRounded, Closeness::kCut}) {
    for (size_t i = 0; i < closeness.size(); ++i)
      if (closeness[i] == tier) named.push_back(static_cast<int>(i));
    if (!named.empty()) break;
  }
  return named;
}

}  // namespace

NamedOptions OptionsNamedBy(const std::vector<std::string>& options, const std::string& typed,
                            const std::string& itemName) {
  const std::string_view text = TrimmedBlanks(typed);
  NamedOptions named;
  if (text.empty()) return named;
  auto each = [&](auto&& names) {
    for (size_t i = 0; i < options.size(); ++i)
      if (names(TrimmedBlanks(options[i]))) named.options.push_back(static_cast<int>(i));
  };
  // The option exactly as shown, else the one it is without the blanks around either, else in
  // another letter case: the rule every choice is read back by, so what is set here is what the
  // device reads.
  if (const int one = OptionIndex(options, typed); one >= 0) {
    named.options.push_back(one);
    named.alone = true;
    return named;
  }
  // Options that differ in letter case alone, typed in a third: both are told.
  each([&](std::string_view o) { return EqualsFoldedUtf8(o, text); });
  if (!named.options.empty()) return named;
  // A number names an option by its value with a unit (its own, or the one the item's name
  // gives), at the digits the option shows, or an option that begins with that value ("4 MHz"
  // for "4MHz Ring OSC"). A number alone where neither gives a unit names an option by its digits
  // ("2" for "2:every rising edge"), alone only where the options that begin with a number share
  // one unit: "16" on a list of kilohertz and megahertz could be either. A number never names an
  // option by the digits it begins: "500" is no "500K" in a list of megahertz.
  const std::optional<Unit> ofName = UnitOfName(itemName);
  LeadingValue value;
  if (ReadLeadingValue(text, value) && value.rest.empty()) {
    const std::optional<Unit> typedUnit = value.unit ? value.unit : ofName;
    std::vector<Closeness> closeness(options.size(), Closeness::kNone);
    bool anyNumber = false, shareUnit = true;
    std::string_view firstUnit;
    for (size_t i = 0; i < options.size(); ++i) {
      LeadingValue option;
      if (!ReadLeadingValue(TrimmedBlanks(options[i]), option)) continue;
      if (anyNumber && !EqualsNoCase(option.unitWord, firstUnit)) shareUnit = false;
      if (!anyNumber) firstUnit = option.unitWord;
      anyNumber = true;
      // An option that is a value alone is named at the digits it shows; one that begins with a
      // value and goes on, by that value exactly.
      const bool whole = option.rest.empty();
      const auto close = [&](double typedNumber) {
        if (whole) return CloseTo(typedNumber, option.number, option.decimals);
        return SameTypedValue(typedNumber, option.number) ? Closeness::kExact : Closeness::kNone;
      };
      const std::optional<Unit> optionUnit = option.unit ? option.unit : whole ? ofName : std::nullopt;
      if (typedUnit && optionUnit && typedUnit->dimension == optionUnit->dimension)
        closeness[i] = close(value.number * typedUnit->scale / optionUnit->scale);
      else if (!typedUnit)
        closeness[i] = close(value.number);
    }
    named.options = Closest(closeness);
    named.alone = named.options.size() == 1 && (typedUnit || shareUnit);
    return named;
  }
  // Else the options the text begins, in any letter case ("tim" for "Timer").
  each([&](std::string_view o) { return StartsWithFoldedUtf8(o, text); });
  named.alone = named.options.size() == 1;
  return named;
}

OptionChoice ChooseOption(const CGridProperty& item, const std::string& typed) {
  OptionChoice choice;
  const std::string_view kept = TrimmedBlanks(item.GetValue());
  if (TrimmedBlanks(typed) == kept) return choice;
  const std::vector<std::string>& options = item.GetOptions();
  const NamedOptions named = OptionsNamedBy(options, typed, item.GetName());
  if (!named.alone) {
    std::vector<std::string> names;
    for (int i : named.options) names.emplace_back(TrimmedBlanks(options[static_cast<size_t>(i)]));
    choice.message = UnnamedOptionMessage(ItemPlace(item), typed, names, std::string(kept));
    return choice;
  }
  choice.set = true;
  choice.option = options[static_cast<size_t>(named.options[0])];
  return choice;
}

std::string UnsetOptionMessage(const std::string& itemName, const std::string& option, const std::string& shown,
                               bool kept) {
  return itemName + ": " + option + " can't be set; " + shown + (kept ? " was kept." : " was set.");
}

std::string UnnamedOptionMessage(const std::string& itemName, const std::string& typed,
                                 const std::vector<std::string>& named, const std::string& kept) {
  if (TrimmedBlanks(typed).empty()) return EmptyTextMessage(itemName, kept);
  std::string what = " is not one of the choices";
  if (!named.empty()) {
    // A few by name, the rest counted: the status bar holds one line.
    constexpr size_t kNamed = 4;
    const size_t shown = named.size() > kNamed + 1 ? kNamed : named.size();
    what = " could be ";
    for (size_t i = 0; i < shown; ++i) what += (i == 0 ? "" : i + 1 == named.size() ? " or " : ", ") + named[i];
    if (shown < named.size()) what += Fmt(" or %zu more", named.size() - shown);
  }
  return itemName + ": " + ShownText(typed) + what + "; " + (kept.empty() ? "the value stays empty." : kept + " was kept.");
}

std::string EmptyTextMessage(const std::string& itemName, const std::string& kept) {
  return itemName + " is empty; " + kept + " was kept.";
}

std::string RefusedNumberMessage(const std::string& itemName, const std::string& typed, const std::string& kept) {
  const std::string text = ShownText(typed);
  const std::string what = !text.empty()  ? "\"" + text + "\""
                           : typed.empty() ? std::string("an empty text")
                                           : std::string("a blank text");
  return itemName + ": " + what + " is not a number; the value " + kept + " was kept.";
}
