/*
 * Maps a touch sensor's settings, kept as a raw byte image, to grid items and back. TouchLayout
 * says where things lie in the image, and one table of bit fields drives both directions:
 * AddTouchGroup decodes registers into items and StoreTouchEdit encodes an edited item into its
 * bits. ShowTouchGroup first has TouchTimerCounts turn the two timer periods into counts, then
 * shows the rounded periods. Image access is bounds-checked byte by byte, so a short image reads
 * as zeros and writes beyond its end are dropped.
 */
#include "devices/touch/DravikTouch.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <string>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace dravik {

namespace {

// These are only keys that join the field table, the sub-group table and Offset(); the position of
// a register in the image comes from the layout, not from this order.
enum Reg { TTMR, KENR, KSMR, FPCAL, VCAL, CCAL, TSCTL0, TSCTL1 };
// How the bits read as the item's choice.
enum Map {
  Plain,     // the bits are the option index
  Inverted,  // a one-bit flag shown as "Enable" when the bit is clear
  Offset8,   // four bits holding (option - 8) mod 16
  LastUp,    // values beyond the options show the last one
  RefClock3, // 0, 1, 2, 3 show SCK, TSIG1, TSIG1, VCAL; the options store 0, 2, 3
};
// Options become a combo box. The other two are two-state items that count as on when the index is
// 1, and they differ only in the kind of item added.
enum Kind { Options, EnableItem2, OnOffItem };
// Which register set a row belongs to.
enum Part { Both, Large, Compact };

// One row describes one bit field: shift is its lowest bit and width its number of bits. Two-state
// rows leave options empty and help null, because their items do not use them.
struct Field {
  Reg reg;
  const char* name;
  int shift;
  int width;
  Kind kind;
  std::span<const char* const> options;
  const char* help;
  Map map;
  Part part;
};

// The position in this list is the value stored in the image's resistor byte, so the order must
// stay: 0 is "-" and 8 is "6.0Kohm".
const char* const kRsd[] = {"-", "2.0Kohm", "2.5Kohm", "3.0Kohm", "3.5Kohm", "4.0Kohm", "4.5Kohm", "5.0Kohm", "6.0Kohm"};
const char* const kCounterClock[] = {"Touch signal", "SCK"};
// The position equals the two register bits on the larger part. Entry 1, "TSIG0", is the choice
// for which TouchTimerCounts() computes no counts.
const char* const kRefClock[] = {"SCK", "TSIG0", "TSIG1", "VCAL(Counter Mux.)"};
const char* const kScanMode[] = {"Auto", "Manual"};
const char* const kPower[] = {"0 MAX.V", "1", "2 MIN.V", "3 Bypass mode"};
// Sixteen entries, one per value of a four-bit field, starting at -8. Offset8 relies on " 0
// default" standing at index 8.
const char* const kBiasPower[] = {"-8 MAX.V", "-7", "-6", "-5", "-4", "-3", "-2", "-1",
                                  " 0 default", " 1", " 2", " 3", " 4", " 5", " 6", " 7 MIN.V"};
const char* const kCounterMux[] = {"SCK", "IRC16M"};
const char* const kSensingHigh[] = {"0.55Vref", "0.60Vref", "0.65Vref", "0.70Vref",
                                    "0.75Vref", "0.80Vref", "0.84Vref", "0.88Vref"};
const char* const kSensingLow[] = {"0.40Vref", "0.55Vref", "0.60Vref", "0.65Vref",
                                   "0.70Vref", "0.75Vref", "0.80Vref", "0.84Vref"};
const char* const kCurrentUpper[] = {"0 MIN.Freq.", "1", "2", "3 MAX.Freq."};
const char* const kCurrentLower[] = {"-8 MAX.Freq.", "-7", "-6", "-5", "-4", "-3", "-2", "-1",
                                     " 0 default", " 1", " 2", " 3", " 4", " 5", " 6", " 7 MIN.Freq."};
const char* const kFunctionalBias[] = {"Config. Reg.", "FPCAL Ref."};
// Three names for a two-bit field; LastUp shows the remaining value 3 as "Slow".
const char* const kDelay[] = {"Normal", "Fast", "Slow"};
const char* const kBiasTest[] = {"Floating", "Bias output", "Sensor Ref. power output", "Signal Low-V output",
                                 "Signal High-V output"};

// Three entries against four register values. The order is tied to the RefClock3 cases in
// ShownIndex() and Stored(), so the three must change together.
const char* const kRefClock3[] = {"SCK", "TSIG1", "VCAL(Counter Mux.)"};
// Key names for the compact part; the list below serves the larger one. Both are indexed by the
// bit number in KENR.
const char* const kKeyNames2[] = {"Key0 (P2FT0)", "Key1 (P2FT1)", "Key2 (P2FT2)", "Key3 (P2FT3)",
                                  "Key4 (P2FT4)", "Key5 (P2FT5)", "Key6 (P2FT6)", "Key7 (P2FT7)"};
const char* const kKeyNames[] = {"Key0 (PxFT0)", "Key1 (PxFT1)", "Key2 (PxFT2)", "Key3 (PxFT3)",
                                 "Key4 (PxFT4)", "Key5 (PxFT5)", "Key6 (PxFT6)", "Key7 (PxFT7)"};

// Rows for the larger part only, the smaller (compact) part only, or both; within a register
// the rows of a part stand in the order its sub-group shows them. A key row without a name
// takes the part's key name for its bit.
const Field kFields[] = {
    {TTMR, "Counter clock", 6, 1, Options, kCounterClock, "One of: Touch signal or SCK", Plain, Both},
    {TTMR, "Ref. clock", 0, 2, Options, kRefClock, "One of: SCK, TSIG0, TSIG1, IRC16MHz", Plain, Large},
    {TTMR, "Ref. clock", 0, 2, Options, kRefClock3, "One of: SCK, TSIG1, IRC16MHz", RefClock3, Compact},
    {KENR, nullptr, 0, 1, EnableItem2, {}, nullptr, Plain, Both},
    {KENR, nullptr, 1, 1, EnableItem2, {}, nullptr, Plain, Both},
    {KENR, nullptr, 2, 1, EnableItem2, {}, nullptr, Plain, Both},
    {KENR, nullptr, 3, 1, EnableItem2, {}, nullptr, Plain, Both},
    {KENR, nullptr, 4, 1, EnableItem2, {}, nullptr, Plain, Both},
    {KENR, nullptr, 5, 1, EnableItem2, {}, nullptr, Plain, Both},
    {KENR, nullptr, 6, 1, EnableItem2, {}, nullptr, Plain, Both},
    {KENR, nullptr, 7, 1, EnableItem2, {}, nullptr, Plain, Both},
    {KSMR, "CMP Bias High", 7, 1, OnOffItem, {}, nullptr, Plain, Large},
    {KSMR, "Internal Resistor", 7, 1, OnOffItem, {}, nullptr, Inverted, Compact},
    {KSMR, "CMP bias 0", 4, 1, EnableItem2, {}, nullptr, Plain, Both},
    {KSMR, "CMP bias 1", 5, 1, EnableItem2, {}, nullptr, Plain, Both},
    {KSMR, "CMP bias 2", 6, 1, EnableItem2, {}, nullptr, Plain, Both},
    {KSMR, "Key scan mode", 3, 1, Options, kScanMode, "One of: Auto or Manual", Plain, Both},
    {KSMR, "Direct pulldown", 2, 1, EnableItem2, {}, nullptr, Plain, Both},
    {KSMR, "Scan module 0", 0, 1, EnableItem2, {}, nullptr, Plain, Large},
    {KSMR, "Scan module 1", 1, 1, EnableItem2, {}, nullptr, Plain, Both},
    {FPCAL, "Driver power", 6, 2, Options, kPower, "Touch sensor Driver power control", Plain, Large},
    {FPCAL, "Control power", 4, 2, Options, kPower, "Touch sensor Control power control", Plain, Both},
    {FPCAL, "Bias power", 0, 4, Options, kBiasPower, "Touch sensor bias power control", Offset8, Both},
    {VCAL, "Counter MUX.", 6, 1, Options, kCounterMux, "One of: SCK or IRC16M", Plain, Both},
    {VCAL, "Sensing High", 3, 3, Options, kSensingHigh, "One of: Sensing High voltage", Plain, Both},
    {VCAL, "Sensing Low", 0, 3, Options, kSensingLow, "One of: Sensing Low voltage", Plain, Both},
    // The two calibration fixes sit the other way round on the smaller part.
    {CCAL, "P_Cal Fix", 7, 1, EnableItem2, {}, nullptr, Inverted, Large},
    {CCAL, "N_Cal Fix", 7, 1, EnableItem2, {}, nullptr, Inverted, Compact},
    {CCAL, "N_Cal Fix", 6, 1, EnableItem2, {}, nullptr, Inverted, Large},
    {CCAL, "P_Cal Fix", 6, 1, EnableItem2, {}, nullptr, Inverted, Compact},
    {CCAL, "Current upper", 4, 2, Options, kCurrentUpper, "Touch sensor current control", Plain, Both},
    {CCAL, "Current lower", 0, 4, Options, kCurrentLower, "Touch sensor current control", Offset8, Both},
    {TSCTL0, "Sensor bias", 7, 1, OnOffItem, {}, nullptr, Plain, Both},
    {TSCTL0, "Sensing", 6, 1, EnableItem2, {}, nullptr, Plain, Both},
    {TSCTL0, "Pullup", 5, 1, EnableItem2, {}, nullptr, Plain, Both},
    {TSCTL0, "Functial bias", 4, 1, Options, kFunctionalBias, "One of: Config. or FPCAL", Plain, Both},
    {TSCTL0, "Noise filter", 3, 1, EnableItem2, {}, nullptr, Plain, Both},
    {TSCTL0, "Driver2", 2, 1, EnableItem2, {}, nullptr, Plain, Both},
    {TSCTL0, "Driver0", 0, 1, EnableItem2, {}, nullptr, Plain, Both},
    {TSCTL1, "Delay", 6, 2, Options, kDelay, "One of: Slow, Normal, Fast", LastUp, Both},
    {TSCTL1, "NF Capacitor", 5, 1, EnableItem2, {}, nullptr, Plain, Both},
    {TSCTL1, "NF Resistor", 4, 1, EnableItem2, {}, nullptr, Plain, Both},
    {TSCTL1, "Low sensing", 3, 1, EnableItem2, {}, nullptr, Inverted, Both},
    {TSCTL1, "Sensor bias test", 0, 3, Options, kBiasTest, "Select one in the list", Plain, Both},
};

// A Both row always passes. Otherwise the row must match the layout: on a compact layout a Compact
// row gives true == true and passes, while a Large row gives false == true and is left out.
bool OnPart(const Field& f, const TouchLayout& l) { return f.part == Both || (f.part == Compact) == l.compact; }

// A row without a name must have a shift from 0 to 7, since the shift is the index into the eight
// key names.
const char* NameOf(const Field& f, const TouchLayout& l) {
  if (f.name) return f.name;
  return l.compact ? kKeyNames2[f.shift] : kKeyNames[f.shift];
}

// name is the title shown in the grid, and prefix is how StoreTouchEdit() recognises that title
// again. The prefix must therefore be the start of the name, and no prefix may be the start of
// another row's title, because the first match wins.
struct SubGroup {
  Reg reg;
  const char* prefix;
  const char* name;
};
const SubGroup kSubGroups[] = {
    {TTMR, "TTMR", "TTMR : Touch-Timer Mode Reg."},
    {KENR, "KENR", "KENR : Touch Key Enable Reg."},
    {KSMR, "KSMR", "KSMR : Touch Key Scan Reg."},
    {FPCAL, "FPCAL", "FPCAL : Functional Power Cal. Reg."},
    {VCAL, "VCAL", "VCAL : Voltage Cal. Reg."},
    {CCAL, "CCAL", "CCAL : Current Cal. Reg. for Frequency Control"},
    {TSCTL0, "TSCTL0", "TSCTL0 : Touch Sensor Control Reg.0"},
    {TSCTL1, "TSCTL1", "TSCTL1 : Touch Sensor Control Reg.1"},
};

int Offset(const TouchLayout& l, Reg r) {
  switch (r) {
    case TTMR: return l.ttmr;
    case KENR: return l.kenr;
    case KSMR: return l.ksmr;
    case FPCAL: return l.fpcal;
    case VCAL: return l.vcal;
    case CCAL: return l.ccal;
    case TSCTL0: return l.tsctl0;
    // TSCTL1 is handled by the default, so a register added to the enum without its own case would
    // silently use that offset.
    default: return l.tsctl1;
  }
}

// A byte outside the image, including one at a negative offset, reads as 0, so the callers need no
// size test of their own.
uint8_t Byte(std::span<const uint8_t> image, int offset) {
  return offset >= 0 && static_cast<size_t>(offset) < image.size() ? image[static_cast<size_t>(offset)] : 0;
}

// The choice an item shows for the register bits.
int ShownIndex(const Field& f, uint8_t reg) {
  // A width of 3 gives (1 << 3) - 1 = 7, the mask for three bits once the field has been shifted
  // down to bit 0.
  const int mask = (1 << f.width) - 1;
  const int bits = (reg >> f.shift) & mask;
  switch (f.map) {
    case Inverted: return bits ? 0 : 1;
    // Bits 0 give index 8, " 0 default", and bits 15 give (15 + 8) & 15 = 7, "-1". The field thus
    // reads as a signed four-bit number.
    case Offset8: return (bits + 8) & 15;
    case LastUp: return std::min(bits, static_cast<int>(f.options.size()) - 1);
    // Bits 1 and 2 both show index 1, "TSIG1", and bits 3 show index 2.
    case RefClock3: return bits == 0 ? 0 : bits == 3 ? 2 : 1;
    default: return bits;
  }
}

// The reverse of ShownIndex() for an index the user picks. It returns the whole register with only
// this field's bits replaced.
uint8_t Stored(const Field& f, uint8_t reg, int index) {
  const int mask = (1 << f.width) - 1;
  int bits;
  switch (f.map) {
    case Inverted: bits = index == 1 ? 0 : 1; break;
    // Index 8 stores 0, and index 0 stores (0 - 8) & 15 = 8, which ShownIndex() turns back into 0.
    case Offset8: bits = (index - 8) & 15; break;
    // Index 1 stores 2 and index 2 stores 3. The value 1 is therefore never produced for "TSIG1",
    // although it is shown that way when it is read.
    case RefClock3: bits = index == 0 ? 0 : index + 1; break;
    // Plain and LastUp store the index itself. A LastUp field holding 3 keeps it until the item is
    // edited; choosing "Slow" then stores 2.
    default: bits = index & mask; break;
  }
  // Clears the field, then puts in the new bits. For "Control power", with shift 4 and width 2,
  // index 1 turns 0xF5 into 0xC5 and then 0xD5.
  return static_cast<uint8_t>((reg & ~(mask << f.shift)) | ((bits & mask) << f.shift));
}

}  // namespace

// Eight bytes, lowest first, whatever the byte order of the host. The loop starts at the highest
// byte, so 1.0 is stored as six zero bytes followed by 0xF0 and 0x3F. Bytes missing from the image
// count as zero.
double TouchDouble(std::span<const uint8_t> image, int offset) {
  uint64_t raw = 0;
  for (int i = 7; i >= 0; --i) raw = (raw << 8) | Byte(image, offset + i);
  return std::bit_cast<double>(raw);
}

// Writes the layout that TouchDouble() reads. The bounds are tested per byte, so a value that
// straddles the end of the image is stored in part.
void SetTouchDouble(std::span<uint8_t> image, int offset, double v) {
  uint64_t raw = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) {
    if (offset + i >= 0 && static_cast<size_t>(offset + i) < image.size())
      image[static_cast<size_t>(offset + i)] = static_cast<uint8_t>(raw >> (8 * i));
  }
}

// Four bytes, lowest first. They are collected unsigned, so the shifts are well defined, and only
// the finished value becomes signed.
int32_t TouchInt(std::span<const uint8_t> image, int offset) {
  uint32_t raw = 0;
  for (int i = 3; i >= 0; --i) raw = (raw << 8) | Byte(image, offset + i);
  return static_cast<int32_t>(raw);
}

namespace {
// Going through uint32_t keeps the bit pattern of negative values: -1 is stored as four 0xFF
// bytes.
void SetTouchInt(std::span<uint8_t> image, int offset, int32_t v) {
  const auto raw = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i)
    if (offset + i >= 0 && static_cast<size_t>(offset + i) < image.size())
      image[static_cast<size_t>(offset + i)] = static_cast<uint8_t>(raw >> (8 * i));
}
}  // namespace

void AddTouchGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const uint8_t> image, const TouchLayout& l) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Touch sensor");
  // The first four items must stay in this order, because ShowTouchGroup() reaches the two timer
  // periods as items 2 and 3.
  dev.AddUseProperty(g, Byte(image, 0) != 0);
  dev.AddEnableProperty("Interrupt", g, Byte(image, 1) != 0);
  AddTextProperty(g, "Timer Low (us)", Fmt("%.6lf", TouchDouble(image, l.lowTime)), "Specifies Timer Low period");
  AddTextProperty(g, "Timer High (us)", Fmt("%.6lf", TouchDouble(image, l.highTime)), "Specifies Timer High period");
  CGridProperty* rsd = AddCollapsedSubGroup(g, "RSD : Resistor Selection Reg.");
  // The name carries the running number split by eight, while the byte in the image counts from 2
  // regardless of rsdFirst. With rsdFirst 8, k = 3 gives n = 11, the name "RSD13" and image byte
  // 5.
  for (int k = 0; k < l.rsdCount; ++k) {
    const int n = l.rsdFirst + k;
    dev.AddComboProperty(rsd, Byte(image, 2 + k), kRsd, Fmt("RSD%d%d", n / 8, n % 8), "One of: resistors");
  }
  for (const SubGroup& s : kSubGroups) {
    CGridProperty* sub = AddCollapsedSubGroup(g, s.name);
    const uint8_t reg = Byte(image, Offset(l, s.reg));
    for (const Field& f : kFields) {
      // The table mixes registers and parts, so each sub-group picks out its own rows, and the
      // table order becomes the item order.
      if (f.reg != s.reg || !OnPart(f, l)) continue;
      const int index = ShownIndex(f, reg);
      // ShownIndex() has already turned inverted flags round, so index 1 means on for every
      // two-state row.
      if (f.kind == EnableItem2) dev.AddEnableProperty(NameOf(f, l), sub, index == 1);
      else if (f.kind == OnOffItem) dev.AddOnOffProperty(NameOf(f, l), sub, index == 1);
      else dev.AddComboProperty(sub, index, f.options, NameOf(f, l), f.help);
    }
  }
}

// The result says whether the group belongs to the touch sensor, not whether anything changed: a
// known group returns true even when no item matched or the text was rejected.
bool StoreTouchEdit(std::span<uint8_t> image, const TouchLayout& l, std::string_view group, const CGridProperty* prop) {
  const int index = CDev_Parent::GetComboIndex(prop);
  // Writes outside the image are dropped, matching Byte(), which reads such places as 0.
  auto set = [&](int offset, uint8_t v) {
    if (offset >= 0 && static_cast<size_t>(offset) < image.size()) image[static_cast<size_t>(offset)] = v;
  };
  if (EqualsNoCase(group, "Touch sensor")) {
    if (IsNamed(prop, "Use or not")) set(0, index == 1);
    else if (IsNamed(prop, "Interrupt")) set(1, index == 1);
    else if (IsNamed(prop, "Timer Low (us)") || IsNamed(prop, "Timer High (us)")) {
      const std::string& text = prop->GetValue();
      // The text must begin with a digit, so an empty text, "-5" or ".5" leaves the stored period
      // as it was. The accepted number is limited and rounded later, in TouchTimerCounts().
      double v = 0;
      if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) && ParseLeadingDouble(text, v))
        SetTouchDouble(image, IsNamed(prop, "Timer Low (us)") ? l.lowTime : l.highTime, v);
    }
    return true;
  }
  if (StartsWithNoCase(group, "RSD")) {
    for (int k = 0; k < l.rsdCount; ++k) {
      const int n = l.rsdFirst + k;
      // The names are rebuilt exactly as in AddTouchGroup(); if one side changes its format or
      // numbering, edits no longer find their byte.
      if (IsNamed(prop, Fmt("RSD%d%d", n / 8, n % 8))) set(2 + k, static_cast<uint8_t>(index));
    }
    return true;
  }
  for (const SubGroup& s : kSubGroups) {
    if (!StartsWithNoCase(group, s.prefix)) continue;
    const int offset = Offset(l, s.reg);
    // The OnPart() test matters here as well as in the grid: "P_Cal Fix" is bit 7 on the larger
    // part but bit 6 on the compact one, so the name alone would match both rows.
    for (const Field& f : kFields)
      if (f.reg == s.reg && OnPart(f, l) && IsNamed(prop, NameOf(f, l))) set(offset, Stored(f, Byte(image, offset), index));
    return true;
  }
  return false;
}

// Fits both periods to whole timer counts and writes counts and rounded periods back into the
// image. It returns false when the selected reference clock gives no known frequency. fx is in Hz
// and must be above zero, since it is used as a divisor.
bool TouchTimerCounts(std::span<uint8_t> image, const TouchLayout& l, double fx) {
  // These are the raw register bits, not the index shown: on the compact part "TSIG1" has index 1
  // but is normally stored as 2.
  const int ref = Byte(image, l.ttmr) & 0x03;
  if (ref == 1) {
    // A count of -1 marks the period as not computed. The periods themselves stay untouched, so
    // they are still there when another clock is selected.
    SetTouchInt(image, l.lowCount, -1);
    SetTouchInt(image, l.highCount, -1);
    return false;
  }
  double c = fx;
  // Reference values 2 and 3 run from 16 MHz when bit 6 of VCAL, shown as "Counter MUX.", selects
  // IRC16M. In the remaining cases the system clock counts.
  if (ref >= 2 && (Byte(image, l.vcal) & 0x40)) c = 16000000.0;
  const int times[] = {l.lowTime, l.highTime};
  const int counts[] = {l.lowCount, l.highCount};
  for (int k = 0; k < 2; ++k) {
    // The image holds microseconds, while the calculation uses seconds.
    double t = TouchDouble(image, times[k]) / 1000000;
    // The image comes from a file: a time that is no number counts as the shortest one.
    if (!std::isfinite(t)) t = 1 / c;
    // Keeps the count between 1 and 65535. At 16 MHz that allows periods from 0.0625 us to
    // 4095.9375 us.
    t = ClampReal(t, 1 / c, 65535 / c);
    // Rounds to the nearest count: 100.03 us at 16 MHz is 1600.48 clocks, so the count is 1600.
    const int count = static_cast<int>(t * c + 0.5);
    SetTouchInt(image, counts[k], count);
    // Stores the period the count really gives, 100 us in that example, so the user sees the
    // reachable value and a later refresh at the same clock arrives at the same count.
    SetTouchDouble(image, times[k], count / c * 1000000);
  }
  return true;
}

// Must run on a group built by AddTouchGroup(), whose item order it relies on. The image is
// writable because the counts are refreshed before anything is shown.
void ShowTouchGroup(CGridProperty* g, std::span<uint8_t> image, const TouchLayout& l, double fx) {
  const bool known = TouchTimerCounts(image, l, fx);
  for (int k = 0; k < 2; ++k) {
    // Without a known clock the text names the register setting to look at instead of a period,
    // and the item is disabled below. The stored period is not lost and returns once the clock is
    // known.
    SetItemText(g, 2 + k, known ? Fmt("%.6lf", TouchDouble(image, k == 0 ? l.lowTime : l.highTime))
                                : std::string("TTMR(Ref. Clock)"));
    EnableItem(g, 2 + k, known);
  }
}

}  // namespace dravik
