// The property pane's edit path on factory devices: a text that is not a finite number leaves a
// number item as it was, and the edit says so; every other text is taken as before.
#include <gtest/gtest.h>

#include "app/PropertyEdit.h"
#include "framework/DeviceTable.h"
#include "tests/support/EditDriver.h"

namespace {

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
        EXPECT_EQ(r.message, RefusedNumberMessage(t.path.back(), typed.text, before));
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
      {"-5", "0.400000", "Ext. Freq. (MHz): -5 is below 0.4; 0.4 was set."},
      {"20", "16.000000", "Ext. Freq. (MHz): 20 is above 16; 16 was set."},
      {"99999999999999999999999", "16.000000",
       "Ext. Freq. (MHz): 99999999999999999999999 is above 16; 16 was set."},
      {"0", "0.400000", "Ext. Freq. (MHz): 0 is below 0.4; 0.4 was set."},
      {"1e30", "16.000000", "Ext. Freq. (MHz): 1e30 is above 16; 16 was set."},
      {"16", "16.000000", ""},
      {"0.4", "0.400000", ""},  // the bound, though kept in single precision
      {"8", "8.000000", ""},
      {"1e999", "8.000000", "Ext. Freq. (MHz): \"1e999\" is not a number; the value 8.000000 was kept."},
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
           {"abc", "2.000000", "Period (ms): \"abc\" is not a number; the value 2.000000 was kept."},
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
  EXPECT_EQ(RefusedNumberMessage("Baudrate", "a\r\nb", "9600"), "Baudrate: \"ab\" is not a number; the value 9600 was kept.");
}

}  // namespace
