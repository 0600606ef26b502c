// The property pane's edit path on factory devices: a text that is not a finite number leaves a
// number item as it was, and the edit says so; every other text is taken as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/PropertyEdit.h"
#include "app/DeviceFactory.h"
#include "app/Library.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "tests/support/EditDriver.h"
#include "tests/support/FactoryRowSweep.h"

namespace {

// "8.000000" as the messages tell it: "8".
std::string WithoutFillingZeros(std::string shown) {
  if (shown.find('.') == std::string::npos) return shown;
  shown.erase(shown.find_last_not_of('0') + 1);
  if (shown.back() == '.') shown.pop_back();
  return shown;
}

struct Typed {
  std::string text;
  bool refused;  // the value stays and the edit reports it
};

// Texts that are no finite number, and numbers however large (they clamp to the item's range).
const Typed kTexts[] = {
    {"1e999", true}, {"-1e999", true}, {"abc", true}, {"", true},  {"nan", true},
    {"inf", true},   {" ", true},      {"1e30", false}, {"99999999999999999999999", false}, {"4800", false},
};

struct Target {
  const char* header;
  std::vector<std::string> path;
  std::vector<EditAction> before;  // steps that make the item shown
};

TEST(PropertyEdit, ANonNumberKeepsTheValueAndIsReported) {
  const Target targets[] = {
      {"Tavel10.h", {"UART interface", "UART0", "Baudrate"}, {}},
      {"Wiskel01.h", {"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"}, {}},
      {"Nistra01.h", {"System clock", "Ext. Freq. (MHz)"}, {{{"System clock", "Clock source"}, "Xin"}}},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.header);
    LibraryFixture lib;
    lib.CopySampleLibrary();
    EditDriver d(lib, t.header);
    for (const Typed& typed : kTexts) {
      SCOPED_TRACE("typed \"" + typed.text + "\"");
      ASSERT_TRUE(d.Start());
      for (const EditAction& a : t.before) d.Apply(a);
      CGridProperty* item = FindItem(d.grid(), t.path);
      ASSERT_NE(item, nullptr);
      ASSERT_TRUE(item->IsVisible());
      const std::string before = item->GetValue();
      const std::string code = SectionsText();
      item->SetValue(typed.text);
      PropertyEditResult r = EditProperty(d.grid(), item, before);
      EXPECT_EQ(r.refusedNumber, typed.refused);
      if (typed.refused) {
        EXPECT_EQ(item->GetValue(), before);
        EXPECT_EQ(SectionsText(), code);
        EXPECT_EQ(r.message, RefusedNumberMessage(t.path[t.path.size() - 2] + " " + t.path.back(), typed.text,
                                                  WithoutFillingZeros(before)));
      } else {
        EXPECT_NE(item->GetValue(), before);
        // Taken, or set to the nearest bound of the item's range or the nearest value the device
        // makes, and told so.
        EXPECT_EQ(r.message.empty(), !r.clampedNumber && !r.replacedNumber) << r.message;
      }
    }
  }
}

// A number outside an item's range is set to the nearest bound, as before, and the edit tells it
// as it tells a refused text; a number in the range or on a bound says nothing.
TEST(PropertyEdit, ANumberOutOfRangeIsSetToTheBoundAndReported) {
  struct Case {
    const char* typed;
    const char* shown;    // the value set
    const char* message;  // what the status bar says
  } cases[] = {
      {"-5", "0.400000", "System clock Ext. Freq. (MHz): -5 is below 0.4; 0.4 was set."},
      {"20", "16.000000", "System clock Ext. Freq. (MHz): 20 is above 16; 16 was set."},
      {"99999999999999999999999", "16.000000",
       "System clock Ext. Freq. (MHz): 99999999999999999999999 is above 16; 16 was set."},
      {"0", "0.400000", "System clock Ext. Freq. (MHz): 0 is below 0.4; 0.4 was set."},
      {"1e30", "16.000000", "System clock Ext. Freq. (MHz): 1e30 is above 16; 16 was set."},
      // The text is echoed without the blanks around it.
      {" 20\t ", "16.000000", "System clock Ext. Freq. (MHz): 20 is above 16; 16 was set."},
      {"16", "16.000000", ""},
      {"0.4", "0.400000", ""},  // the bound, though kept in single precision
      {"8", "8.000000", ""},
      // The kept value is told as the other messages tell a value: without the zeros that only fill
      // the grid's decimals.
      {"1e999", "8.000000", "System clock Ext. Freq. (MHz): \"1e999\" is not a number; the value 8 was kept."},
  };
  LibraryFixture lib;
  lib.CopySampleLibrary();
  EditDriver d(lib, "Tavel10.h");
  ASSERT_TRUE(d.Start());
  d.Apply({{"System clock", "Clock source"}, "External"});
  const std::vector<std::string> path{"System clock", "Ext. Freq. (MHz)"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CGridProperty* item = FindItem(d.grid(), path);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->IsVisible());
    const std::string before = item->GetValue();
    item->SetValue(c.typed);
    PropertyEditResult r = EditProperty(d.grid(), item, before);
    EXPECT_EQ(FindItem(d.grid(), path)->GetValue(), c.shown);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.clampedNumber, std::string(c.message).find(" was set.") != std::string::npos);
  }
}

// A number the device's search cannot make is replaced by the nearest value it can; the edit
// tells the value set as it tells a bound. A value that differs from the typed one only by the
// grid's rounding to its decimals is the typed value, and says nothing. Values stay as they were.
TEST(PropertyEdit, ANumberTheDeviceReplacesIsReported) {
  struct Case {
    const char* typed;
    const char* shown;    // the value set
    const char* message;  // what the status bar says
  };
  struct Target {
    const char* header;
    std::vector<std::string> path;
    std::vector<Case> cases;
  } targets[] = {
      {"Tavel10.h",
       {"Timer/Capture/PWM", "Timer0", "Period (ms)"},
       {
           {"1e9", "524.288000", "Timer0 Period (ms): 1e9 can't be reached; 524.288 was set."},
           {"-5", "0.008000", "Timer0 Period (ms): -5 can't be reached; 0.008 was set."},
           {"0", "0.008000", "Timer0 Period (ms): 0 can't be reached; 0.008 was set."},
           {"10", "9.984000", "Timer0 Period (ms): 10 can't be reached; 9.984 was set."},
           {"8", "8.000000", ""},
           {"8.0000004", "8.000000", ""},  // within the grid's rounding
           {"8.000000", "8.000000", ""},
           {"8.00001", "8.000000", "Timer0 Period (ms): 8.00001 can't be reached; 8 was set."},
           {"1", "1.000000", ""},
           {"1.0001", "1.000000", "Timer0 Period (ms): 1.0001 can't be reached; 1 was set."},
           {" 2 ", "2.000000", ""},
           {"abc", "2.000000", "Timer0 Period (ms): \"abc\" is not a number; the value 2 was kept."},
           // The text is echoed without the blanks around it.
           {"10  ", "9.984000", "Timer0 Period (ms): 10 can't be reached; 9.984 was set."},
           {"\t 5 ", "4.992000", "Timer0 Period (ms): 5 can't be reached; 4.992 was set."},
           {"  ab c ", "4.992000", "Timer0 Period (ms): \"ab c\" is not a number; the value 4.992 was kept."},
       }},
      {"Tavel10.h",
       {"UART interface", "UART0", "Baudrate"},
       {
           {"9600", "9615.384615", "UART0 Baudrate: 9600 can't be reached; 9615.384615 was set."},
           {"9615.384615", "9615.384615", ""},
           {"9615.3846154", "9615.384615", ""},
       }},
      {"Wiskel01.h",
       {"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"},
       {
           {"1e9", "156250.000000", "Timer0 Frequency (Hz): 1e9 can't be reached; 156250 was set."},
           {"0", "2.384186", "Timer0 Frequency (Hz): 0 can't be reached; 2.384186 was set."},
           {"2.3841858", "2.384186", ""},  // within the grid's rounding
           {"1000", "1001.602564", "Timer0 Frequency (Hz): 1000 can't be reached; 1001.602564 was set."},
           {"156250", "156250.000000", ""},
       }},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.header);
    LibraryFixture lib;
    lib.CopySampleLibrary();
    EditDriver d(lib, t.header);
    ASSERT_TRUE(d.Start());
    for (const Case& c : t.cases) {
      SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
      CGridProperty* item = FindItem(d.grid(), t.path);
      ASSERT_NE(item, nullptr);
      ASSERT_TRUE(item->IsVisible());
      const std::string before = item->GetValue();
      item->SetValue(c.typed);
      PropertyEditResult r = EditProperty(d.grid(), item, before);
      EXPECT_EQ(FindItem(d.grid(), t.path)->GetValue(), c.shown);
      EXPECT_EQ(r.message, c.message);
      EXPECT_EQ(r.replacedNumber, std::string(c.message).find(" can't be reached; ") != std::string::npos);
      EXPECT_FALSE(r.clampedNumber);
    }
  }
}

TEST(PropertyEdit, ReplacedNumberMessageCutsALongText) {
  EXPECT_EQ(ReplacedNumberMessage("Timer0 Period (ms)", "1e9", "524.288"),
            "Timer0 Period (ms): 1e9 can't be reached; 524.288 was set.");
  EXPECT_EQ(ReplacedNumberMessage("UART0 Baudrate", std::string(60, '1'), "115200"),
            "UART0 Baudrate: " + std::string(40, '1') + "... can't be reached; 115200 was set.");
}

TEST(PropertyEdit, BoundsAreToldWithoutTrailingZeros) {
  EXPECT_EQ(NumberText(16), "16");
  EXPECT_EQ(NumberText(static_cast<double>(0.4f)), "0.4");
  EXPECT_EQ(NumberText(0.125), "0.125");
  EXPECT_EQ(NumberText(-0.0000001), "0");
  EXPECT_EQ(NumberText(1000000), "1000000");
  EXPECT_EQ(ClampedNumberMessage("Baudrate", std::string(60, '9'), "115200", true),
            "Baudrate: " + std::string(40, '9') + "... is above 115200; 115200 was set.");
}

// Texts of items that hold no number, and edits that change the value, are never reported.
TEST(PropertyEdit, TextItemsAndTakenEditsSayNothing) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  EditDriver d(lib, "Tavel10.h");
  ASSERT_TRUE(d.Start());
  int texts = 0;
  for (const std::vector<std::string>& path : EditableItems(d.grid())) {
    CGridProperty* item = FindItem(d.grid(), path);
    if (!IsTextItem(*item)) continue;
    ++texts;
    const std::string before = item->GetValue();
    item->SetValue("abc");
    PropertyEditResult r = EditProperty(d.grid(), item, before);
    EXPECT_FALSE(r.refusedNumber) << DescribeAction({path, "abc"});
  }
  EXPECT_GT(texts, 0);
}

TEST(PropertyEdit, MessageNamesTheItemTheTextAndTheKeptValue) {
  EXPECT_EQ(RefusedNumberMessage("Baudrate", "1e999", "9615.384615"),
            "Baudrate: \"1e999\" is not a number; the value 9615.384615 was kept.");
  EXPECT_EQ(RefusedNumberMessage("Baudrate", "", "9600"), "Baudrate: an empty text is not a number; the value 9600 was kept.");
  EXPECT_EQ(RefusedNumberMessage("Baudrate", std::string(60, 'x'), "9600"),
            "Baudrate: \"" + std::string(40, 'x') + "...\" is not a number; the value 9600 was kept.");
}

// One typed text after another on one item, each with the value the item shows afterwards and
// what the status bar says.
struct Step {
  const char* typed;
  const char* shown;
  const char* message;
};

void TypeSteps(EditDriver& d, const std::vector<std::string>& path, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string("typed \"") + s.typed + "\"");
    CGridProperty* item = FindItem(d.grid(), path);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->IsVisible());
    const std::string before = item->GetValue();
    const std::string code = SectionsText();
    item->SetValue(s.typed);
    PropertyEditResult r = EditProperty(d.grid(), item, before);
    EXPECT_EQ(FindItem(d.grid(), path)->GetValue(), s.shown);
    EXPECT_EQ(r.message, s.message);
    if (r.refusedNumber) {
      EXPECT_EQ(SectionsText(), code);
    }
  }
}

// A refused text is echoed so that what made it no number is in sight: a line end, a tab, a
// control character, a blank other than the space or a character that shows as nothing inside
// it is written as an escape, never as a line break or as nothing. Only the blanks and line
// ends around it, which a number may have, are left out.
// A text on a list that names several options names a few of them and counts the rest: the status
// bar holds one line.
TEST(PropertyEdit, ATextNamingManyOptionsNamesAFewAndCountsTheRest) {
  const std::vector<std::string> two = {"Timer", "Timer gated"}, five = {"P0", "P1", "P2", "P3", "P4"};
  std::vector<std::string> many;
  for (int i = 0; i < 30; ++i) many.push_back("P" + std::to_string(i));
  struct {
    const std::vector<std::string>& options;
    std::string told;
  } cases[] = {
      {two, "Pin: t could be Timer or Timer gated; Off was kept."},
      {five, "Pin: t could be P0, P1, P2, P3 or P4; Off was kept."},
      {many, "Pin: t could be P0, P1, P2, P3 or 26 more; Off was kept."},
  };
  for (const auto& c : cases) EXPECT_EQ(UnnamedOptionMessage("Pin", "t", c.options, "Off"), c.told);
}

// What a text typed on a list names: the option written exactly so before one that differs in
// letter case alone, a text in another case where it names one option alone, the blanks around
// either counting for nothing; a number by its value with its unit, in the unit the item's name
// gives, or by its digits where the options share one unit; a beginning one option alone has;
// otherwise the options it could mean are told (several, or one whose unit it lacks).
TEST(PropertyEdit, ATextTypedOnAListNamesTheOptionItMeans) {
  const std::vector<std::string> pin = {"P00", "TxD0", "TXD0", "SDA0", "MoSi0", "EINT0"};
  const std::vector<std::string> enable = {"Disable", "Enable"};
  const std::vector<std::string> rc = {"4KHz", "8KHz", "16KHz", "32KHz", "1MHz", "2MHz", "4MHz", "8MHz"};
  const std::vector<std::string> mega = {"500K", "1.0M", "2.0M", "4.0M", "8.0M", "16.0M"};
  const std::vector<std::string> volts = {"2.05V", "2.40V", "3.60V"};
  const std::vector<std::string> triggers = {"Timer", "Timer gated", "Counter"};
  const std::vector<std::string> capture = {"continue", " single"};
  const std::vector<std::string> clock = {"4MHz Ring OSC", "External", "fSub/PLL"};
  const std::vector<std::string> rx = {"0:1bit every edge", "1:2bit every edge", "2:every rising edge"};
  const std::vector<std::string> wake = {"Not use", "No pullup", "150K pullup", "300K pullup", "150K & 300K"};
  const std::vector<std::string> pll = {"32.768K", "2.76M", "2.77M", "5.52M", "5.53M", "7.37M"};
  const std::vector<std::string> period = {"0.256", "0.512", "16.384"};
  const std::vector<std::string> overflow = {"0.0164", "0.0328", "16.7772"};
  const std::vector<std::string> window = {"50%", "75%", "100%"};
  const std::vector<std::string> bits = {"8bit", "16bit"};
  const std::vector<std::string> debounce = {"10us", "20us", "40us"};
  const std::vector<std::string> every = {"Not use", "0.5sec", "1sec", "1Min", "1hour"};
  const struct Case {
    const std::vector<std::string>& options;
    const char* name;
    const char* typed;
    std::vector<std::string> named;
    bool alone;
  } cases[] = {
      {pin, "Function", "TXD0", {"TXD0"}, true},
      {pin, "Function", "TxD0", {"TxD0"}, true},
      {pin, "Function", " TXD0 ", {"TXD0"}, true},
      {pin, "Function", "txd0", {"TxD0", "TXD0"}, false},
      {pin, "Function", "sda0", {"SDA0"}, true},
      {pin, "Function", "mo", {"MoSi0"}, true},
      {enable, "Use or not", "enable", {"Enable"}, true},
      {enable, "Use or not", "ENABLE", {"Enable"}, true},
      // A number with its unit, in any case, with a blank or without.
      {rc, "Int. RC Freq.", "16K", {"16KHz"}, true},
      {rc, "Int. RC Freq.", "16 khz", {"16KHz"}, true},
      {rc, "Int. RC Freq.", "4M", {"4MHz"}, true},
      {rc, "Int. RC Freq.", "4 MHz", {"4MHz"}, true},
      {rc, "Int. RC Freq.", "1000K", {"1MHz"}, true},
      {rc, "Int. RC Freq.", "0.5M", {}, false},
      {rc, "Int. RC Freq.", "16M", {}, false},
      // A number alone, where the options hold kilohertz and megahertz and the name gives no unit.
      {rc, "Int. RC Freq.", "16", {"16KHz"}, false},
      {rc, "Int. RC Freq.", "32", {"32KHz"}, false},
      {rc, "Int. RC Freq.", "4", {"4KHz", "4MHz"}, false},
      {rc, "Int. RC Freq.", "3", {}, false},
      {mega, "Int. Freq. (MHz)", "16M", {"16.0M"}, true},
      {mega, "Int. Freq. (MHz)", "16 MHz", {"16.0M"}, true},
      {mega, "Int. Freq. (MHz)", "2.0 M", {"2.0M"}, true},
      {mega, "Int. Freq. (MHz)", "500k", {"500K"}, true},
      {mega, "Int. Freq. (MHz)", "16.0m", {"16.0M"}, true},
      // A number alone is read in the unit the name gives.
      {mega, "Int. Freq. (MHz)", "16", {"16.0M"}, true},
      {mega, "Int. Freq. (MHz)", "0.5", {"500K"}, true},
      {mega, "Int. Freq. (MHz)", "1", {"1.0M"}, true},
      {mega, "Int. Freq. (MHz)", "500", {}, false},
      {mega, "Int. Freq. (MHz)", "12.5", {}, false},
      {mega, "Clock", "16", {"16.0M"}, false},
      // Options that share one unit: a number alone names one by its digits.
      {volts, "L.V. level", "2.05", {"2.05V"}, true},
      {volts, "L.V. level", "2.4", {"2.40V"}, true},
      {volts, "L.V. level", "2", {}, false},
      {triggers, "Trigger", "tim", {"Timer", "Timer gated"}, false},
      {triggers, "Trigger", "c", {"Counter"}, true},
      {triggers, "Trigger", "", {}, false},
      {pin, "Function", " txd0\t", {"TxD0", "TXD0"}, false},
      // An option's blanks count as little as the text's.
      {capture, "Capture mode", "single", {" single"}, true},
      {capture, "Capture mode", " single", {" single"}, true},
      {capture, "Capture mode", "SINGLE ", {" single"}, true},
      {capture, "Capture mode", "sin", {" single"}, true},
      // A beginning one option alone has, its value with a unit written either way.
      {clock, "Clock source", "4", {"4MHz Ring OSC"}, true},
      {clock, "Clock source", "4M", {"4MHz Ring OSC"}, true},
      {clock, "Clock source", "4 MHz", {"4MHz Ring OSC"}, true},
      {clock, "Clock source", "4000K", {"4MHz Ring OSC"}, true},
      {clock, "Clock source", "4 KHz", {}, false},
      {rx, "Rx mode", "2", {"2:every rising edge"}, true},
      {every, "Interrupt", "1", {"1sec", "1Min", "1hour"}, false},
      {every, "Interrupt", "1 sec", {"1sec"}, true},
      {every, "Interrupt", "500ms", {"0.5sec"}, true},
      {wake, "AN0 : Wake up INT.", "300K", {"300K pullup"}, true},
      {wake, "AN0 : Wake up INT.", "300 K", {"300K pullup"}, true},
      {wake, "AN0 : Wake up INT.", "150K", {"150K pullup", "150K & 300K"}, false},
      // A value at the digits the option shows: rounded before cut, an option without decimals exactly.
      {pll, "PLL Freq. (Hz)", "7372800", {"7.37M"}, true},
      {pll, "PLL Freq. (Hz)", "7372800Hz", {"7.37M"}, true},
      {pll, "PLL Freq. (Hz)", "7.3728M", {"7.37M"}, true},
      {pll, "PLL Freq. (Hz)", "2768896", {"2.77M"}, true},
      {pll, "PLL Freq. (Hz)", "2760704", {"2.76M"}, true},
      {pll, "PLL Freq. (Hz)", "5537792", {"5.53M"}, true},
      {pll, "PLL Freq. (Hz)", "32768", {"32.768K"}, true},
      {pll, "PLL Freq. (Hz)", "7.4M", {}, false},
      {pll, "PLL Freq. (Hz)", "7.37", {}, false},
      {rc, "Int. RC Freq.", "4.4M", {}, false},
      {rc, "Int. RC Freq.", "3.6M", {}, false},
      {period, "Period (ms)", "16.384ms", {"16.384"}, true},
      {period, "Period (ms)", "16384 us", {"16.384"}, true},
      {period, "Period (ms)", "0.016384s", {"16.384"}, true},
      {period, "Period (ms)", "16.4", {}, false},
      {period, "Period (ms)", "16 ms", {}, false},
      {overflow, "Overflow (sec)", "16.384ms", {"0.0164"}, true},
      {overflow, "Overflow (sec)", "16.7772 sec", {"16.7772"}, true},
      {volts, "L.V. level", "2.4 V", {"2.40V"}, true},
      {window, "Window open", "50 %", {"50%"}, true},
      {window, "Window open", "75", {"75%"}, true},
      {bits, "bit count", "8 bit", {"8bit"}, true},
      {bits, "bit count", "16", {"16bit"}, true},
      {debounce, "Reset debounce", "10 us", {"10us"}, true},
      {debounce, "Reset debounce", "0.04ms", {"40us"}, true},
      {debounce, "Reset debounce", "10 Hz", {}, false},
      // No sign, exponent, infinity or decimal comma names an option.
      {pll, "PLL Freq. (Hz)", "inf", {}, false},
      {pll, "PLL Freq. (Hz)", "nan", {}, false},
      {pll, "PLL Freq. (Hz)", "1e400", {}, false},
      {mega, "Int. Freq. (MHz)", "-16", {}, false},
      {mega, "Int. Freq. (MHz)", "16,0", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": \"" + c.typed + "\"");
    const NamedOptions named = OptionsNamedBy(c.options, c.typed, c.name);
    std::vector<std::string> texts;
    for (int i : named.options) texts.push_back(c.options[static_cast<size_t>(i)]);
    EXPECT_EQ(texts, c.named);
    EXPECT_EQ(named.alone, c.alone);
  }
  // A number that lacks its unit tells the one option it could mean as it tells several.
  EXPECT_EQ(UnnamedOptionMessage("System clock Int. RC Freq.", "16", {"16KHz"}, "8MHz"),
            "System clock Int. RC Freq.: 16 could be 16KHz; 8MHz was kept.");
  EXPECT_EQ(UnnamedOptionMessage("System clock Int. RC Freq.", "4", {"4KHz", "4MHz"}, "8MHz"),
            "System clock Int. RC Freq.: 4 could be 4KHz or 4MHz; 8MHz was kept.");
}

// Texts typed on a list row of a part as the grid takes them: the option each names set and the
// edit made, or why nothing was set told.
struct Chosen {
  std::string typed, shown, message;
};
void ChooseSteps(EditDriver& d, const std::vector<std::string>& path, const std::vector<Chosen>& steps) {
  for (const Chosen& s : steps) {
    SCOPED_TRACE("typed \"" + s.typed + "\"");
    CGridProperty* item = FindItem(d.grid(), path);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->IsVisible());
    const OptionChoice choice = ChooseOption(*item, s.typed);
    std::string told = choice.message;
    if (choice.set) {
      const std::string before = item->GetValue();
      item->SetValue(choice.option);
      told = EditProperty(d.grid(), item, before).message;
    }
    EXPECT_EQ(FindItem(d.grid(), path)->GetValue(), s.shown);
    EXPECT_EQ(told, s.message);
  }
}

// What the engineer plainly names on the parts' own lists is set: an option whose text begins with
// a blank by its text; an option by a beginning it alone has, with its unit written as the option
// writes it or otherwise ("4M", "4 MHz" for "4MHz Ring OSC"); by its value in any unit, at the
// digits it shows ("7372800" Hz for "7.37M"); a number row by its number with the unit its name
// gives. What names no option or several is told; no sign, exponent, infinity or comma names one.
TEST(PropertyEdit, WhatATextPlainlyNamesOnAPartsListIsSet) {
  const auto notOne = [](const std::string& place, const std::string& typed, const std::string& kept) {
    return place + ": " + typed + " is not one of the choices; " + kept + " was kept.";
  };
  const std::string pll = "System clock PLL Freq. (Hz)";
  struct Row {
    const char* header;
    std::vector<std::string> path;
    std::vector<EditAction> before;  // after every peripheral is switched on
    std::vector<Chosen> steps;
  };
  std::vector<Row> rows = {
      {"Cumbar01.h",
       {"IR capture", "Capture mode"},
       {},
       {{"single", " single", ""}, {"continue", "continue", ""}, {" single ", " single", ""},
        {"Continue", "continue", ""}, {"SINGLE", " single", ""}, {"single", " single", ""}}},
      {"Cumbar01.h",
       {"IR capture", "SENSOR polarity"},
       {},
       {{"Not inverted", " Not inverted", ""}, {"inverted", "inverted", ""}, {"not", " Not inverted", ""}}},
      {"Cumbar01.h",
       {"IR capture", "Phase (edge)"},
       {},
       {{"Rise->Fall->Rise", " Rise->Fall->Rise", ""},
        {"fall", "Fall->Rise->Fall", ""},
        {"rise", " Rise->Fall->Rise", ""}}},
      {"Tavel02.h",
       {"System clock", "Clock source"},
       {},
       {{"External", "External", ""}, {"4MHz", "4MHz Ring OSC", ""}, {"External", "External", ""},
        {"4 MHz", "4MHz Ring OSC", ""}, {"External", "External", ""}, {"4M", "4MHz Ring OSC", ""},
        {"External", "External", ""}, {"4", "4MHz Ring OSC", ""},
        {"4 KHz", "4MHz Ring OSC", notOne("System clock Clock source", "4 KHz", "4MHz Ring OSC")}}},
      {"Cumbar04.h",
       {"System clock", "Clock source"},
       {},
       {{"External", "External", ""}, {"12MHz", "12MHz Ring OSC", ""}}},
      {"Lumbra01.h",
       {"System clock", "Clock source"},
       {},
       {{"External", "External", ""}, {"12MHz", "12MHz Ring OSC", ""}}},
      {"Lumbra02.h",
       {"System clock", "Clock source"},
       {},
       {{"External", "External", ""}, {"12MHz", "12MHz Ring OSC", ""}}},
      {"Quist01.h",
       {"System clock", "Clock source"},
       {},
       {{"125K", "125KHz Ring OSC", ""}, {"internal", "Internal RC", ""}, {"125KHz", "125KHz Ring OSC", ""}}},
      {"Vaskel01.h",
       {"System clock", "Clock source"},
       {},
       {{"125K", "125KHz Ring OSC", ""}, {"internal", "Internal RC", ""}, {"125KHz", "125KHz Ring OSC", ""}}},
      {"Tavel13.h",
       {"LCD driver", "Bias resistor"},
       {},
       {{"30K", "30K (RLCD1)", ""}, {"120K", "120K (RLCD3)", ""}, {"60K", "60K (RLCD2)", ""}}},
      {"Kestan01.h",
       {"Line I/F", "Rx mode"},
       {},
       {{"2", "2:every rising edge", ""}, {"3", "3:every falling edge", ""},
        {"4", "3:every falling edge", notOne("Line I/F Rx mode", "4", "3:every falling edge")}}},
      {"Tavel01.h",
       {"Basic interval timer", "Period (ms)"},
       {},
       {{"0.512 ms", "0.512", ""}, {"16.384ms", "16.384", ""}, {"1.024", "1.024", ""}, {"16384us", "16.384", ""}}},
      {"Dravik01.h", {"Basic interval timer", "Period (ms)"}, {}, {{"0.512ms", "0.512", ""}}},
      {"Hastel01.h",
       {"LVI/LVR", "Reset debounce"},
       {},
       {{"20us", "20us", ""}, {"10 us", "10us", ""}, {"0.04ms", "40us", ""}}},
      {"Hastel01.h", {"LVI/LVR", "Port debounce"}, {}, {{"5 us", "5us", ""}, {"1.2 us", "1.2us", ""}}},
      {"Tavel13.h", {"Watch-dog timer", "Window open"}, {}, {{"75%", "75%", ""}, {"50 %", "50%", ""}}},
      {"Quist01.h", {"Timer/Capture/PWM", "Timer0", "bit count"}, {}, {{"16 bit", "16bit", ""}, {"8 bit", "8bit", ""}}},
      {"Tavel05.h",
       {"BOD control", "L.V. reset"},
       {},
       {{"4V", "4.00V", ""}, {"4.4V", "4.40V", ""}, {"2", "2.00V", ""}, {"4.4", "4.40V", ""}}},
      {"Tavel02.h",
       {"System clock", "PLL Freq. (Hz)"},
       {{{"System clock", "Clock source"}, "fSub/PLL"}},
       {{"7372800", "7.37M", ""}, {"32.768K", "32.768K", ""}, {"7372800Hz", "7.37M", ""},
        {"32768", "32.768K", ""}, {"7.3728M", "7.37M", ""}, {"2768896", "2.77M", ""}, {"2760704 Hz", "2.76M", ""},
        {"5537792", "5.53M", ""}, {"14.7456 MHz", "14.74M", ""}, {"7372.8K", "7.37M", ""},
        {"7.4M", "7.37M", notOne(pll, "7.4M", "7.37M")},
        {"inf", "7.37M", notOne(pll, "inf", "7.37M")},
        {"nan", "7.37M", notOne(pll, "nan", "7.37M")},
        {"1e400", "7.37M", notOne(pll, "1e400", "7.37M")},
        {"-16", "7.37M", notOne(pll, "-16", "7.37M")},
        {"16,0", "7.37M", notOne(pll, "16,0", "7.37M")}}},
  };
  for (int n = 0; n <= 14; ++n) {
    rows.push_back({"Tavel17.h",
                    {"A/D convertor", "AN" + std::to_string(n) + " : Wake up INT."},
                    {},
                    {{"300K", "300K pullup", ""}, {"no p", "No pullup", ""}, {"300 K", "300K pullup", ""}}});
  }
  LibraryFixture lib;
  lib.CopySampleLibrary();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.header) + ": " + DescribeAction({row.path, ""}));
    EditDriver d(lib, row.header);
    ASSERT_TRUE(d.Start());
    d.SwitchEverythingOn();
    for (const EditAction& a : row.before) d.Apply(a);
    ChooseSteps(d, row.path, row.steps);
  }
  // A number row takes its number with the unit its name gives, as it takes the number alone.
  EditDriver buzzer(lib, "Tavel02.h");
  ASSERT_TRUE(buzzer.Start());
  buzzer.SwitchEverythingOn();
  const std::vector<std::string> frequency = {"Buzzer", "Frequency (Hz)"};
  const char* reached = "992.063492";
  TypeSteps(buzzer, frequency,
            {{"1000Hz", reached, "Buzzer Frequency (Hz): 1000Hz can't be reached; 992.063492 was set."},
             {"30.517578 hz", "30.517578", ""},
             {"1000", reached, "Buzzer Frequency (Hz): 1000 can't be reached; 992.063492 was set."},
             {"1KHz", reached, "Buzzer Frequency (Hz): \"1KHz\" is not a number; the value 992.063492 was kept."}});
}

TEST(PropertyEdit, ARefusedTextShowsWhatMadeItNoNumber) {
  const struct {
    std::string typed;
    std::string shown;  // between the quotes
  } cases[] = {
      {"a\r\nb", R"(a\r\nb)"},
      {"19\n200", R"(19\n200)"},
      {"19\r200", R"(19\r200)"},
      {"19\t200", R"(19\t200)"},
      {"12\x01", R"(12\x{01})"},
      {"12\x7f", R"(12\x{7F})"},
      {"19200\u00a0", R"(19200\u{00A0})"},  // a no-break space after the number
      {"19\u200b200", R"(19\u{200B}200)"},  // a zero-width space inside it
      {"\ufeff19200", R"(\u{FEFF}19200)"},  // a byte order mark before it
      {"12\u0085", R"(12\u{0085})"},        // a C1 control (next line)
      {"12\u2028", R"(12\u{2028})"},        // a line separator
      {"1\U000E0031", R"(1\u{E0031})"},     // a tag character
      {"12\xff", R"(12\x{FF})"},            // no UTF-8
      // Hex digits after an escape are not more of it.
      {"\u00a00x20", R"(\u{00A0}0x20)"},
      {"\x01" "2", R"(\x{01}2)"},
      {"\xff" "AB", R"(\x{FF}AB)"},
      {"1\\n2", R"(1\\n2)"},             // typed as a backslash and an n
      {"  abc \r\n", "abc"},
      {"\r\n3,7\n", "3,7"},
      {"2.5\xc2\xb5s", "2.5\xc2\xb5s"},  // a visible character stays as it is
      // Cut as a long text is, never inside an escape.
      {std::string(39, 'x') + "\nyz", std::string(39, 'x') + "..."},
      {std::string(38, 'x') + "\nyz", std::string(38, 'x') + R"(\n...)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    EXPECT_EQ(RefusedNumberMessage("Baudrate", c.typed, "9600"),
              "Baudrate: \"" + c.shown + "\" is not a number; the value 9600 was kept.");
  }
  for (const char* blank : {" ", "\n", "\r\n", " \t\r\n "})
    EXPECT_EQ(RefusedNumberMessage("Baudrate", blank, "9600"),
              "Baudrate: a blank text is not a number; the value 9600 was kept.");

  // The same on the road from the grid: a decimal and a hex item.
  LibraryFixture lib;
  lib.CopySampleLibrary();
  EditDriver tavel(lib, "Tavel10.h");
  ASSERT_TRUE(tavel.Start());
  TypeSteps(tavel, {"UART interface", "UART0", "Baudrate"},
            {
                {"19\n200", "9615.384615", "UART0 Baudrate: \"19\\n200\" is not a number; the value 9615.384615 was kept."},
                {"\r\n", "9615.384615", "UART0 Baudrate: a blank text is not a number; the value 9615.384615 was kept."},
            });
  EditDriver cumbar(lib, "Cumbar04.h");
  ASSERT_TRUE(cumbar.Start());
  TypeSteps(cumbar, {"Watch-dog timer", "WDTR (8bit Hex)"},
            {{"a\tb\n", "0xFF", "Watch-dog timer WDTR (8bit Hex): \"a\\tb\" is not a number; the value 0xFF was kept."}});
}

// A line copied elsewhere and pasted brings its line end along (LF, CR or both, also before the
// number): it is taken as the blanks around a number are, so the item and the generated code end
// as they do for the number alone, and the status bar says the same.
TEST(PropertyEdit, APastedLineIsTheNumberOnIt) {
  struct Target {
    const char* header;
    std::vector<std::string> path;
    Step alone;  // the number typed alone
  } targets[] = {
      {"Tavel10.h",
       {"UART interface", "UART0", "Baudrate"},
       {"19200", "17857.142857", "UART0 Baudrate: 19200 can't be reached; 17857.142857 was set."}},
      {"Tavel13.h", {"Timer/Capture/PWM", "Timer0", "Period (ms)"}, {"8", "8.000000", ""}},
      {"Cumbar04.h", {"Watch-dog timer", "WDTR (8bit Hex)"}, {"ab", "0xAB", ""}},
      {"Cumbar04.h", {"Watch-dog timer", "WDTR (8bit Hex)"},
       {"100", "0x01", "Watch-dog timer WDTR (8bit Hex): 0x100 is above 0xFF; 0x01 was set."}},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.header);
    LibraryFixture lib;
    lib.CopySampleLibrary();
    EditDriver d(lib, t.header);
    const std::string n = t.alone.typed;
    std::string code;  // as the number alone makes it
    for (const std::string& pasted :
         {n, n + "\n", n + "\r\n", n + "\r", "\n" + n, "\r\n" + n + "\r\n", " " + n + "\t\n"}) {
      SCOPED_TRACE(testing::PrintToString(pasted));
      ASSERT_TRUE(d.Start());
      CGridProperty* item = FindItem(d.grid(), t.path);
      ASSERT_NE(item, nullptr);
      const std::string before = item->GetValue();
      item->SetValue(pasted);
      const PropertyEditResult r = EditProperty(d.grid(), item, before);
      EXPECT_FALSE(r.refusedNumber);
      EXPECT_EQ(FindItem(d.grid(), t.path)->GetValue(), t.alone.shown);
      EXPECT_EQ(r.message, t.alone.message);
      if (pasted == n) code = SectionsText();
      EXPECT_EQ(SectionsText(), code);
    }
  }
}

// A number with the unit the item's name gives is that number ("1.5ms" on "Period (ms)", in any
// letter case, a blank between or not); another unit or other text after a number, and a decimal
// comma, are refused as any other text that is no number: the device never reads the digits before
// them. The desktop's locale changes nothing, and the same text typed twice gives the same answer.
TEST(PropertyEdit, ANumberTakesTheUnitItsNameGivesAndRefusesOtherTextAfterIt) {
  const std::vector<std::string> path{"Timer/Capture/PWM", "Timer0", "Period (ms)"};
  const std::vector<Step> steps = {
      {"1.5us", "1.000000", "Timer0 Period (ms): \"1.5us\" is not a number; the value 1 was kept."},
      {"3,7", "1.000000", "Timer0 Period (ms): \"3,7\" is not a number; the value 1 was kept."},
      {"2,5", "1.000000", "Timer0 Period (ms): \"2,5\" is not a number; the value 1 was kept."},
      {"1.5", "1.504000", "Timer0 Period (ms): 1.5 can't be reached; 1.504 was set."},
      {"1.5", "1.504000", "Timer0 Period (ms): 1.5 can't be reached; 1.504 was set."},
      {"2 s", "1.504000", "Timer0 Period (ms): \"2 s\" is not a number; the value 1.504 was kept."},
      {"1.5msx", "1.504000", "Timer0 Period (ms): \"1.5msx\" is not a number; the value 1.504 was kept."},
      {"ms", "1.504000", "Timer0 Period (ms): \"ms\" is not a number; the value 1.504 was kept."},
      {"2.5 MS", "2.496000", "Timer0 Period (ms): 2.5 MS can't be reached; 2.496 was set."},
      {"1.5ms", "1.504000", "Timer0 Period (ms): 1.5ms can't be reached; 1.504 was set."},
      {"1.5ms", "1.504000", "Timer0 Period (ms): 1.5ms can't be reached; 1.504 was set."},
      {"1,5", "1.504000", "Timer0 Period (ms): \"1,5\" is not a number; the value 1.504 was kept."},
      {"0x10", "1.504000", "Timer0 Period (ms): \"0x10\" is not a number; the value 1.504 was kept."},
      {" 2 ", "2.000000", ""},
      {"4 ms ", "4.000000", ""},
      {"2.", "2.000000", ""},
      {"+.4e1", "4.000000", ""},
  };
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(locale);
    if (!std::setlocale(LC_ALL, locale)) continue;  // not installed here
    LibraryFixture lib;
    lib.CopySampleLibrary();
    EditDriver d(lib, "Tavel13.h");
    ASSERT_TRUE(d.Start());
    TypeSteps(d, path, steps);
  }
  std::setlocale(LC_ALL, previous.c_str());
}

// A hex item keeps what its register's rule makes of a wider number (the low byte, an even
// address, 1 for 0) and says so; every hex number is read as one, and a text that is no hex
// number is refused before the device reads its first digits.
TEST(PropertyEdit, HexItemsTellACutAndRefuseTextsThatAreNoHexNumber) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  EditDriver d(lib, "Cumbar04.h");
  ASSERT_TRUE(d.Start());
  TypeSteps(d, {"Watch-dog timer", "WDTR (8bit Hex)"},
            {
                {"0x100", "0x01", "Watch-dog timer WDTR (8bit Hex): 0x100 is above 0xFF; 0x01 was set."},
                // Told as read, so that one who meant a decimal 100 sees that it was read as hex.
                {"100", "0x01", "Watch-dog timer WDTR (8bit Hex): 0x100 is above 0xFF; 0x01 was set."},
                {"1FF", "0xFF", "Watch-dog timer WDTR (8bit Hex): 0x1FF is above 0xFF; 0xFF was set."},
                {"1FF", "0xFF", "Watch-dog timer WDTR (8bit Hex): 0x1FF is above 0xFF; 0xFF was set."},
                {" 0X1FF\t", "0xFF", "Watch-dog timer WDTR (8bit Hex): 0X1FF is above 0xFF; 0xFF was set."},
                {"0", "0x01", "Watch-dog timer WDTR (8bit Hex): 0x0 can't be reached; 0x01 was set."},
                {"7f", "0x7F", ""},
                {" 0X80 ", "0x80", ""},
                {"3,7", "0x80", "Watch-dog timer WDTR (8bit Hex): \"3,7\" is not a number; the value 0x80 was kept."},
                {"12 h", "0x80", "Watch-dog timer WDTR (8bit Hex): \"12 h\" is not a number; the value 0x80 was kept."},
                {"-1", "0x80", "Watch-dog timer WDTR (8bit Hex): \"-1\" is not a number; the value 0x80 was kept."},
                {"0x", "0x80", "Watch-dog timer WDTR (8bit Hex): \"0x\" is not a number; the value 0x80 was kept."},
                {"", "0x80", "Watch-dog timer WDTR (8bit Hex): an empty text is not a number; the value 0x80 was kept."},
                {"FFFFFFFFFF", "0x80", "Watch-dog timer WDTR (8bit Hex): 0xFFFFFFFFFF is above 0xFF; the value 0x80 was kept."},
            });
  d.Apply({{"I2C interface", "Use or not"}, "Use"});
  TypeSteps(d, {"I2C interface", "Address 0 (even only)"},
            {
                {"FFFF", "0xFE", "I2C interface Address 0 (even only): 0xFFFF is above 0xFF; 0xFE was set."},
                {"abc", "0xBC", "I2C interface Address 0 (even only): 0xabc is above 0xFF; 0xBC was set."},
                {"1e9", "0xE8", "I2C interface Address 0 (even only): 0x1e9 is above 0xFF; 0xE8 was set."},
                {"3,7", "0xE8", "I2C interface Address 0 (even only): \"3,7\" is not a number; the value 0xE8 was kept."},
                {"13", "0x12", "I2C interface Address 0 (even only): 0x13 can't be reached; 0x12 was set."},
                {" 0x15 ", "0x14", "I2C interface Address 0 (even only): 0x15 can't be reached; 0x14 was set."},
                {"A0", "0xA0", ""},
            });
}

TEST(PropertyEdit, HexItemsOfOtherWidthsTellTheirOwnBound) {
  struct Target {
    const char* header;
    std::vector<std::string> path;
    std::vector<Step> steps;
  } targets[] = {
      {"Ebrel03.h",
       {"Watch timer", "WTR (7bit Hex)"},
       {
           {"80", "0x01", "Watch timer WTR (7bit Hex): 0x80 is above 0x7F; 0x01 was set."},
           {"7F", "0x7F", ""},
       }},
      {"Kestan01.h",
       {"Line I/F", "Tx time A (12bit)"},
       {
           {"1FFF", "0xFFF", "Line I/F Tx time A (12bit): 0x1FFF is above 0xFFF; 0xFFF was set."},
           {"123", "0x123", ""},
       }},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.header);
    LibraryFixture lib;
    lib.CopySampleLibrary();
    EditDriver d(lib, t.header);
    ASSERT_TRUE(d.Start());
    d.SwitchEverythingOn();
    TypeSteps(d, t.path, t.steps);
  }
}

// A run of digits longer than a number reader takes is still a number, above (or below) every
// range: it is set as a number that large is, and told so, never called no number.
TEST(PropertyEdit, ALongRunOfDigitsIsANumberOutOfRange) {
  const std::string nines(400, '9'), shown = std::string(40, '9') + "...";
  const std::string negative = "-" + nines, tiny = "0." + std::string(400, '0') + "1";
  LibraryFixture lib;
  lib.CopySampleLibrary();
  EditDriver d(lib, "Tavel10.h");
  ASSERT_TRUE(d.Start());
  const std::string periodTold = "Timer0 Period (ms): " + shown + " can't be reached; 524.288 was set.";
  TypeSteps(d, {"Timer/Capture/PWM", "Timer0", "Period (ms)"},
            {
                {"1e9", "524.288000", "Timer0 Period (ms): 1e9 can't be reached; 524.288 was set."},
                {"2", "2.000000", ""},
                {nines.c_str(), "524.288000", periodTold.c_str()},
            });
  d.Apply({{"System clock", "Clock source"}, "External"});
  const std::string above = "System clock Ext. Freq. (MHz): " + shown + " is above 16; 16 was set.";
  const std::string below = "System clock Ext. Freq. (MHz): -" + std::string(39, '9') + "... is below 0.4; 0.4 was set.";
  const std::string small = "System clock Ext. Freq. (MHz): 0." + std::string(38, '0') + "... is below 0.4; 0.4 was set.";
  TypeSteps(d, {"System clock", "Ext. Freq. (MHz)"},
            {
                {nines.c_str(), "16.000000", above.c_str()},
                {negative.c_str(), "0.400000", below.c_str()},
                {("00" + std::string(300, '0') + "8").c_str(), "8.000000", ""},
                {tiny.c_str(), "0.400000", small.c_str()},
            });
}

// A pin's comment in the grid is the engineer's own words: line breaks and tabs are blanks, and
// a text longer than the pin keeps is refused and told, never cut.
TEST(PropertyEdit, APinCommentLongerThanThePinKeepsIsRefusedAndTold) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  EditDriver d(lib, "Kestan03.h");
  ASSERT_TRUE(d.Start());
  std::vector<std::string> path;
  for (const auto& p : EditableItems(d.grid()))
    if (p.back() == "Comment" && path.empty()) path = p;
  ASSERT_FALSE(path.empty());
  const std::string place = path[path.size() - 2] + " Comment";
  std::string e90;
  for (int i = 0; i < 90; ++i) e90 += "\xC3\xA9";
  const std::string kept127 = std::string(125, 'k') + "\xC3\xA9";
  const struct {
    std::string typed, shown, message;
  } cases[] = {
      {"LED red\nP1", "LED red P1", ""},
      {"a\r\nb\tc\rd", "a b c d", ""},
      {kept127, kept127, ""},
      {std::string(330, 'x'), kept127, TooLongTextMessage(place, 330, 127)},
      {std::string(128, 'x'), kept127, TooLongTextMessage(place, 128, 127)},
      {e90, kept127, TooLongTextMessage(place, 180, 127)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    CGridProperty* item = FindItem(d.grid(), path);
    ASSERT_NE(item, nullptr);
    const std::string before = item->GetValue();
    item->SetValue(c.typed);
    const PropertyEditResult r = EditProperty(d.grid(), item, before);
    EXPECT_EQ(FindItem(d.grid(), path)->GetValue(), c.shown);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.refusedText, !c.message.empty());
  }
  EXPECT_EQ(TooLongTextMessage("#5 : P04 Comment", 330, 127),
            "#5 : P04 Comment: the text takes 330 bytes, more than the 127 it keeps; the value was kept.");
}

// Every editable number item of every part, with texts a user types: a unit after the number, a
// decimal comma, hex wider than the register, texts that are no hex number, a pasted line with
// its line end. The value set is the number typed (with the unit the item's name gives, or none;
// as the grid shows it), or the status bar says
// what was set or kept, on one line and with no character the eye can't see; a refused text
// changes nothing; the same text typed again gives the same answer, and a pasted line the answer
// its number gets typed alone.
class TypedTextSweep : public FactoryRowSweep {};

bool Matches(const std::string& text, const char* pattern) {
  return std::regex_match(text, std::regex(pattern));
}
constexpr const char* kDecimalText = R"(\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*)";
constexpr const char* kHexText = R"(\s*(0[xX])?[0-9a-fA-F]+\s*)";

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The number a text gives an item whose name gives its unit ("1.5ms" on "Period (ms)"); the text
// itself otherwise.
std::string NumberGiven(const std::string& typed, const std::string& name) {
  std::smatch unit, number;
  if (!std::regex_search(name, unit, std::regex(R"(\((ms|Hz)\)$)"))) return typed;
  const std::regex withUnit(R"(\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)\s*)" + unit[1].str() + R"(\s*)",
                            std::regex::icase);
  return std::regex_match(typed, number, withUnit) ? number[1].str() : typed;
}

TEST_P(TypedTextSweep, EveryNumberItemSetsTheNumberTypedOrTells) {
  static const char* const kTexts[] = {"1.5ms", "2.5 ms", "3,7", "2,5", "10 Hz", "12abc",      "7.5",   " 12 ", "0",
                                       "0x100", "1FF",    "FFFF", "abc", "1e9",   "-1", "FFFFFFFFFF", "0x 12", "3.7",
                                       "12\r\n", "\n7.5",  "1FF\n", "1\n2"};
  EditDriver d(lib, header);
  int items = 0;
  // A new project, and one with every peripheral on: the items each of them shows.
  for (bool everythingOn : {false, true}) {
    ASSERT_TRUE(d.Start());
    if (everythingOn) d.SwitchEverythingOn();
    for (const std::vector<std::string>& path : EditableItems(d.grid())) {
      const CGridProperty* first = FindItem(d.grid(), path);
      if (IsTextItem(*first) || first->GetOptionCount() > 0 || first->HasSpinControl() || !first->IsAllowEdit())
        continue;
      const bool hex = Matches(first->GetValue(), "0x *[0-9A-F]+");
      if (!hex && !Matches(first->GetValue(), kDecimalText)) continue;
      ++items;
      // What the edit of a text said, but for the value a refused text kept (an earlier text set
      // it), by the text without the blanks around it.
      std::map<std::string, std::string> toldFor;
      for (const char* typed : kTexts) {
        const std::string bare = Trimmed(typed);
        const bool pasted =
            bare.find_first_of("\r\n") == std::string::npos && bare != typed && toldFor.count(bare) > 0;
        std::string firstMessage;
        for (int round = 0; round < 2; ++round) {
          const std::string what = DescribeAction({path, typed}) + (round ? " (again)" : "");
          CGridProperty* item = FindItem(d.grid(), path);
          ASSERT_NE(item, nullptr) << what;
          if (!item->IsVisible() || !item->IsEnabled()) break;  // an earlier text hid it
          const std::string before = item->GetValue();
          const std::string code = SectionsText();
          item->SetValue(typed);
          const PropertyEditResult r = EditProperty(d.grid(), item, before);
          item = FindItem(d.grid(), path);
          ASSERT_NE(item, nullptr) << what;
          const std::string shown = item->GetValue();
          EXPECT_TRUE(std::none_of(r.message.begin(), r.message.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
              << what << ": " << r.message;
          EXPECT_EQ(shown.find_first_of("\r\n"), std::string::npos) << what;
          if (round == 0) {
            firstMessage = r.message;
            const std::string told = r.message.substr(0, r.message.find("; the value "));
            if (pasted) EXPECT_EQ(told, toldFor[bare]) << what;
            else toldFor[bare] = told;
          } else {
            EXPECT_EQ(r.message, firstMessage) << what;
          }
          if (r.refusedNumber) {
            EXPECT_EQ(shown, before) << what;
            EXPECT_EQ(SectionsText(), code) << what;
          }
          if (!r.message.empty()) continue;
          // Said nothing: the text is a number of the item's kind and the item shows it.
          if (hex) {
            ASSERT_TRUE(Matches(typed, kHexText)) << what << " set " << shown << " without a word";
            EXPECT_EQ(std::stoull(typed, nullptr, 16), std::stoull(shown.substr(2), nullptr, 16)) << what;
          } else {
            const std::string number = NumberGiven(typed, path.back());
            ASSERT_TRUE(Matches(number, kDecimalText)) << what << " set " << shown << " without a word";
            const double meant = std::strtod(number.c_str(), nullptr), set = std::strtod(shown.c_str(), nullptr);
            const size_t point = shown.find('.');
            const double decimals = point == std::string::npos ? 0.0 : double(shown.size() - point - 1);
            const double half = 0.5 * std::pow(10.0, -decimals);
            EXPECT_LE(std::fabs(meant - set), half + 1e-9 * std::fabs(meant)) << what << " set " << shown;
          }
        }
        // A bound told is one the register keeps: the value set is not above it.
        std::smatch m;
        if (std::regex_search(firstMessage, m, std::regex(R"( is above (0x[0-9A-F]+); (0x[0-9A-F]+) was set\.$)"))) {
          EXPECT_LE(std::stoull(m[2].str(), nullptr, 16), std::stoull(m[1].str(), nullptr, 16))
              << DescribeAction({path, typed}) << ": " << firstMessage;
        }
      }
    }
  }
  SetActiveGrid(nullptr);
  // Parts without a free number item show none, whatever is switched on.
  if (items == 0) GTEST_SKIP() << "no typed number item";
}

INSTANTIATE_FACTORY_ROWS(TypedTextSweep);

}  // namespace

namespace {

// Every count item (a spin box) of every part: a number above or below its range is set to the
// nearest bound and told, as a number item tells it, whatever the device does with it; a number
// in the range is taken without a word; a fraction is set to the nearest whole number and told;
// a text that is no number is kept from the device and told.
class CountItemSweep : public FactoryRowSweep {};

TEST_P(CountItemSweep, EveryCountItemTakesTheNumberTypedOrTells) {
  EditDriver d(lib, header);
  int items = 0;
  for (bool everythingOn : {false, true}) {
    ASSERT_TRUE(d.Start());
    if (everythingOn) d.SwitchEverythingOn();
    for (const std::vector<std::string>& path : EditableItems(d.grid())) {
      const CGridProperty* first = FindItem(d.grid(), path);
      if (!first->HasSpinControl()) continue;  // typed into whether or not its text is editable
      ++items;
      const int lo = first->GetSpinMin(), hi = first->GetSpinMax();
      const std::string place = path[path.size() - 2] + " " + path.back();
      const std::string top = std::to_string(hi), bottom = std::to_string(lo);
      const std::string above = std::to_string(static_cast<long long>(hi) + 3);
      const std::string below = std::to_string(static_cast<long long>(lo) - 2);
      const std::string inside = std::to_string(hi - 1 >= lo ? hi - 1 : lo);
      const std::string digits(400, '9');
      const struct {
        std::string typed, shown, message;
      } cases[] = {
          {above, top, ClampedNumberMessage(place, above, top, true)},
          {below, bottom, ClampedNumberMessage(place, below, bottom, false)},
          {" " + above + "\r\n", top, ClampedNumberMessage(place, above, top, true)},
          {digits, top, ClampedNumberMessage(place, digits, top, true)},
          {"-" + digits, bottom, ClampedNumberMessage(place, "-" + digits, bottom, false)},
          {inside, inside, ""},
          {inside + ".4", inside, ReplacedNumberMessage(place, inside + ".4", inside)},
          {"abc", inside, RefusedNumberMessage(place, "abc", inside)},
          {"", inside, RefusedNumberMessage(place, "", inside)},
          {bottom, bottom, ""},
      };
      for (const auto& c : cases) {
        const std::string what = DescribeAction({path, c.typed});
        CGridProperty* item = FindItem(d.grid(), path);
        ASSERT_NE(item, nullptr) << what;
        if (!item->IsVisible() || !item->IsEnabled()) break;  // an earlier value hid it
        const std::string before = item->GetValue();
        item->SetValue(c.typed);
        const PropertyEditResult r = EditProperty(d.grid(), item, before);
        item = FindItem(d.grid(), path);
        ASSERT_NE(item, nullptr) << what;
        EXPECT_EQ(item->GetValue(), c.shown) << what;
        EXPECT_EQ(r.message, c.message) << what;
      }
    }
  }
  SetActiveGrid(nullptr);
  if (items == 0) GTEST_SKIP() << "no count item";
}

INSTANTIATE_FACTORY_ROWS(CountItemSweep);

}  // namespace

namespace {

// Every list of every device of every part that offers two options differing in letter case alone
// (a pin's "TxD0" and "TXD0", "AVref" and "AVREF"): each of the two, named as the grid names it and
// edited as the grid edits it, is the option set, shown after the refresh and again after the
// working data is saved and the project reopened.
class OptionCasePairSweep : public FactoryRowSweep {};

// The lists of the grid holding options that differ in letter case alone: each one's path, and the
// options of such pairs.
std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> CasePairLists(const CPropertyGrid& grid) {
  std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> lists;
  for (const std::vector<std::string>& path : EditableItems(grid)) {
    const std::vector<std::string>& options = FindItem(grid, path)->GetOptions();
    std::vector<std::string> paired;
    for (size_t i = 0; i < options.size(); ++i)
      for (size_t j = 0; j < options.size(); ++j)
        if (i != j && options[i] != options[j] && EqualsNoCase(options[i], options[j])) {
          paired.push_back(options[i]);
          break;
        }
    if (!paired.empty()) lists.emplace_back(path, paired);
  }
  return lists;
}

TEST_P(OptionCasePairSweep, EachOfTwoOptionsDifferingInCaseIsSetAndReadBack) {
  ClearDeviceTable();
  ScanDeviceLibrary(lib.start());
  std::vector<int> devices;
  for (int i = 0; i < DeviceCount(); ++i)
    if (EqualsNoCase(deviceTable[static_cast<size_t>(i)]->headerName, header)) devices.push_back(i);
  ASSERT_FALSE(devices.empty());
  workDataFilePath = lib.Path("pairs.QGW");
  projectFilePath = lib.Path("pairs.QGX");
  int pairs = 0;
  for (int device : devices) {
    currentDevice = device;
    CDev_Parent* dev = CurrentDevice();
    SCOPED_TRACE(dev->deviceName + " " + dev->packageName);
    std::error_code ec;
    std::filesystem::remove(workDataFilePath, ec);
    auto grid = std::make_unique<CPropertyGrid>();
    SetActiveGrid(grid.get());
    dev->LoadDeviceIntoGrid(grid.get());
    RefreshAll();
    for (const auto& [path, paired] : CasePairLists(*grid)) {
      for (const std::string& option : paired) {
        const std::string what = DescribeAction({path, option});
        ++pairs;
        CGridProperty* item = FindItem(*grid, path);
        ASSERT_NE(item, nullptr) << what;
        // As the grid takes a text typed or picked on a list: the option it names, then the edit.
        const NamedOptions named = OptionsNamedBy(item->GetOptions(), option, item->GetName());
        ASSERT_TRUE(named.alone) << what;
        ASSERT_EQ(item->GetOptions()[static_cast<size_t>(named.options[0])], option) << what;
        // As the grid hands the edit on; the value already is no edit.
        const std::string before = item->GetValue();
        if (before != option) {
          item->SetValue(option);
          const PropertyEditResult r = EditProperty(*grid, item, before);
          EXPECT_EQ(r.message, "") << what;
          item = FindItem(*grid, path);
          ASSERT_NE(item, nullptr) << what;
          EXPECT_EQ(item->GetValue(), option) << what;
        }
        // The working data file read back: the same option.
        CurrentDevice()->SaveProject();
        deviceTable[static_cast<size_t>(device)] = FreshDeviceLike(*CurrentDevice());
        grid = std::make_unique<CPropertyGrid>();
        SetActiveGrid(grid.get());
        CurrentDevice()->LoadDeviceIntoGrid(grid.get());
        RefreshAll();
        item = FindItem(*grid, path);
        ASSERT_NE(item, nullptr) << what << " (reopened)";
        EXPECT_EQ(item->GetValue(), option) << what << " (reopened)";
      }
    }
  }
  SetActiveGrid(nullptr);
  if (pairs == 0) GTEST_SKIP() << "no list with options differing in letter case alone";
}

INSTANTIATE_FACTORY_ROWS(OptionCasePairSweep);

}  // namespace



namespace {

// Every option of every list that offers nothing else, on every device of every part as a new
// project builds them: each is named alone by what the grid commits for it, picked from the open
// list or reached with the keys (the option's own text) or typed (its text without the blanks
// around it, or with blanks at either end); the edit sets it without a word, and the item shows the
// option's own text after the refresh and after the working data is saved and the project reopened.
// A part keeps a few options from being set while another setting stands; the engineer is told.
class EveryOptionSweep : public FactoryRowSweep {};

// The options a part keeps from being set while another setting stands: Ebrel01's P10 is input
// only; a watch-dog window stays open whole while its clock stops in Stop/Idle mode.
bool KeptByThePart(const CPropertyGrid& grid, const std::string& header, const std::vector<std::string>& path,
                   const std::string& option) {
  if (path.size() < 2) return false;
  const std::string& group = path[path.size() - 2];
  if (EqualsNoCase(header, "Ebrel01.h") && group.rfind("#10  : P10", 0) == 0 && path.back() == "Direction")
    return option == "output";
  if (group != "Watch-dog timer" || path.back() != "Window open" || option == "100%") return false;
  std::vector<std::string> clock = path;
  clock.back() = "WDTRC on Stop/Idle mode";
  const CGridProperty* stop = FindItem(grid, clock);
  return stop && stop->GetValue() == "Stop (Window open 100%)";
}

TEST_P(EveryOptionSweep, EveryOptionIsSetByAPickTheKeysAndTypingAndReadsBack) {
  ClearDeviceTable();
  ScanDeviceLibrary(lib.start());
  std::vector<int> devices;
  for (int i = 0; i < DeviceCount(); ++i)
    if (EqualsNoCase(deviceTable[static_cast<size_t>(i)]->headerName, header)) devices.push_back(i);
  ASSERT_FALSE(devices.empty());
  workDataFilePath = lib.Path("every.QGW");
  projectFilePath = lib.Path("every.QGX");
  std::unique_ptr<CPropertyGrid> grid;
  // The device as a new project, or as the project saved reopens it.
  auto open = [&](int device, bool fresh) {
    std::error_code ec;
    if (fresh) std::filesystem::remove(workDataFilePath, ec);
    deviceTable[static_cast<size_t>(device)] = FreshDeviceLike(*deviceTable[static_cast<size_t>(device)]);
    currentDevice = device;
    grid = std::make_unique<CPropertyGrid>();
    SetActiveGrid(grid.get());
    CurrentDevice()->LoadDeviceIntoGrid(grid.get());
    RefreshAll();
  };
  struct List {
    std::vector<std::string> path, options;
  };
  // Named alone by each text that chooses it, then set as the grid hands the edit on (the value
  // already is no edit) and shown after the refresh, or told where the part keeps it. False where
  // the list is not as a new project shows it (another list hid it or changed its options), or the
  // part kept the option.
  auto set = [&](const List& list, const std::string& option) {
    CGridProperty* item = FindItem(*grid, list.path);
    if (!item || !item->IsVisible() || !item->IsEnabled() || item->GetOptions() != list.options) return false;
    const std::string what = DescribeAction({list.path, option});
    const std::string bare = Trimmed(option);
    for (const std::string& text : {option, bare, " " + bare + " \t"}) {
      const OptionChoice choice = ChooseOption(*item, text);
      const bool already = Trimmed(item->GetValue()) == bare && !choice.set && choice.message.empty();
      EXPECT_TRUE(already || (choice.set && choice.option == option))
          << what << " as \"" << text << "\": " << choice.message;
    }
    const std::string before = item->GetValue();
    if (before == option) return true;
    const bool kept = KeptByThePart(*grid, header, list.path, option);
    item->SetValue(option);
    const PropertyEditResult r = EditProperty(*grid, item, before);
    item = FindItem(*grid, list.path);
    EXPECT_EQ(r.message, kept ? UnsetOptionMessage(ItemPlace(*item), bare, Trimmed(before), true) : "") << what;
    EXPECT_EQ(item->GetValue(), kept ? before : option) << what;
    return !kept;
  };
  // Saved and reopened, the grid shows what it showed.
  auto reopen = [&](int device, const std::string& what) {
    const std::string shown = GridText(*grid);
    CurrentDevice()->SaveProject();
    open(device, false);
    EXPECT_EQ(GridText(*grid), shown) << what << " saved and reopened:\n" << FirstDifference(shown, GridText(*grid));
  };
  int options = 0;
  for (int device : devices) {
    open(device, true);
    SCOPED_TRACE(CurrentDevice()->deviceName + " " + CurrentDevice()->packageName);
    std::vector<List> lists;
    size_t most = 0;
    for (const std::vector<std::string>& path : EditableItems(*grid)) {
      const CGridProperty* item = FindItem(*grid, path);
      if (item->GetOptionCount() == 0 || item->IsAllowEdit()) continue;
      lists.push_back({path, item->GetOptions()});
      most = std::max(most, item->GetOptions().size());
      options += static_cast<int>(item->GetOptions().size());
    }
    // Option k of every list in one new project, saved and reopened at once; an option another
    // list's edit hid or changed afterwards is set again alone.
    std::vector<std::pair<size_t, size_t>> alone;
    for (size_t k = 0; k < most; ++k) {
      open(device, true);
      std::vector<size_t> setHere;
      for (size_t l = 0; l < lists.size(); ++l) {
        if (k >= lists[l].options.size()) continue;
        if (set(lists[l], lists[l].options[k])) setHere.push_back(l);
        else alone.emplace_back(l, k);
      }
      for (size_t l : setHere) {
        const CGridProperty* item = FindItem(*grid, lists[l].path);
        if (!item || item->GetValue() != lists[l].options[k]) alone.emplace_back(l, k);
      }
      reopen(device, "option " + std::to_string(k + 1) + " of every list");
    }
    for (const auto& [l, k] : alone) {
      open(device, true);
      const std::string what = DescribeAction({lists[l].path, lists[l].options[k]});
      const CGridProperty* item = FindItem(*grid, lists[l].path);
      ASSERT_NE(item, nullptr) << what;
      const bool kept = KeptByThePart(*grid, header, lists[l].path, lists[l].options[k]);
      EXPECT_NE(set(lists[l], lists[l].options[k]), kept) << what << " in a new project";
      reopen(device, what);
      item = FindItem(*grid, lists[l].path);
      ASSERT_NE(item, nullptr) << what;
      if (!kept) {
        EXPECT_EQ(item->GetValue(), lists[l].options[k]) << what;
      }
    }
  }
  SetActiveGrid(nullptr);
  if (options == 0) GTEST_SKIP() << "no list";
}

INSTANTIATE_FACTORY_ROWS(EveryOptionSweep);

}  // namespace
