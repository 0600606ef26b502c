// The property pane's edit: a text the engineer typed into a grid item reaches the current
// device, and the pane learns whether the device took it.
#pragma once

#include <string>
#include <vector>

class CGridProperty;
class CPropertyGrid;

struct PropertyEditResult {
  // The item holds a number and the text is not wholly a finite number of the item's kind
  // ("abc", "", "1e999", "3,7", "1.5us" where the item's name gives no unit or another; for a hex
  // item also "-1" or a number beyond 32 bits): the item kept its value and the device never saw
  // the text. A number with the unit the item's name gives ("1.5ms" on "Period (ms)") is that
  // number.
  bool refusedNumber = false;
  // The item holds a number and the typed one lay outside its range: the nearest bound was set.
  bool clampedNumber = false;
  // The item holds a number, and the device set another value than the typed one (the nearest
  // its registers make; for a hex item what its register's rule makes of it: the low bits, an
  // even address, 1 for 0) where no bound was told: the value set is told.
  bool replacedNumber = false;
  // The item keeps the engineer's own words up to a size (a pin's comment) and the text is
  // longer, or empty: the item kept its value and the device never saw the text.
  bool refusedText = false;
  // What the status bar says about it; empty when the edit was taken as typed.
  std::string message;
};

// `item` of `grid` already holds the typed text; `before` is the value it showed until then.
// The current device takes the edit and runs the global refresh, unless the item holds a number
// and the text is none (then the item shows `before` again and nothing else changes).
PropertyEditResult EditProperty(CPropertyGrid& grid, CGridProperty* item, const std::string& before);

// Every message below echoes the typed text without the blanks and line ends around it, a long
// one cut, and with a line end, control or invisible character inside it written as an escape
// ("1\n2", "19200\u{00A0}"): what made a text no number is always in sight.

// Every message names the item after its group ("Timer0 Period (ms)"), as `itemName`: items of
// several units share their names.
std::string ItemPlace(const CGridProperty& item);

// "<item>: the text takes <n> bytes, more than the <most> it keeps; the value was kept.": an
// item of the engineer's own words that keeps at most `most` bytes (line breaks and tabs counted
// as the blanks they become).
std::string TooLongTextMessage(const std::string& itemName, size_t bytes, size_t most);

// The options a text typed on a list that offers nothing else names, as the engineer names one:
// the option it is exactly, else with the blanks at either end of both left out (" single" is
// "single"), else in any letter case ("counter" for "Counter"; where options differ in letter
// case alone, "TXD0" names TXD0, never TxD0). Else, where the text is a number: each option of
// its value, with a unit of its own ("16M", "16 MHz", "500k" for "16.0M", "500K"; "50 %", "8 bit",
// "4V" for "4.00V", "10 us") or read in the unit the item's name gives (`itemName` "Int. Freq.
// (MHz)": "0.5" for "500K"; "PLL Freq. (Hz)": "7372800" for "7.37M"), or each option that begins
// with that value ("4M", "4 MHz" for "4MHz Ring OSC"); a number that neither gives a unit names an
// option by its digits ("16" for "16.0M", "2" for "2:every rising edge"), alone only where the
// options that begin with a number share one unit. An option that is a value alone is named at
// the decimals it shows (rounded, else cut: "7.3728M" for "7.37M"; one shown without decimals
// exactly); units are s (or sec), ms and us; Hz, K or KHz, M or MHz; %, V and bit, in any letter
// case, a blank before them or not. A number never names an option by the digits it begins ("500"
// is no "500K"). Else each option the text begins ("tim" for "Timer"). The blanks around the text
// count for nothing.
struct NamedOptions {
  std::vector<int> options;  // the option named, or the several the text could be
  bool alone = false;        // `options` holds the one option the text names alone
};
NamedOptions OptionsNamedBy(const std::vector<std::string>& options, const std::string& typed,
                            const std::string& itemName);

// What a text typed or picked on `item`, a list that offers nothing else, sets: the option it names
// alone, as the option's own text (blanks and letter case as the option has them), or nothing with
// the reason told (UnnamedOptionMessage). A text that is the item's value already, the blanks
// around both aside, sets nothing and says nothing.
struct OptionChoice {
  bool set = false;
  std::string option;   // set: the option's own text
  std::string message;  // not set: why, or empty where the value stays as it was
};
OptionChoice ChooseOption(const CGridProperty& item, const std::string& typed);

// Why a text typed on such a list set nothing, the item keeping `kept`: "<item>: <text> is not
// one of the choices; <kept> was kept.", "<item>: <text> could be <a>, <b> or <c>; <kept> was
// kept." for the options `named` it could mean (a number without its unit may mean one option
// alone: "16 could be 16KHz"; four named and the rest counted where there are more than five),
// or "<item> is empty; <kept> was kept." for an emptied text.
std::string UnnamedOptionMessage(const std::string& itemName, const std::string& typed,
                                 const std::vector<std::string>& named, const std::string& kept);

// "<item>: <option> can't be set; <value> was kept." ("was set" where the part set another
// option): an option the part keeps from being set while another setting stands.
std::string UnsetOptionMessage(const std::string& itemName, const std::string& option, const std::string& shown,
                               bool kept);

// "<item> is empty; <kept> was kept.": the engineer's words emptied.
std::string EmptyTextMessage(const std::string& itemName, const std::string& kept);

// "<item>: "<text>" is not a number; the value <kept> was kept." (an empty text, or one of blanks
// and line ends alone, is named so).
std::string RefusedNumberMessage(const std::string& itemName, const std::string& typed, const std::string& kept);

// "<item>: <text> is above <bound>; <bound> was set." ("below" for a number under the range).
std::string ClampedNumberMessage(const std::string& itemName, const std::string& typed, const std::string& bound,
                                 bool above);
// "<item>: <text> is above <top>; <value> was set.": a hex item's register kept what its rule
// makes of a wider number (the text as read: "0x100" for a typed "100").
std::string CutNumberMessage(const std::string& itemName, const std::string& typed, const std::string& top,
                             const std::string& set);
// "<item>: <text> is above <top>; the value <kept> was kept.": a hex number no register item
// reads.
std::string TooWideNumberMessage(const std::string& itemName, const std::string& typed, const std::string& top,
                                 const std::string& kept);
// "<item>: <text> can't be reached; <value> was set.".
std::string ReplacedNumberMessage(const std::string& itemName, const std::string& typed, const std::string& set);
// A number as an item's range is told: at most six decimals, without trailing zeros ("16", "0.4").
std::string NumberText(double value);
