// Small stateless helpers that many device classes need: the nearest-value accumulator of
// register searches, drift-free counts, port masks, the opening of an init function and
// grid items beyond option lists. Devices keep their own searches and emitters; only the
// mechanism that is truly the same lives here.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Device.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"

// The accumulator of every register-value search: a candidate replaces the best so far when
// its error is not larger, so on equal error the later candidate wins.
struct NearestFit {
  double bestError = std::numeric_limits<double>::infinity();
  bool found = false;
  bool Offer(double error) {
    if (!(error <= bestError)) return false;
    bestError = error;
    found = true;
    return true;
  }
};

// A count computed from a requested value that was itself written back by the search
// (prescaler * count / fx, duty * counts) can come out as 1999.9999999997 instead of 2000, and
// after the working data file's six decimals ("%lf") a duty gives a count off by up to a few
// millionths. Within that tolerance of a whole number the whole number is returned; otherwise
// the value is returned unchanged for the device's own rounding. A typed value lands this close
// to a whole count only when it is that count's value to six decimals. This keeps a refresh,
// and a save and reopen, idempotent.
inline double SnapToWhole(double x) {
  double r = std::nearbyint(x);
  if (std::fabs(x - r) <= std::max(1e-5, 1e-9 * std::fabs(x))) return r;
  return x;
}

// The value a working data file keeps of `x` ("%lf": six decimals), as reading it back gives.
// A typed value that no search re-derives (a period of a timer counting an external input, a
// frequency shown from it) is kept in this form, so a reopened project shows what was shown
// before saving. A value below the file's last decimal is returned unchanged.
double AsSaved(double x);

// A period in ms read from a working data file. A positive period below the file's last decimal
// (a hand-edited 4.9e-324) would make its frequency infinite, and once saved as 0 it would come
// back as the part's stand-in for no period, so a timer that keeps its period (one counting an
// input) would show another value after a reopen. It reads as the shortest period the file holds,
// 0.000001 ms; everything the program writes is left as it is, for the part's own rules.
double StoredPeriodMs(double ms);

// A clock frequency typed in MHz, in Hz as the working data file gives it back: clamped to
// [minMHz, maxMHz], held in its six-decimal form through AsSaved, and kept within the bounds
// in Hz, where a reader clamps it (a bound such as the single-precision 0.4 MHz reads back
// just below itself).
double TypedMHzAsSaved(double mhz, double minMHz, double maxMHz);

// True when two achieved values are the same within the tolerance the search can produce.
inline bool SameValue(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); }

// The four masks of one port as the port init functions write them. Bit Y comes from the
// last pin carrying the name "P<port><Y>" among its first ten names; a bit without such a pin
// stays an output and has no pull-up, open drain or debounce.
struct PortMasks {
  int direction = 0xFF;
  int pullUp = 0;
  int openDrain = 0;
  int debounce = 0;
};
PortMasks PortMasksOf(const CDev_Parent& device, int port);
// True when the device has at least one pin of this port.
bool HasPort(const CDev_Parent& device, int port);

// Opens an init function the way every device does: the prototype with its comment, the call
// in "void main()" with the same comment, and that comment as the function's first line.
// The call is the header without its leading "void ".
void OpenInitFunction(FuncHeader header, std::string_view comment);

// ---- Grid items beyond option lists ------------------------------------------------------
CGridProperty* AddTextProperty(CGridProperty* group, std::string_view name, std::string_view value,
                               std::string_view help);
CGridProperty* AddSpinProperty(CGridProperty* group, std::string_view name, int value, int minValue, int maxValue,
                               std::string_view help);
// A value shown for reading only (computed timings and the like).
CGridProperty* AddDisplayProperty(CGridProperty* group, std::string_view name, std::string_view value,
                                  std::string_view help);
// Replaces an item's option list at refresh and shows option `index` (option 0 when outside).
void ReplaceOptions(CGridProperty* item, std::span<const char* const> options, int index);
void ReplaceOptions(CGridProperty* item, const std::vector<std::string>& options, int index);
// Shows option `index` of the item's current list; option 0 when outside the list.
void ShowOption(CGridProperty* item, int index);

// Reading typed text back: false, and the target unchanged, when the text is not a finite
// number (or, for ints, not a whole number in range).
bool ReadItemInt(const CGridProperty* item, int& out);
bool ReadItemDouble(const CGridProperty* item, double& out);
// The first number in the text ("8.0 MHz" reads as 8.0); false when there is none.
bool ReadItemLeadingDouble(const CGridProperty* item, double& out);

// The grid item at `index` within the top-level group `group` (case-insensitive), or nullptr.
CGridProperty* GroupItem(CPropertyGrid* grid, std::string_view group, int index);
// True when the edited item's parent group has this name (case-insensitive) and the item has
// `name` (case-insensitive).
bool IsItem(const CGridProperty* prop, std::string_view group, std::string_view name);

// Reads a typed hexadecimal count ("%x"): false, and `out` unchanged, when it does not read.
bool ReadHexItem(const CGridProperty* item, int& out);

// ---- Small grid helpers every device's edits and refresh use --------------------------------
// True when the edited item has this name (any letter case).
bool IsNamed(const CGridProperty* prop, std::string_view name);
// True when a two-choice item shows its second choice ("Enable", "Use", ...).
bool IsSecondChoice(const CGridProperty* prop);
// The "Use or not" and "Interrupt" items that open most peripheral groups: when the edited item
// is one of them, its second choice goes to `use` or `interrupt` and the result is true.
bool StoreUseOrInterrupt(const CGridProperty* prop, bool& use, bool& interrupt);
// Item `index` of a group, or nullptr (also for a null group).
CGridProperty* SubItem(CGridProperty* group, int index);
void SetItemText(CGridProperty* group, int index, std::string_view text);
void ShowItem(CGridProperty* group, int index, bool show);
void EnableItem(CGridProperty* group, int index, bool enable);
// The channel digit at `pos` of a sub-group name ("I2C0", "Timer4"), or -1 when there is no
// digit there or it is not below `count`.
int ChannelDigit(std::string_view name, size_t pos, int count);
// Property groups and sub-groups that open collapsed.
CGridProperty* AddCollapsedGroup(CPropertyGrid* grid, std::string_view name);
CGridProperty* AddCollapsedSubGroup(CGridProperty* parent, std::string_view name);

// ---- Interrupt enables --------------------------------------------------------------------
// Where one interrupt is enabled: "<reg> |= 0x<bit>;" and the routine of `vector`.
struct IrqEnable {
  const char* reg;
  int bit;
  int vector;
};
// The enable of vector n on parts that spread their enables over IE, IE1, IE2 and IE3 in
// groups of six: register by n / 6, bit n % 6.
IrqEnable IeOfVector(int vector);
// Writes the enable line into `header`'s function and adds the vector's routine.
void EmitIrqEnable(CDev_Parent& dev, FuncHeader header, IrqEnable irq, std::string_view comment);

// A number typed into an item that a device moves into its range is set without a word from the
// device; the property pane tells the engineer. While a watch is open, ClampInt and ClampReal
// note a value they move when it is the typed number itself (a value they move on the way, in
// other units or from other items, is not noted). Watches do not nest.
class TypedNumberWatch {
 public:
  explicit TypedNumberWatch(double typed);
  ~TypedNumberWatch();
  TypedNumberWatch(const TypedNumberWatch&) = delete;
  TypedNumberWatch& operator=(const TypedNumberWatch&) = delete;
  // The typed number was moved to `Bound()`: down to it when `Above()`, else up.
  bool Moved() const { return moved_; }
  double Bound() const { return bound_; }
  bool Above() const { return above_; }
  // Called by the clamps: returns `bound`.
  static double Note(double value, double bound, bool above);

 private:
  double typed_;
  bool moved_ = false;
  double bound_ = 0;
  bool above_ = false;
};

// Clamps helpers for values read from files and typed.
inline int ClampIndex(int value, int count, int fallback) { return (value >= 0 && value < count) ? value : fallback; }
inline int ClampInt(int value, int lo, int hi) {
  if (value < lo) return static_cast<int>(TypedNumberWatch::Note(value, lo, false));
  if (value > hi) return static_cast<int>(TypedNumberWatch::Note(value, hi, true));
  return value;
}
inline double ClampReal(double value, double lo, double hi) {
  if (value < lo) return TypedNumberWatch::Note(value, lo, false);
  if (value > hi) return TypedNumberWatch::Note(value, hi, true);
  return value;
}
// The frequency in Hz a period item (ms) shows beside it: 1 Hz for a period of 0.
inline double FrequencyOf(double periodMs) { return periodMs == 0 ? 1.0 : 1000 / periodMs; }
