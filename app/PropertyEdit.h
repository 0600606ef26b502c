// The property pane's edit: a text the engineer typed into a grid item reaches the current
// device, and the pane learns whether the device took it.
#pragma once

#include <string>

class CGridProperty;
class CPropertyGrid;

struct PropertyEditResult {
  // The item holds a number and the text did not read as a finite one ("abc", "", "1e999"):
  // the item kept its value, as every device keeps it for such a text.
  bool refusedNumber = false;
  // The item holds a number and the typed one lay outside its range: the nearest bound was set.
  bool clampedNumber = false;
  // The item holds a number, and the device set another value than the typed one (the nearest
  // its registers make) where no bound was told: the value set is told.
  bool replacedNumber = false;
  // What the status bar says about it; empty when the edit was taken as typed.
  std::string message;
};

// `item` of `grid` already holds the typed text; `before` is the value it showed until then.
// The current device takes the edit and runs the global refresh.
PropertyEditResult EditProperty(CPropertyGrid& grid, CGridProperty* item, const std::string& before);

// "<item>: "<text>" is not a number; the value <kept> was kept." (an empty text is named so; a
// long one is cut).
std::string RefusedNumberMessage(const std::string& itemName, const std::string& typed, const std::string& kept);

// "<item>: <text> is above <bound>; <bound> was set." ("below" for a number under the range; a
// long text is cut).
std::string ClampedNumberMessage(const std::string& itemName, const std::string& typed, const std::string& bound,
                                 bool above);
// "<group> <item>: <text> can't be reached; <value> was set." (a long text is cut).
std::string ReplacedNumberMessage(const std::string& itemName, const std::string& typed, const std::string& set);
// A number as an item's range is told: at most six decimals, without trailing zeros ("16", "0.4").
std::string NumberText(double value);
