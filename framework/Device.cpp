/*
 * Keeps a chip's pins, settings and interrupt vectors and moves them between project records, the
 * property grid and generated code. SetDeviceInfo creates and lays out the pins; the '/'-separated
 * names put on them then decide which pins are ports and which functions can be chosen.
 * LoadDeviceIntoGrid runs the whole path: load, build the grid, update values, clear the source
 * sections, generate. Edits travel back by name: the group name above an item gives the pin number
 * and the item's name gives the field. Code generation asks for pins by their selected function,
 * by a direct walk or through an index that lives while it is held.
 */
#include "framework/Device.h"

#include <cctype>
#include <algorithm>
#include <cstring>

#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "platform/Host.h"

namespace {

// The value of sides picks the branch in LayoutPins: 2 for pins on two facing sides, 4 for pins
// all round. A package name that is not in the table makes the layout fail.
struct PackageKind {
  const char* name;
  int sides;
};

const PackageKind kPackageTable[] = {
    {"DIP", 2}, {"PDIP", 2}, {"SOP", 2}, {"SSOP", 2}, {"TSSOP", 2}, {"SKDIP", 2}, {"SDIP", 2}, {"DFN", 2},
    {"QFP", 4}, {"LQFP", 4}, {"TQFP", 4}, {"MQFP", 4}, {"QFN", 4},  {"MFL", 4},   {"PLCC", 4},
};

// Splits a '/'-separated list; runs of '/' give no empty piece.
template <class F>
void ForEachName(std::string_view names, F&& f) {
  // The count k covers just the pieces handed over, so "P04//AN4" gives P04 as 0 and AN4 as 1. The
  // callback returns false to end the walk early. Its pieces are views into names and must not
  // outlive that text.
  int k = 0;
  size_t p = 0;
  while (p < names.size()) {
    while (p < names.size() && names[p] == '/') ++p;
    if (p >= names.size()) break;
    size_t e = names.find('/', p);
    if (e == std::string_view::npos) e = names.size();
    if (!f(k++, names.substr(p, e - p))) return;
    p = e;
  }
}

std::string_view NameAt(std::string_view names, int k) {
  std::string_view found;
  // A negative index is how a pin says that no function is chosen, and it gives an empty name, as
  // does an index past the last piece.
  if (k < 0) return found;
  ForEachName(names, [&](int i, std::string_view n) {
    if (i == k) {
      found = n;
      return false;
    }
    return true;
  });
  return found;
}

int NameCount(std::string_view names) {
  int count = 0;
  ForEachName(names, [&](int, std::string_view) {
    ++count;
    return true;
  });
  return count;
}

// The function a pin serves: its only name, or the chosen one of its alternatives (empty while
// none is chosen).
std::string_view SelectedName(const pinStruct& p) {
  // A pin without a '/' does not look at selectedFunction, so a plain "VDD" counts as selected
  // even while that field is -1. The result is a view into the pin's own buffer.
  if (std::strchr(p.functionNames, '/') == nullptr) return p.functionNames;
  return NameAt(p.functionNames, p.selectedFunction);
}

// A text record's value ends at a NUL byte, as the library's lines do, and holds no line end (a
// carriage return the line end left behind, say): a value the writer could not put back in full
// would not read the same after the next save. (A pin's comment has a rule of its own.)
std::string TextValue(std::string_view rest) { return OneLine(rest.substr(0, rest.find('\0'))); }

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsDecDigit(char c) { return c >= '0' && c <= '9'; }
// Expects a hex digit and does not check for one; GetPortBit calls it after IsPortName has passed
// the name. Both 'a' and 'A' give 10.
int HexValue(char c) { return IsDecDigit(c) ? c - '0' : (std::toupper(static_cast<unsigned char>(c)) - 'A' + 10); }

// The name must be exactly a capital P, a hex port digit and a decimal bit digit, so "P04" and
// "PA3" pass while "P0" and "PWM0" do not.
bool IsPortName(std::string_view n) { return n.size() == 3 && n[0] == 'P' && IsHexDigit(n[1]) && IsDecDigit(n[2]); }

}  // namespace

CDev_Parent::CDev_Parent() = default;
CDev_Parent::~CDev_Parent() = default;

const std::string& CDev_Parent::workDataPath() { return workDataFilePath; }

// ---- Base behaviour of the 22 operations ---------------------------------------------

void CDev_Parent::MarkPortPinOutput(int pin) {
  // GetPortBit also gives -1 for a pin number out of range, so GetPin cannot return null behind
  // this test.
  if (GetPortBit(pin) != -1) GetPin(pin)->direction = 1;
}
bool CDev_Parent::LoadProject() { return true; }
bool CDev_Parent::SaveProject() { return true; }
bool CDev_Parent::OnPropertyChanged(CGridProperty*) { return true; }
bool CDev_Parent::UpdatePropertyValues(CPropertyGrid*) { return true; }
double CDev_Parent::GetSystemClock() { return 1.0; }
// Without an override, a port pin gets the pull-up, open drain and debounce items in
// BuildIoPortProperties.
bool CDev_Parent::PinHasFeature(int, int) { return true; }
void CDev_Parent::InitVectorTable() { vectors.clear(); }
bool CDev_Parent::GenerateCode() { return true; }
void CDev_Parent::InitDefaults() {}
bool CDev_Parent::BuildClockProperties(CPropertyGrid*) { return true; }
bool CDev_Parent::BuildPeripheralProperties(CPropertyGrid*) { return true; }

bool CDev_Parent::LoadCommonRecords() {
  return LoadWith([](const CDataReader*) { return true; }, [](CDataWriter*) { return true; });
}
bool CDev_Parent::SaveCommonRecords() {
  return SaveWith([](CDataWriter*) { return true; });
}

std::string CDev_Parent::WorkingDataText() {
  std::string text;
  // SaveProject runs with textOnly_ pointing at a local string. The pointer has to be cleared
  // before the return, or it would be left dangling for the next save.
  textOnly_ = &text;
  SaveProject();
  textOnly_ = nullptr;
  return text;
}

// ---- Pins and package ------------------------------------------------------------------

bool CDev_Parent::SetDeviceInfo(std::string_view name, std::string_view package, int count, std::string* problem) {
  deviceName = std::string(name);
  packageName = std::string(package);
  pinCount = count;
  auto fail = [&] {
    std::string text =
        Fmt("Undefiened package type found.\n%s - %d %s", deviceName.c_str(), count, packageName.c_str());
    if (problem)
      *problem = text;
    else
      Host().ShowMessage(text, MsgIcon::Error);
    // With pinCount at 0, GetPin returns null for any number, so the loops over the pins do
    // nothing after a failure.
    pinCount = 0;
    return false;
  };
  // The count is checked before the resize below, so a zero or negative number does not reach the
  // conversion to size_t.
  if (count < 1 || count > 300) return fail();
  pins.resize(pins.size() + static_cast<size_t>(count));
  if (!LayoutPins()) return fail();
  return true;
}

// Walks the pins round the package and gives each a side and a position. The sides follow one
// another as 1, 2, 3, 0; the position counts up on 1 and 2 and down on 3 and 0. In a 20-pin DIP,
// pins 1 to 10 sit on side 1 at 0 to 9, and pins 11 to 20 on side 3 at 9 down to 0.
bool CDev_Parent::LayoutPins() {
  const PackageKind* kind = nullptr;
  for (const auto& k : kPackageTable)
    if (EqualsNoCase(k.name, packageName)) kind = &k;
  if (!kind) return false;
  int n = pinCount;
  if (n < 1 || static_cast<size_t>(n) > pins.size()) return false;
  int L, S;
  uint32_t side = 1;
  int pos = 0;
  if (kind->sides == 2) {
    L = n / 2;
    // A short side of 0 makes the walk below go straight from side 1 to side 3, so sides 0 and 2
    // stay empty.
    S = 0;
  } else if (packageName == "MQFP") {
    // These packages are not square, so the split is listed by pin count. L + S must be half the
    // count, as 19 + 13 = 32 for 64 pins, or the walk would not end where it began.
    switch (n) {
      case 44: L = 11; S = 11; break;
      case 64: L = 19; S = 13; break;
      case 80: L = 24; S = 16; break;
      case 100: L = 30; S = 20; break;
      default: return false;
    }
  } else if (packageName == "PLCC") {
    if (n != 44) return false;
    L = S = 11;
    // Pin 1 sits in the middle of side 0 here. Pins 1 to 6 take positions 5 down to 0, pins 7 to
    // 17 fill side 1, 18 to 28 side 2 and 29 to 39 side 3, and pins 40 to 44 come back to side 0
    // at 10 down to 6.
    side = 0;
    pos = 5;
  } else {
    L = S = n / 4;
  }
  longSidePins = L;
  shortSidePins = S;
  for (int i = 0; i < n; ++i) {
    // The step is taken before a pin is stored, so the first pin keeps the starting side and
    // position set above.
    if (i > 0) {
      switch (side) {
        case 0:
          if (--pos < 0) { side = 1; pos = 0; }
          break;
        case 1:
          if (++pos >= L) {
            if (S != 0) { side = 2; pos = 0; } else { side = 3; pos = L - 1; }
          }
          break;
        case 2:
          if (++pos >= S) { side = 3; pos = L - 1; }
          break;
        default:
          if (--pos < 0) {
            if (S != 0) { side = 0; pos = S - 1; } else { side = 1; pos = 0; }
          }
          break;
      }
    }
    pins[static_cast<size_t>(i)].side = side;
    pins[static_cast<size_t>(i)].position = pos;
  }
  return true;
}

bool CDev_Parent::SetPinNames(int pin, std::string_view names) {
  pinStruct* p = GetPin(pin);
  if (!p) return false;
  CopyField(p->functionNames, sizeof p->functionNames, names);
  return true;
}

std::string PinCommentOnOneLine(std::string_view text) {
  std::string line = BreaksAsBlanks(text);
  // For a text of blanks alone find_first_not_of gives npos; min turns that into the full length,
  // so the whole text is erased and the comment is empty.
  line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
  return line;
}

std::string PinCommentAsKept(std::string_view text) {
  // Cut where a character ends: the comment is shown and written as UTF-8.
  return std::string(Utf8Head(PinCommentOnOneLine(text), kPinCommentMax));
}

bool CDev_Parent::SetPinComment(int pin, std::string_view text) {
  pinStruct* p = GetPin(pin);
  if (!p) return false;
  CopyField(p->comment, sizeof p->comment, PinCommentAsKept(text));
  return true;
}

pinStruct* CDev_Parent::GetPin(int pin) {
  // Pins are numbered from 1, and 0 or a number above the count gives null. The pointer leads into
  // the vector, so it must not be kept across a SetDeviceInfo call, which resizes it.
  if (pin < 1 || pin > pinCount || static_cast<size_t>(pin) > pins.size()) return nullptr;
  return &pins[static_cast<size_t>(pin - 1)];
}

// The other overload looks the pin up without changing anything, so the cast modifies no object
// and the range check stays in one place.
const pinStruct* CDev_Parent::GetPin(int pin) const { return const_cast<CDev_Parent*>(this)->GetPin(pin); }

int CDev_Parent::GetMaxNameLength(int side) const {
  int best = 0;
  for (int i = 1; i <= pinCount; ++i) {
    const pinStruct* p = GetPin(i);
    // The whole list is measured, not the chosen name: "P04/AN4" counts as 7.
    if (p && static_cast<int>(p->side) == side) best = std::max(best, static_cast<int>(std::strlen(p->functionNames)));
  }
  return best;
}

std::string CDev_Parent::GetPinFunctionName(NameIndex k, int pin) const {
  const pinStruct* p = GetPin(pin);
  if (!p) return std::string();
  return std::string(NameAt(p->functionNames, k.value));
}

// Gives the port in the high four bits and the bit number in the low four, or -1 for a pin that is
// no port pin. The first name alone decides: "PA3/AN3" gives 10 * 16 + 3 = 163, while "AN3/PA3"
// gives -1.
int CDev_Parent::GetPortBit(int pin) const {
  const pinStruct* p = GetPin(pin);
  if (!p) return -1;
  std::string_view n0 = NameAt(p->functionNames, 0);
  if (!IsPortName(n0)) return -1;
  return HexValue(n0[1]) * 16 + HexValue(n0[2]);
}

// Looks through the first ten names of a pin, chosen or not. The walk goes on after a hit, so when
// several pins carry the name the highest pin is returned, unlike FindPinBySelectedFunction, which
// returns the lowest.
int CDev_Parent::FindPinByName(std::string_view name) const {
  int found = -1;
  for (int i = 1; i <= pinCount; ++i) {
    const pinStruct* p = GetPin(i);
    if (!p) break;
    bool hit = false;
    ForEachName(p->functionNames, [&](int k, std::string_view n) {
      if (k >= 10) return false;
      if (EqualsNoCase(n, name)) {
        hit = true;
        return false;
      }
      return true;
    });
    if (hit) found = i;
  }
  return found;
}

// Holds nest by count, and the first one marks the index as not built, so the next search builds
// it from the selections of that moment. A selection changed during a hold has to reset built, as
// StoreIoPortProperty does, or searches would go on finding the old names.
void CDev_Parent::HoldPinSelections() const {
  if (selections_.held++ == 0) selections_.built = false;
}

void CDev_Parent::ReleasePinSelections() const {
  // A release without a hold is ignored, and an inner release leaves the index to the outer
  // holder.
  if (selections_.held == 0 || --selections_.held > 0) return;
  selections_.built = false;
  selections_.byName.clear();
}

int CDev_Parent::FindPinBySelectedFunction(std::string_view name) const {
  if (selections_.held > 0) {
    auto& index = selections_.byName;
    if (!selections_.built) {
      index.clear();
      for (int i = 1; i <= pinCount; ++i) {
        const pinStruct* p = GetPin(i);
        if (!p) break;
        std::string_view sel = SelectedName(*p);
        // Pins with no chosen function stay out of the index, so a search for an empty name finds
        // nothing, just as in the walk below.
        if (!sel.empty()) index.emplace_back(ToLower(sel), i);
      }
      std::sort(index.begin(), index.end());
      selections_.built = true;
    }
    // The lowest pin of that name, as the walk below finds it.
    std::pair<std::string, int> key{ToLower(name), 0};
    // Pairs sort by name and then by pin. The key's pin 0 comes before any real pin, so with "an4"
    // on pins 5 and 9 the search for ("an4", 0) lands on ("an4", 5). The name still has to be
    // compared, since lower_bound stops at the next larger name when there is no match.
    auto it = std::lower_bound(index.begin(), index.end(), key);
    return it != index.end() && it->first == key.first ? it->second : -1;
  }
  // Outside code generation the selected name is looked at in place (the same name
  // GetSelectedFunctionName gives) rather than copied.
  for (int i = 1; i <= pinCount; ++i) {
    const pinStruct* p = GetPin(i);
    if (!p) break;
    std::string_view sel = SelectedName(*p);
    if (!sel.empty() && EqualsNoCase(sel, name)) return i;
  }
  return -1;
}

int CDev_Parent::GetPinSelection(int pin) const {
  const pinStruct* p = GetPin(pin);
  if (!p) return -1;
  // A pin with a single name reports 0 whatever its field holds. The result -1 therefore means
  // either that there is no such pin or that none of its alternatives is chosen.
  if (!HasAlternativeFunctions(pin)) return 0;
  return p->selectedFunction;
}

bool CDev_Parent::HasAlternativeFunctions(int pin) const {
  const pinStruct* p = GetPin(pin);
  return p && std::strchr(p->functionNames, '/') != nullptr;
}

std::string CDev_Parent::GetSelectedFunctionName(int pin) const {
  const pinStruct* p = GetPin(pin);
  if (!p) return std::string();
  return std::string(SelectedName(*p));
}

bool CDev_Parent::IsSupplyPin(int pin) const {
  const pinStruct* p = GetPin(pin);
  if (!p) return false;
  // The names are compared with the pin's full list, so a pin that offers "VDD" as one of several
  // alternatives is not a supply pin here.
  for (const char* s : {"VDD", "VCC", "AVDD", "AVCC", "AVREF"})
    if (EqualsNoCase(p->functionNames, s)) return true;
  return false;
}

bool CDev_Parent::IsGroundPin(int pin) const {
  const pinStruct* p = GetPin(pin);
  if (!p) return false;
  for (const char* s : {"VSS", "GND", "AVSS", "AGND"})
    if (EqualsNoCase(p->functionNames, s)) return true;
  return false;
}

std::string CDev_Parent::PinDescription(int pin) {
  const pinStruct* p = GetPin(pin);
  if (!p) return std::string();
  // An empty text means there is no function to describe. Otherwise pin 5 as input P04 with the
  // comment "key" reads "  5 : P04      in  key"; the blank after "in" keeps the comments in line
  // with those of output pins.
  if (HasAlternativeFunctions(pin) && p->selectedFunction < 0) return std::string();
  std::string sel = GetSelectedFunctionName(pin);
  return Fmt("%3d : %-8s %s %s", pin, sel.c_str(), p->direction == 1 ? "out" : "in ", p->comment);
}

// ORs together the values of the names that are selected on some pin. A negative value or an empty
// name ends the table, so entries behind it do not count. With values 1, 2 and 4 and the first and
// third names selected, the mask is 5.
int CDev_Parent::PinFunctionMask(std::span<const char* const> names, std::span<const int> values) const {
  int mask = 0;
  for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
    if (values[i] < 0 || !names[i] || !*names[i]) break;
    if (FindPinBySelectedFunction(names[i]) != -1) mask |= values[i];
  }
  return mask;
}

int CDev_Parent::PinFunctionMask(std::span<const char* const> names) const {
  int mask = 0;
  // The first name stands for bit 7 and the eighth for bit 0, which is why the loop stops at
  // eight. The first and third names selected give 0x80 | 0x20 = 0xA0.
  for (size_t i = 0; i < names.size() && i < 8; ++i) {
    if (!names[i] || !*names[i]) break;
    if (FindPinBySelectedFunction(names[i]) != -1) mask |= 0x80 >> i;
  }
  return mask;
}

bool CDev_Parent::RequirePinFunction(std::string_view function, std::string_view owner) {
  if (FindPinBySelectedFunction(function) != -1) return true;
  // A string_view need not end in a NUL, so its length is passed along through %.*s.
  std::string text = Fmt("%.*s : Select pin function as %.*s", static_cast<int>(owner.size()), owner.data(),
                         static_cast<int>(function.size()), function.data());
  if (text.size() > 127) text.resize(127);
  AddWarning(text, false);
  return false;
}

// The result is turned round from RequirePinFunction: true means that the function is selected and
// the warning was added.
bool CDev_Parent::ForbidPinFunction(std::string_view function) {
  if (FindPinBySelectedFunction(function) == -1) return false;
  std::string text =
      Fmt("OSC : Do not select pin function as %.*s", static_cast<int>(function.size()), function.data());
  if (text.size() > 127) text.resize(127);
  AddWarning(text, false);
  return true;
}

// ---- Records ---------------------------------------------------------------------------

bool CDev_Parent::ReadGeneral(const CDataReader* in) {
  if (!in) return false;
  // WriteGeneral leaves an empty path or file out, so both are cleared first; otherwise the values
  // of a project read before would stay.
  KEIL_prjPath.clear();
  KEIL_prjFile.clear();
  // Every line of these records, so the last one wins.
  in->ForEach("B_isSingle", [&](std::string_view rest, std::string_view) {
    int v;
    if (ScanRecord(rest, "%d", {v}) == 1) B_isSingle = v != 0;
  });
  in->ForEach("KEIL_prjPath ", [&](std::string_view rest, std::string_view) { KEIL_prjPath = TextValue(rest); });
  in->ForEach("KEIL_prjFile ", [&](std::string_view rest, std::string_view) { KEIL_prjFile = TextValue(rest); });
  ReadSettingRecord(sp_SFR0, in, "sp_SFR0");
  ReadPWM(in);
  return true;
}

bool CDev_Parent::WriteGeneral(CDataWriter* out) {
  if (!out) return false;
  out->Printf("B_isSingle %d\n", B_isSingle ? 1 : 0);
  if (!KEIL_prjPath.empty()) out->Printf("KEIL_prjPath %s\n", OneLine(KEIL_prjPath).c_str());
  if (!KEIL_prjFile.empty()) out->Printf("KEIL_prjFile %s\n", OneLine(KEIL_prjFile).c_str());
  WriteSettingRecord(sp_SFR0, out, "sp_SFR0");
  WritePWM(out);
  return true;
}

bool CDev_Parent::ReadSettingRecord(settingStruct& r, const CDataReader* in, std::string_view tag) {
  if (!in) return false;
  auto rest = in->FindFirst(tag);
  // A missing record is no failure: r keeps what it holds, so the defaults must be in place before
  // reading. False is returned for a null reader alone.
  if (!rest) return true;
  ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %d %d %d %lf %lf %lf %lf %lf %lf",
             {r.flags[0], r.flags[1], r.values[0], r.values[1], r.values[2], r.values[3], r.values[4], r.values[5],
              r.values[6], r.values[7], r.values[8], r.values[9], r.reals[0], r.reals[1], r.reals[2], r.reals[3],
              r.reals[4], r.reals[5]});
  return true;
}

bool CDev_Parent::WriteSettingRecord(const settingStruct& r, CDataWriter* out, std::string_view tag) {
  if (!out) return false;
  std::string t(tag);
  // The order is that of ReadSettingRecord's format: two flags, ten integers, six reals. A field
  // moved here has to move there too, since the values are told apart by position.
  out->Printf("%s %d %d %d %d %d %d %d %d %d %d %d %d %lf %lf %lf %lf %lf %lf\n", t.c_str(), r.flags[0] ? 1 : 0,
              r.flags[1] ? 1 : 0, r.values[0], r.values[1], r.values[2], r.values[3], r.values[4], r.values[5],
              r.values[6], r.values[7], r.values[8], r.values[9], r.reals[0], r.reals[1], r.reals[2], r.reals[3],
              r.reals[4], r.reals[5]);
  return true;
}

bool CDev_Parent::ReadPWM(const CDataReader* in) {
  if (!in) return false;
  auto rest = in->FindFirst("_PWM_");
  if (!rest) return true;
  int* m = pwmMode;
  // The sixteen modes are also read by position, in the order WritePWM prints them.
  ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d",
             {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]});
  return true;
}

bool CDev_Parent::WritePWM(CDataWriter* out) {
  if (!out) return false;
  const int* m = pwmMode;
  out->Printf("_PWM_ %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\n", m[0], m[1], m[2], m[3], m[4], m[5], m[6],
              m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]);
  return true;
}

bool CDev_Parent::ReadClock(const CDataReader* in) {
  if (!in) return false;
  auto rest = in->FindFirst("CLK");
  if (!rest) return true;
  ScanRecord(*rest, "%d %d %lf", {clkFlag, clkMode, clkFreq});
  return true;
}

bool CDev_Parent::WriteClock(CDataWriter* out) {
  if (!out) return false;
  out->Printf("CLK %d %d %lf\n", clkFlag ? 1 : 0, clkMode, clkFreq);
  return true;
}

bool CDev_Parent::ReadPorts(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("PORT", [&](std::string_view rest, std::string_view) {
    int pin = 0, sel = -1, dir = 0, pu = 0, od = 0, db = 0;
    // The count n tells how far the line went: "005 1 1" sets pin 5's selection and direction and
    // leaves pull-up, open drain and debounce alone.
    int n = ScanRecord(rest, "%d %d %d %d %d %d", {pin, sel, dir, pu, od, db});
    pinStruct* p = n >= 1 ? GetPin(pin) : nullptr;
    if (!p) {
      // A pin the part does not have: what its line holds changes nothing.
      TellNothingUsed(rest);
      return;
    }
    // Only the values the line holds change the pin. A selection is an index into the pin's
    // names; any other number means none, since the pin dialog and the grid count from it.
    if (n >= 2) p->selectedFunction = sel >= -1 && sel < NameCount(p->functionNames) ? sel : -1;
    if (n >= 3) p->direction = dir != 0;
    if (n >= 4) p->pullUp = pu != 0;
    if (n >= 5) p->openDrain = od != 0;
    if (n >= 6) p->debounce = db != 0;
  });
  // A comment read from the file follows the one rule for a pin's comment, as one typed or pasted
  // does: every control character in it (a NUL, a carriage return) is a blank.
  in->ForEachText("PCOM", [&](std::string_view rest, std::string_view line) {
    int pin = 0;
    if (ScanRecord(rest, "%d", {pin}) != 1) return;
    pinStruct* p = GetPin(pin);
    if (!p) return;
    // Tag, three digits and a blank come before the comment.
    if (line.size() <= 8) return;
    // WritePorts prints "PCOM", three digits and a blank, which makes 8 characters, so "PCOM005
    // fan" leaves "fan".
    const std::string_view text = line.substr(8);
    // More than the pin keeps was lost: the file was not made by this program as it is.
    const bool cut = PinCommentOnOneLine(text).size() > kPinCommentMax;
    if (cut) TellTextNotTakenWhole(text);
    SetPinComment(pin, text);
    // Leading blanks are dropped on purpose and do not count as lost, so an uncut comment is
    // reported as used in full length. A cut one is reported with the length the pin really keeps.
    TellTextUsed(text, cut ? std::string_view(p->comment).size() : text.size());
  });
  return true;
}

std::vector<CDataReader::WrittenWhenSet> CDev_Parent::RecordsWrittenWhenSet() const {
  // These are the records that WriteGeneral and WritePorts leave out when their text is empty, so
  // the list has to change along with those writers.
  std::vector<CDataReader::WrittenWhenSet> records = {{"KEIL_prjPath", {}}, {"KEIL_prjFile", {}}};
  // A comment line follows its pin's port line (WritePorts).
  for (int i = 1; i <= pinCount && GetPin(i); ++i) records.push_back({Fmt("PCOM%03d", i), Fmt("PORT%03d", i)});
  return records;
}

bool CDev_Parent::WritePorts(CDataWriter* out) {
  if (!out) return false;
  for (int i = 1; i <= pinCount; ++i) {
    const pinStruct* p = GetPin(i);
    if (!p) break;
    // ReadPorts scans the fields in this order. "PORT005 1 0 1 0 0" is pin 5 with its second name
    // chosen, as an input with pull-up, without open drain or debounce.
    out->Printf("PORT%03d %d %d %d %d %d\n", i, p->selectedFunction, p->direction, p->pullUp, p->openDrain,
                p->debounce);
    if (p->comment[0]) out->Printf("PCOM%03d %s\n", i, OneLine(p->comment).c_str());
  }
  return true;
}

// ---- Property-grid building blocks ---------------------------------------------------------

CGridProperty* CDev_Parent::AddComboProperty(CGridProperty* group, int index, std::span<const char* const> options,
                                             std::string_view name, std::string_view help, int highest) {
  // The first null or empty option ends the list, so a fixed table may have unused entries at its
  // end. The options that remain set the highest index for the overload below.
  std::vector<std::string> list;
  for (size_t i = 0; i < options.size() && static_cast<int>(i) <= highest; ++i) {
    if (!options[i] || !*options[i]) break;
    list.emplace_back(options[i]);
  }
  return AddComboProperty(group, index, list, name, help, static_cast<int>(list.size()) - 1);
}

CGridProperty* CDev_Parent::AddComboProperty(CGridProperty* group, int index, const std::vector<std::string>& options,
                                             std::string_view name, std::string_view help, int highest) {
  if (!group) return nullptr;
  std::vector<std::string> list;
  for (size_t i = 0; i < options.size() && static_cast<int>(i) <= highest; ++i) {
    if (options[i].empty()) break;
    list.push_back(options[i]);
  }
  // An index outside the list shows the first option rather than reading past the list.
  std::string value;
  if (index >= 0 && index < static_cast<int>(list.size())) value = list[static_cast<size_t>(index)];
  else if (!list.empty()) value = list[0];
  auto item = CGridProperty::MakeItem(name, value, help);
  item->SetOptions(std::move(list));
  item->AllowEdit(false);
  return group->AddSubItem(std::move(item));
}

namespace {
// The position of a text is the value that gets stored. "Repeat" is 1 in pwmMode and "Rising edge"
// is a set bit in sp_SFR0, so swapping two texts would change the meaning of saved projects.
const char* const kEnable[] = {"Disable", "Enable"};
const char* const kYesNo[] = {"No", "Yes"};
const char* const kOnOff[] = {"OFF", "ON"};
const char* const kUse[] = {"Not use", "Use"};
const char* const kOneShot[] = {"One shot", "Repeat"};
const char* const kEdge[] = {"Falling edge", "Rising edge"};
}  // namespace

CGridProperty* CDev_Parent::AddEnableProperty(std::string_view name, CGridProperty* group, bool flag) {
  return AddComboProperty(group, flag ? 1 : 0, kEnable, name, "One of: disable or enable", 1);
}
CGridProperty* CDev_Parent::AddYesNoProperty(std::string_view name, CGridProperty* group, bool flag) {
  return AddComboProperty(group, flag ? 1 : 0, kYesNo, name, "One of: Yes or No", 1);
}
CGridProperty* CDev_Parent::AddOnOffProperty(std::string_view name, CGridProperty* group, bool flag) {
  return AddComboProperty(group, flag ? 1 : 0, kOnOff, name, "One of: ON or OFF", 1);
}
CGridProperty* CDev_Parent::AddUseProperty(CGridProperty* group, bool flag) {
  return AddComboProperty(group, flag ? 1 : 0, kUse, "Use or not", "One of: use or not use", 1);
}

// Null and a value that is not among the options both give 0, the first choice, so a caller cannot
// tell them from a real first choice.
int CDev_Parent::GetComboIndex(const CGridProperty* item) {
  if (!item) return 0;
  int i = item->FindOption(item->GetValue());
  return i < 0 ? 0 : i;
}

CGridProperty* CDev_Parent::AddOneShotProperty(CGridProperty* group, int channel) {
  int bit = (channel >= 0 && channel < 16) ? (pwmMode[channel] & 1) : 0;
  return AddComboProperty(group, bit, kOneShot, "One Shot/Repeat", "One of: One shot or Repeat", 1);
}

void CDev_Parent::StoreOneShotProperty(std::string_view name, int channel, const CGridProperty* item) {
  if (channel < 0 || channel >= 16 || !EqualsNoCase(name, "One Shot/Repeat")) return;
  pwmMode[channel] = GetComboIndex(item);
}

CGridProperty* CDev_Parent::AddClockEdgeProperty(CGridProperty* group, int channel) {
  // Bits 8 to 15 of values[0] hold one edge per channel, so channel 2 is bit 10. A channel outside
  // 0 to 7 shows the first option.
  int bit = (channel >= 0 && channel < 8) ? ((sp_SFR0.values[0] >> (8 + channel)) & 1) : 0;
  return AddComboProperty(group, bit, kEdge, "Ext. clock edge", "Select Ext. clock edge", 1);
}

void CDev_Parent::StoreClockEdgeProperty(std::string_view name, int channel, const CGridProperty* item) {
  if (channel < 0 || channel >= 8 || !EqualsNoCase(name, "Ext. clock edge")) return;
  uint32_t v = static_cast<uint32_t>(sp_SFR0.values[0]);
  uint32_t bit = 1u << (8 + channel);
  // Just the channel's own bit changes: with values[0] at 0x005, a rising edge on channel 2 gives
  // 0x405 and the low byte stays. The work is done unsigned, so the shifts and masks do not
  // involve a sign.
  v = GetComboIndex(item) == 1 ? (v | bit) : (v & ~bit);
  sp_SFR0.values[0] = static_cast<int32_t>(v);
}

bool CDev_Parent::BuildIoPortProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  static const char* const kDirection[] = {"input", "output"};
  auto ioPorts = CGridProperty::MakeGroup("I/O ports");
  // Going by port and bit before pin puts the groups in port order, whatever the pin numbers are.
  // A port group is made at its first pin, so ports the chip does not have leave no empty group.
  for (int port = 0; port < 16; ++port) {
    CGridProperty* portGroup = nullptr;
    for (int bit = 0; bit < 8; ++bit) {
      std::string bitName = Fmt("P%X%d", port, bit);
      CGridProperty* lastPinGroup = nullptr;
      for (int i = 1; i <= pinCount; ++i) {
        const pinStruct* p = GetPin(i);
        if (!p || !EqualsNoCase(NameAt(p->functionNames, 0), bitName)) continue;
        if (!portGroup) portGroup = ioPorts->AddSubItem(CGridProperty::MakeGroup(Fmt("P%X :", port)));
        // The '#' and the number in three places are a contract: StoreIoPortProperty and
        // RefreshIoPortProperties get the pin back from this name.
        CGridProperty* pinGroup = portGroup->AddSubItem(CGridProperty::MakeGroup(Fmt("#%-3d : %s", i, p->functionNames)));
        std::vector<std::string> names;
        ForEachName(p->functionNames, [&](int, std::string_view n) {
          names.emplace_back(n);
          return true;
        });
        std::string value;
        if (p->selectedFunction >= 0 && p->selectedFunction < static_cast<int>(names.size()))
          value = names[static_cast<size_t>(p->selectedFunction)];
        auto fn = CGridProperty::MakeItem("Function", value, "Select one of pin functions");
        fn->SetOptions(std::move(names));
        fn->AllowEdit(false);
        pinGroup->AddSubItem(std::move(fn));
        AddComboProperty(pinGroup, p->direction ? 1 : 0, kDirection, "Direction", "Select pin direction IN or OUT",
                         1000);
        // Storing and refreshing find the items by the names given here, so a renamed item would
        // no longer reach its pin field.
        if (PinHasFeature(i, PIN_PULLUP)) AddEnableProperty("Pullup", pinGroup, p->pullUp);
        AddPinItemsAfterPullup(pinGroup, i);
        if (PinHasFeature(i, PIN_OPEN_DRAIN)) AddEnableProperty("Open drain", pinGroup, p->openDrain);
        if (PinHasFeature(i, PIN_DEBOUNCE)) AddEnableProperty("Debounce", pinGroup, p->debounce);
        AddPinExtraItems(pinGroup, i);
        pinGroup->AddSubItem(CGridProperty::MakeItem("Comment", p->comment, "User comment for this port"))
            ->MarkOwnText(kPinCommentMax);
        lastPinGroup = pinGroup;
      }
      if (lastPinGroup) lastPinGroup->Expand(false);
    }
    if (portGroup) portGroup->Expand(false);
  }
  ioPorts->Expand(false);
  grid->AddProperty(std::move(ioPorts));
  return true;
}

namespace {
// Pin number from characters 2 to 4 of a pin group's name ("#5   : P04/AN4").
int PinFromGroupName(std::string_view name) {
  if (name.size() < 2) return 0;
  int pin = 0;
  // Three characters are enough, since SetDeviceInfo takes 300 pins at most. A name without a
  // number gives 0, for which GetPin returns null.
  if (ScanRecord(name.substr(1, 3), "%d", {pin}) != 1) return 0;
  return pin;
}
}  // namespace

// False tells the caller that the item was not handled: it is not in a pin group, or its name is
// none of those below, so a device can store it itself. A pin group whose number the part does not
// have counts as handled and changes nothing.
bool CDev_Parent::StoreIoPortProperty(const CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return false;
  const std::string& parentName = prop->GetParent()->GetName();
  if (parentName.empty() || parentName[0] != '#') return false;
  pinStruct* p = GetPin(PinFromGroupName(parentName));
  if (!p) return true;
  const std::string& n = prop->GetName();
  int idx = GetComboIndex(prop);
  if (EqualsNoCase(n, "Function")) {
    p->selectedFunction = idx;
    // Makes a held index rebuild at the next search, which would otherwise still find the pin
    // under its former function.
    selections_.built = false;
  } else if (EqualsNoCase(n, "Direction")) {
    p->direction = idx == 1;
  } else if (EqualsNoCase(n, "Pullup")) {
    p->pullUp = idx == 1;
  } else if (EqualsNoCase(n, "Open drain")) {
    p->openDrain = idx == 1;
  } else if (EqualsNoCase(n, "Debounce")) {
    p->debounce = idx == 1;
  } else if (EqualsNoCase(n, "Comment")) {
    // An empty text keeps the comment: only the pin dialog clears it.
    if (!prop->GetValue().empty()) CopyField(p->comment, sizeof p->comment, PinCommentAsKept(prop->GetValue()));
  } else {
    return false;  // an item a device added to the pin group
  }
  return true;
}

void CDev_Parent::RefreshIoPortProperties(CPropertyGrid* grid) {
  if (!grid) return;
  CGridProperty* io = grid->FindProperty("I/O ports");
  if (!io) return;
  for (int g = 0; g < io->GetSubItemsCount(); ++g) {
    CGridProperty* portGroup = io->GetSubItem(g);
    for (int s = 0; s < portGroup->GetSubItemsCount(); ++s) {
      CGridProperty* pinGroup = portGroup->GetSubItem(s);
      if (!pinGroup->IsGroup()) continue;
      int pin = PinFromGroupName(pinGroup->GetName());
      const pinStruct* p = GetPin(pin);
      if (!p) continue;
      for (int k = 0; k < pinGroup->GetSubItemsCount(); ++k) {
        CGridProperty* item = pinGroup->GetSubItem(k);
        const std::string& n = item->GetName();
        auto option = [&](bool on) {
          const auto& opts = item->GetOptions();
          size_t i = on ? 1 : 0;
          // The size test leaves an item with no matching option unchanged instead of reading past
          // the list.
          if (i < opts.size()) item->SetValue(opts[i]);
        };
        if (EqualsNoCase(n, "Function")) {
          // A pin with one name shows that name even when its field is -1. With alternatives, -1
          // gives an empty text, so the grid shows that nothing is chosen.
          int sel = HasAlternativeFunctions(pin) ? p->selectedFunction : 0;
          item->SetValue(NameAt(p->functionNames, sel));
        } else if (EqualsNoCase(n, "Direction")) {
          option(p->direction);
        } else if (EqualsNoCase(n, "Pullup")) {
          option(p->pullUp);
        } else if (EqualsNoCase(n, "Open drain")) {
          option(p->openDrain);
        } else if (EqualsNoCase(n, "Debounce")) {
          option(p->debounce);
        } else if (EqualsNoCase(n, "Comment")) {
          item->SetValue(p->comment);
        }
      }
    }
  }
}

// ---- Vectors and routines ----------------------------------------------------------------

void CDev_Parent::AddVector(std::string_view routine, std::string_view description) {
  vectorTbl v;
  CopyField(v.routineName, sizeof v.routineName, routine);
  CopyField(v.description, sizeof v.description, description);
  // An entry's place in the vector is its interrupt number, so the calls must come in the order of
  // those numbers, with an empty routine name for a number that has no routine.
  vectors.push_back(v);
}

std::string CDev_Parent::GetInterruptRoutineHeader(int vector) const {
  if (vector < 0 || vector >= static_cast<int>(vectors.size())) return std::string();
  const vectorTbl& v = vectors[static_cast<size_t>(vector)];
  if (!v.routineName[0]) return std::string();
  // The name "tick()" at index 2 gives "void tick() interrupt 2". An unknown index or an empty
  // name has already returned an empty text, which EmitInterruptRoutine takes as nothing to emit.
  return Fmt("void %s interrupt %d", v.routineName, vector);
}

bool CDev_Parent::EmitInterruptRoutine(int vector) {
  std::string header = GetInterruptRoutineHeader(vector);
  if (header.empty()) return false;
  // A routine that already exists is left alone, so a second call for the same vector does not add
  // its comment and body again.
  if (HasInterruptRoutine(header)) return false;
  // A header that is not empty proves the index is in range, so the vector needs no further check
  // here.
  AddInterruptComment(FuncHeader(header), vectors[static_cast<size_t>(vector)].description);
  AddSectionFunctionLine("\t// TODO: add your code here", SECTION_INTERRUPTS, FuncHeader(header));
  return true;
}

void CDev_Parent::EmitPortInitComments() {
  for (int i = 1; i <= pinCount; ++i) {
    const pinStruct* p = GetPin(i);
    if (!p) break;
    if (GetPortBit(i) == -1) continue;
    // PinDescription would return an empty text for such a pin, and an empty line would go into
    // port_init.
    if (HasAlternativeFunctions(i) && p->selectedFunction < 0) continue;
    AddCodeLine(PinDescription(i), FuncHeader("void port_init()"), nullptr);
  }
}

bool CDev_Parent::LoadDeviceIntoGrid(CPropertyGrid* grid) {
  LoadProject();
  heldStart_ = currentProject.start;
  // Without a grid the build steps are skipped, yet the project is loaded and the code generated
  // all the same. UpdatePropertyValues then gets the null grid and has to cope with it.
  if (grid) {
    grid->RemoveAll();
    BuildClockProperties(grid);
    BuildIoPortProperties(grid);
    BuildPeripheralProperties(grid);
  }
  UpdatePropertyValues(grid);
  // The sections have to be cleared before GenerateCode adds to them, or lines of the run before
  // would remain beside the new ones.
  ResetSourceSections();
  GenerateCode();
  FinishMainFunction();
  return true;
}

// Takes a sorted copy of the selected names, so many questions can be answered without walking the
// pins. It does not follow the device: after a selection changes, a new object is needed.
SelectedFunctions::SelectedFunctions(const CDev_Parent& device) {
  for (int i = 1; i <= device.pinCount; ++i) {
    const pinStruct* p = device.GetPin(i);
    if (!p) break;
    std::string_view sel = SelectedName(*p);
    if (!sel.empty()) lowered_.push_back(ToLower(sel));
  }
  std::sort(lowered_.begin(), lowered_.end());
}

bool SelectedFunctions::Has(std::string_view name) const {
  // The stored names are in lower case, so the name asked for is lowered too. Sorting in the
  // constructor is what binary_search relies on; a name held by two pins may stand there twice
  // without harm.
  return std::binary_search(lowered_.begin(), lowered_.end(), ToLower(name));
}

int SelectedFunctions::Mask(std::span<const char* const> names, std::span<const int> values) const {
  int mask = 0;
  for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
    // The table ends under the same conditions as in CDev_Parent::PinFunctionMask, so both give
    // one mask for the same table and selections.
    if (values[i] < 0 || !names[i] || !*names[i]) break;
    if (Has(names[i])) mask |= values[i];
  }
  return mask;
}

int SelectedFunctions::Mask(std::span<const char* const> names) const {
  int mask = 0;
  for (size_t i = 0; i < names.size() && i < 8; ++i) {
    if (!names[i] || !*names[i]) break;
    // Bit 7 belongs to the first name here as well: the second name alone gives 0x40.
    if (Has(names[i])) mask |= 0x80 >> i;
  }
  return mask;
}
