/*
 * Helper functions for device classes: they turn pin settings into port masks, build, show and
 * read property-grid items, round numbers to what the working data file keeps, and write init
 * functions and interrupt enables. The grid helpers accept a null grid, group or item and then do
 * nothing or return null or false, so a device can run the same code when it only computes. The
 * only state shared between calls is the one active TypedNumberWatch, which Note consults.
 */
#include "framework/DeviceKit.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/Text.h"

PortMasks PortMasksOf(const CDev_Parent& device, int port) {
  // One pass over the pins with FindPinByName's rules: the name "P<port><bit>" in any letter
  // case among a pin's first ten names, the last such pin winning.
  const char portChar = "0123456789ABCDEF"[port & 0x0F];
  // Pin numbers start at 1, so 0 marks a bit that no pin carries.
  int bitPin[8] = {};
  for (int pin = 1; pin <= device.pinCount; ++pin) {
    const pinStruct* p = device.GetPin(pin);
    if (!p) break;
    const char* s = p->functionNames;
    // Slashes are skipped before a name is counted, so empty names do not use up the ten.
    for (int k = 0; k < 10 && *s; ++k) {
      while (*s == '/') ++s;
      if (!*s) break;
      const char* e = s;
      while (*e && *e != '/') ++e;
      // For port 11 portChar is 'B', so "PB3" on pin 20 sets bitPin[3] to 20. The length test
      // keeps out longer names that merely begin that way.
      if (e - s == 3 && (s[0] == 'P' || s[0] == 'p') &&
          std::toupper(static_cast<unsigned char>(s[1])) == portChar && s[2] >= '0' && s[2] <= '7')
        bitPin[s[2] - '0'] = pin;
      s = e;
    }
  }
  PortMasks m;
  for (int b = 0; b < 8; ++b) {
    const pinStruct* p = device.GetPin(bitPin[b]);
    if (!p) continue;
    // Direction works the other way round from the other masks: an input clears its bit, while the
    // rest set theirs. A bit without a pin keeps the PortMasks defaults.
    if (p->direction == 0) m.direction &= ~(1 << b);
    if (p->pullUp) m.pullUp |= 1 << b;
    if (p->openDrain) m.openDrain |= 1 << b;
    if (p->debounce) m.debounce |= 1 << b;
  }
  return m;
}

bool HasPort(const CDev_Parent& device, int port) {
  for (int i = 1; i <= device.pinCount; ++i) {
    int pb = device.GetPortBit(i);
    // The port is what stands above the low four bits: 0x23 belongs to port 2. The sign test keeps
    // out the -1 of a pin that is no port pin.
    if (pb >= 0 && (pb >> 4) == port) return true;
  }
  return false;
}

void OpenInitFunction(FuncHeader header, std::string_view comment) {
  std::string_view h = header.text();
  // The call is the header without its return type: "void adc_init()" becomes "adc_init()". A
  // header that starts otherwise is used whole.
  std::string_view call = h.substr(0, 5) == "void " ? h.substr(5) : h;
  DeclareFunction(h, comment);
  AddMainCall(call, comment);
  AddCodeLine(comment, header, nullptr);
}

CGridProperty* AddTextProperty(CGridProperty* group, std::string_view name, std::string_view value,
                               std::string_view help) {
  if (!group) return nullptr;
  return group->AddSubItem(CGridProperty::MakeItem(name, value, help));
}

CGridProperty* AddSpinProperty(CGridProperty* group, std::string_view name, int value, int minValue, int maxValue,
                               std::string_view help) {
  if (!group) return nullptr;
  auto item = CGridProperty::MakeItem(name, Fmt("%d", value), help);
  item->EnableSpinControl(true, minValue, maxValue);
  return group->AddSubItem(std::move(item));
}

CGridProperty* AddDisplayProperty(CGridProperty* group, std::string_view name, std::string_view value,
                                  std::string_view help) {
  if (!group) return nullptr;
  auto item = CGridProperty::MakeItem(name, value, help);
  item->AllowEdit(false);
  return group->AddSubItem(std::move(item));
}

void ReplaceOptions(CGridProperty* item, const std::vector<std::string>& options, int index) {
  if (!item) return;
  std::vector<std::string> list;
  for (const auto& o : options) {
    if (o.empty()) break;
    list.push_back(o);
  }
  // The new list must be in place first, because ShowOption picks the text from the item's own
  // options.
  item->SetOptions(list);
  ShowOption(item, index);
}

void ReplaceOptions(CGridProperty* item, std::span<const char* const> options, int index) {
  std::vector<std::string> list;
  for (const char* o : options) {
    if (!o || !*o) break;
    list.emplace_back(o);
  }
  ReplaceOptions(item, list, index);
}

// An index outside the list shows option 0, as AddComboProperty does; with an empty list the value
// stays as it was.
void ShowOption(CGridProperty* item, int index) {
  if (!item) return;
  const auto& opts = item->GetOptions();
  if (opts.empty()) return;
  size_t i = (index >= 0 && index < static_cast<int>(opts.size())) ? static_cast<size_t>(index) : 0;
  item->SetValue(opts[i]);
}

bool ReadItemInt(const CGridProperty* item, int& out) { return item && ParseInt(item->GetValue(), out); }
bool ReadItemDouble(const CGridProperty* item, double& out) { return item && ParseDouble(item->GetValue(), out); }
bool ReadItemLeadingDouble(const CGridProperty* item, double& out) {
  return item && ParseLeadingDouble(item->GetValue(), out);
}

CGridProperty* GroupItem(CPropertyGrid* grid, std::string_view group, int index) {
  if (!grid) return nullptr;
  CGridProperty* g = grid->FindProperty(group);
  return g ? g->GetSubItem(index) : nullptr;
}

bool IsItem(const CGridProperty* prop, std::string_view group, std::string_view name) {
  return prop && prop->GetParent() && EqualsNoCase(prop->GetParent()->GetName(), group) &&
         EqualsNoCase(prop->GetName(), name);
}

bool ReadHexItem(const CGridProperty* item, int& out) {
  if (!item) return false;
  int v = 0;
  // Scanning into a local leaves `out` untouched when the text holds no hex number; "1F" gives 31.
  if (ScanRecord(item->GetValue(), "%x", {v}) != 1) return false;
  out = v;
  return true;
}

bool IsNamed(const CGridProperty* prop, std::string_view name) { return prop && EqualsNoCase(prop->GetName(), name); }

bool IsSecondChoice(const CGridProperty* prop) { return CDev_Parent::GetComboIndex(prop) == 1; }

// False means the item is neither of the two and both flags are unchanged, so the caller can go on
// to its other items.
bool StoreUseOrInterrupt(const CGridProperty* prop, bool& use, bool& interrupt) {
  if (IsNamed(prop, "Use or not")) {
    use = IsSecondChoice(prop);
  } else if (IsNamed(prop, "Interrupt")) {
    interrupt = IsSecondChoice(prop);
  } else {
    return false;
  }
  return true;
}

CGridProperty* SubItem(CGridProperty* group, int index) { return group ? group->GetSubItem(index) : nullptr; }

void SetItemText(CGridProperty* group, int index, std::string_view text) {
  if (CGridProperty* item = SubItem(group, index)) item->SetValue(std::string(text));
}

void ShowItem(CGridProperty* group, int index, bool show) {
  if (CGridProperty* item = SubItem(group, index)) item->Show(show);
}

void EnableItem(CGridProperty* group, int index, bool enable) {
  if (CGridProperty* item = SubItem(group, index)) item->Enable(enable);
}

// Reads one character only, so `count` must not exceed 10. With "PWM3", pos 3 and count 4 the
// result is 3; with count 3 it is -1.
int ChannelDigit(std::string_view name, size_t pos, int count) {
  if (name.size() <= pos) return -1;
  int n = name[pos] - '0';
  return (n >= 0 && n < count) ? n : -1;
}

CGridProperty* AddCollapsedGroup(CPropertyGrid* grid, std::string_view name) {
  if (!grid) return nullptr;
  auto g = CGridProperty::MakeGroup(std::string(name));
  g->Expand(false);
  return grid->AddProperty(std::move(g));
}

CGridProperty* AddCollapsedSubGroup(CGridProperty* parent, std::string_view name) {
  if (!parent) return nullptr;
  auto g = CGridProperty::MakeGroup(std::string(name));
  g->Expand(false);
  return parent->AddSubItem(std::move(g));
}

// Six decimals are the file's limit, so 0.0000002 would be saved as zero; it is raised to
// 0.000001. Zero and negative values pass unchanged.
double StoredPeriodMs(double ms) {
  constexpr double kShortestSaved = 0.000001;
  return ms > 0 && ms < kShortestSaved ? kShortestSaved : ms;
}

// Sends the value through the text form with six decimals and back: 1.23456789 becomes 1.234568.
// The buffer holds even the largest double, which needs over 300 digits.
double AsSaved(double x) {
  if (!std::isfinite(x)) return x;
  char text[512];
  std::snprintf(text, sizeof text, "%lf", x);
  const double saved = std::strtod(text, nullptr);
  // A value the file would round to zero stays: the device raises a zero read from a file to
  // its own stand-in, which is not this value's business.
  return saved == 0 ? x : saved;
}

namespace {
TypedNumberWatch* g_typedNumberWatch = nullptr;
}  // namespace

// The newest watch replaces an earlier one, which is not restored when the newer one ends.
TypedNumberWatch::TypedNumberWatch(double typed) : typed_(typed) { g_typedNumberWatch = this; }

TypedNumberWatch::~TypedNumberWatch() {
  if (g_typedNumberWatch == this) g_typedNumberWatch = nullptr;
}

// Returns `bound` whether or not it records anything, so a clamp can return the result directly.
double TypedNumberWatch::Note(double value, double bound, bool above) {
  TypedNumberWatch* w = g_typedNumberWatch;
  // The first move of the typed number is the one the item's range made.
  if (w && !w->moved_ && value == w->typed_) {
    w->moved_ = true;
    w->bound_ = bound;
    w->above_ = above;
  }
  return bound;
}

double TypedMHzAsSaved(double mhz, double minMHz, double maxMHz) {
  const double hz = ClampReal(mhz, minMHz, maxMHz) * 1000000;
  // Rounding can step just outside the range, so it is clamped again: a minimum of 1/3 MHz rounds
  // down to 333333.333333 Hz, below the limit.
  return ClampReal(AsSaved(hz), minMHz * 1000000, maxMHz * 1000000);
}

IrqEnable IeOfVector(int vector) {
  static const char* const kRegs[] = {"IE", "IE1", "IE2", "IE3"};
  int n = vector < 0 ? 0 : vector;
  // Six vectors share a register: vector 14 gives IE2 (14 / 6 = 2) and bit 0x04 (14 % 6 = 2). The
  // register index wraps from vector 24 on, and a negative vector takes the place of vector 0 but
  // is stored as given.
  return IrqEnable{kRegs[(n / 6) & 3], 1 << (n % 6), vector};
}

void EmitIrqEnable(CDev_Parent& dev, FuncHeader header, IrqEnable irq, std::string_view comment) {
  // The OR leaves enables set earlier in the same register alone; vector 14 writes "IE2 |= 0x04;".
  AddCodeLine(std::string(comment), header, Fmt("%s |= 0x%02X;", irq.reg, irq.bit & 0xFF));
  dev.EmitInterruptRoutine(irq.vector);
}
