// Small stateless helpers that many device classes need: the nearest-value accumulator of
// register searches, drift-free counts, port masks, the opening of an init function and
// grid items beyond option lists. Devices keep their own searches and emitters; only the
// mechanism that is truly the same lives here.
#pragma once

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
// (prescaler * count / fx) can come out as 1999.9999999997 instead of 2000. Within a tiny
// relative tolerance of a whole number the whole number is returned; otherwise the value is
// returned unchanged for the device's own rounding. This keeps a refresh idempotent.
inline double SnapToWhole(double x) {
  double r = std::nearbyint(x);
  if (std::fabs(x - r) <= 1e-9 * std::max(1.0, std::fabs(x))) return r;
  return x;
}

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

// Clamps helpers for values read from files.
inline int ClampIndex(int value, int count, int fallback) { return (value >= 0 && value < count) ? value : fallback; }
inline double ClampReal(double value, double lo, double hi) { return value < lo ? lo : (value > hi ? hi : value); }
