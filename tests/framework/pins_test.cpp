/*
 * Checks the pin side of CDev_Parent: placing pins around a package, parsing slash-separated name
 * strings, and finding pins by name, selection or port bit. The layout tests give a bare device
 * its package under a scripted host that records messages. The query tests start from a
 * DeviceFixture loaded with a pin list, then write selections, directions and comments into the
 * pin records and read them back through the queries. The last test compares SelectedFunctions and
 * the held index with the pin-by-pin lookup, taking both after each round's selections are
 * written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "framework/Device.h"
#include "framework/Refresh.h"
#include "platform/ScriptedHost.h"
#include "tests/devices/Folvin04Pins.h"
#include "tests/devices/Folvin05Pins.h"
#include "tests/devices/Folvin08Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Expected place of one pin. Positions count from 0. Sides 1 and 3 face each other and count from
// the same end, so numbering runs backwards on side 3: on LQFP-32 pin 17 is at position 7, and pin
// 24 would be at 0.
struct Place {
  int pin;
  uint32_t side;
  int position;
};

// For an even pin count the two lengths add up to half of it, as in MQFP-64 with 19 + 13 = 32. DIP
// has no pins on its short sides.
struct LayoutCase {
  const char* package;
  int count;
  int longSide;
  int shortSide;
  std::vector<Place> places;
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, PlacesPinsCounterClockwise) {
  const LayoutCase& c = GetParam();
  ScopedScriptedHost h;
  CDev_Parent d;
  // Fatal on failure, because a rejected package leaves GetPin returning null and the loop below
  // dereferences it.
  ASSERT_TRUE(d.SetDeviceInfo("X", c.package, c.count));
  EXPECT_EQ(d.longSidePins, c.longSide);
  EXPECT_EQ(d.shortSidePins, c.shortSide);
  for (const Place& p : c.places) {
    SCOPED_TRACE(p.pin);
    EXPECT_EQ(d.GetPin(p.pin)->side, p.side);
    EXPECT_EQ(d.GetPin(p.pin)->position, p.position);
  }
  EXPECT_TRUE(h.host.messages.empty());
}

// PLCC starts in the middle of side 0: pins 1 to 6 run from position 5 down to 0, sides 1, 2 and 3
// follow, and pins 40 to 44 fill positions 10 to 6. MQFP-64 has 19 + 13 pins before side 3, so pin
// 33 opens it at position 18. DIP-7 gets 7 / 2 = 3 pins a side, which leaves pin 7 over.
INSTANTIATE_TEST_SUITE_P(
    Packages, LayoutTest,
    ::testing::Values(
        LayoutCase{"DIP", 28, 14, 0, {{1, 1, 0}, {14, 1, 13}, {15, 3, 13}, {28, 3, 0}}},
        LayoutCase{"LQFP", 32, 8, 8, {{1, 1, 0}, {9, 2, 0}, {17, 3, 7}, {25, 0, 7}, {32, 0, 0}}},
        LayoutCase{"PLCC", 44, 11, 11,
                   {{1, 0, 5}, {6, 0, 0}, {7, 1, 0}, {17, 1, 10}, {18, 2, 0}, {28, 2, 10}, {29, 3, 10}, {39, 3, 0},
                    {40, 0, 10}, {44, 0, 6}}},
        LayoutCase{"MQFP", 64, 19, 13, {{1, 1, 0}, {19, 1, 18}, {20, 2, 0}, {33, 3, 18}}},
        // Found case-insensitively, but only the exact name gets the special side lengths.
        LayoutCase{"mqfp", 64, 16, 16, {{1, 1, 0}, {17, 2, 0}}},
        // An odd count runs on round the outline: the last pin lands on pin 1's place.
        LayoutCase{"DIP", 7, 3, 0, {{1, 1, 0}, {4, 3, 2}, {6, 3, 0}, {7, 1, 0}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
      // gtest needs unique names made of letters, digits and underscores; the index keeps them
      // apart even if a package and count are repeated.
      return std::string(info.param.package) + std::to_string(info.param.count) + "_" + std::to_string(info.index);
    });

TEST(Layout, RejectedPackagesShowTheMessageAndLeaveNoPins) {
  // MQFP and PLCC are accepted above with other pin counts, so here the count alone rejects them.
  // The DIP rows stand just outside both ends of the count range.
  struct Bad {
    const char* package;
    int count;
  } cases[] = {{"MQFP", 48}, {"PLCC", 68}, {"BGA", 64}, {"DIP", 0}, {"DIP", 301}};
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.package);
    // A new host for each case, so the single expected message can only come from this call.
    ScopedScriptedHost h;
    CDev_Parent d;
    EXPECT_FALSE(d.SetDeviceInfo("Dev", b.package, b.count));
    EXPECT_EQ(d.pinCount, 0);
    ASSERT_EQ(h.host.messages.size(), 1u);
    EXPECT_EQ(h.host.messages[0].text, Fmt("Undefiened package type found.\nDev - %d %s", b.count, b.package));
    EXPECT_EQ(d.GetPin(1), nullptr);
    EXPECT_EQ(d.GetPortBit(1), -1);
  }
}

// Pin numbers are list positions counted from 1. The odd spellings are the test data: lower-case
// names, a hexadecimal port digit, a doubled separator, and a pin listing eleven names.
class PinQueries : public ::testing::Test {
 protected:
  PinQueries()
      : f(std::make_unique<CDev_Parent>(), "Dev", "DIP",
          {"P00/ADC/INT0", "P17/ADC", "p07/AN1", "P1A/X", "PA3", "VDD", "vss", "P02//AN2", "P03", "AVREF",
           "P04/a/b/c/d/e/f/g/h/i/NAME11"}) {}
  DeviceFixture f;
};

TEST_F(PinQueries, PortBitsAndNames) {
  CDev_Parent& d = f.dev();
  // The result holds the port digit in the high four bits and the bit number in the low four, so
  // P17 gives 0x17.
  EXPECT_EQ(d.GetPortBit(1), 0x00);
  EXPECT_EQ(d.GetPortBit(2), 0x17);
  EXPECT_EQ(d.GetPortBit(3), -1);  // lower-case p
  EXPECT_EQ(d.GetPortBit(4), -1);  // second digit not decimal
  // The port digit may be a hexadecimal letter, unlike the bit digit.
  EXPECT_EQ(d.GetPortBit(5), 0xA3);
  EXPECT_EQ(d.GetPortBit(0), -1);
  EXPECT_EQ(d.GetPortBit(99), -1);
  EXPECT_EQ(d.GetPinFunctionName(NameIndex(1), 1), "ADC");
  EXPECT_EQ(d.GetPinFunctionName(NameIndex(1), 8), "AN2");  // "//" counts as one separator
  EXPECT_EQ(d.GetPinFunctionName(NameIndex(3), 1), "");
  EXPECT_EQ(d.GetPinFunctionName(NameIndex(-1), 1), "");
  EXPECT_EQ(d.GetPinFunctionName(NameIndex(0), 0), "");
  // Port pins start as outputs, others do not.
  EXPECT_EQ(d.GetPin(1)->direction, 1);
  // Pin 3 is p07, which its lower-case p keeps from counting as a port pin.
  EXPECT_EQ(d.GetPin(3)->direction, 0);
}

TEST_F(PinQueries, FindByNameAndSelection) {
  CDev_Parent& d = f.dev();
  EXPECT_EQ(d.FindPinByName("adc"), 2);  // the last pin listing it
  // The tenth name on pin 11, and the last one that is still searched.
  EXPECT_EQ(d.FindPinByName("i"), 11);
  EXPECT_EQ(d.FindPinByName("NAME11"), -1);  // eleventh name
  // Pins 1 and 2 list ADC, but neither has selected it yet.
  EXPECT_EQ(d.FindPinBySelectedFunction("ADC"), -1);
  d.GetPin(1)->selectedFunction = 1;
  d.GetPin(2)->selectedFunction = 1;
  EXPECT_EQ(d.FindPinBySelectedFunction("adc"), 1);  // the first pin selecting it
  EXPECT_EQ(d.FindPinBySelectedFunction("VDD"), 6);  // a single-name pin counts as selected
  // Index 0 comes from the pin having one name; nothing was stored for it.
  EXPECT_EQ(d.GetPinSelection(6), 0);
  EXPECT_EQ(d.GetPinSelection(1), 1);
  EXPECT_EQ(d.GetPinSelection(50), -1);
  EXPECT_TRUE(d.IsSupplyPin(6));
  EXPECT_TRUE(d.IsSupplyPin(10));
  EXPECT_TRUE(d.IsGroundPin(7));
  EXPECT_FALSE(d.IsGroundPin(6));
}

TEST_F(PinQueries, DescriptionAndMasks) {
  CDev_Parent& d = f.dev();
  EXPECT_EQ(d.PinDescription(1), "");  // alternatives, nothing selected
  d.GetPin(1)->selectedFunction = 1;
  d.SetPinComment(1, "sensor");
  d.GetPin(1)->direction = 0;
  // The name is padded to a fixed column and "in" to the width of "out". With an empty comment the
  // separating space stays at the end, as pin 9 shows.
  EXPECT_EQ(d.PinDescription(1), "  1 : ADC      in  sensor");
  d.GetPin(9)->direction = 1;
  EXPECT_EQ(d.PinDescription(9), "  9 : P03      out ");

  const char* const names[] = {"INT0", "ADC", ""};
  // Without values the first name stands for 0x80 and each later one for the next lower bit, so
  // ADC at index 1 gives 0x80 >> 1 = 0x40.
  EXPECT_EQ(d.PinFunctionMask(names), 0x40);
  const int values[] = {4, 2, -1};
  // With values, the entry at the matching name's index is used instead of the bit.
  EXPECT_EQ(d.PinFunctionMask(names, values), 2);
  d.GetPin(1)->selectedFunction = 2;
  EXPECT_EQ(d.PinFunctionMask(names), 0x80);
}

TEST_F(PinQueries, RequireAndForbidAddWarnings) {
  CDev_Parent& d = f.dev();
  EXPECT_FALSE(d.RequirePinFunction("INT0", "EXT INT0"));
  EXPECT_TRUE(d.RequirePinFunction("VDD", "X"));
  // The two checks return opposite senses: Require is true when the function is selected and adds
  // a warning otherwise, while Forbid is true, with a warning, when it is selected.
  EXPECT_FALSE(d.ForbidPinFunction("INT0"));
  d.GetPin(1)->selectedFunction = 2;
  EXPECT_TRUE(d.ForbidPinFunction("INT0"));
  EXPECT_EQ(warningList, (std::vector<std::string>{"EXT INT0 : Select pin function as INT0",
                                                   "OSC : Do not select pin function as INT0"}));
  EXPECT_EQ(f.host().beeps, 0);
}

TEST_F(PinQueries, NamesAndCommentsAreCutToTheirFields) {
  CDev_Parent& d = f.dev();
  EXPECT_TRUE(d.SetPinNames(1, std::string(100, 'N')));
  // The name field is 80 bytes, so 79 remain beside the terminating zero.
  EXPECT_EQ(std::string(d.GetPin(1)->functionNames).size(), 79u);
  EXPECT_TRUE(d.SetPinComment(1, std::string(200, 'c')));
  EXPECT_EQ(std::string(d.GetPin(1)->comment).size(), 127u);
  EXPECT_FALSE(d.SetPinNames(0, "x"));
  EXPECT_FALSE(d.SetPinComment(12, "x"));
}

// A comment is UTF-8: the cut to the field ends where a character ends, never inside one.
TEST_F(PinQueries, CommentsAreCutBetweenCharacters) {
  CDev_Parent& d = f.dev();
  struct Case {
    std::string text;
    // Counted in bytes, not characters.
    size_t kept;
  } cases[] = {
      {std::string(126, 'c') + "\xC3\xBC", 126},         // two bytes over the 127th
      {std::string(125, 'c') + "\xC3\xBC" + "x", 127},   // ends on the 127th byte
      {std::string(125, 'c') + "\xE2\x82\xAC", 125},     // three bytes over it
      {std::string(124, 'c') + "\xF0\x9F\x98\x80", 124}, // four bytes, one in the field
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(d.SetPinComment(1, c.text));
    EXPECT_EQ(std::string(d.GetPin(1)->comment), c.text.substr(0, c.kept));
  }
}

}  // namespace

// SelectedFunctions, and the index of held selections, must give exactly the answers of the
// pin-by-pin lookup they stand in for:
// every name any pin offers (in other letter cases too, and names no pin has), in lists of eight
// with and without bit values, over many random selections on three large packages.
TEST(SelectedFunctionsTest, MatchesThePinByPinLookup) {
  struct Part {
    std::vector<std::string> pins;
  };
  const Part parts[] = {{Folvin04TestPins()}, {Folvin05TestPins()}, {Folvin08TestPins()}};
  // The fixed seed makes a failing round repeat exactly.
  std::mt19937 rng(20240611);
  for (const Part& part : parts) {
    DeviceFixture f(std::make_unique<CDev_Parent>(), "X", "LQFP", part.pins);
    CDev_Parent& d = f.dev();
    std::vector<std::string> names = {"", "NOPE", "p00x", "/"};
    for (int p = 1; p <= d.pinCount; ++p) {
      std::string all = d.GetPin(p)->functionNames;
      size_t start = 0;
      // The <= also takes an empty piece after a trailing slash. On the last piece find returns
      // npos, min cuts it to the size, and start then moves past the end.
      while (start <= all.size()) {
        const size_t slash = std::min(all.find('/', start), all.size());
        const std::string n = all.substr(start, slash - start);
        names.push_back(n);
        names.push_back(ToLower(n));
        names.push_back(ToUpper(n));
        start = slash + 1;
      }
    }
    for (int round = 0; round < 60; ++round) {
      for (int p = 1; p <= d.pinCount; ++p) {
        pinStruct* pin = d.GetPin(p);
        const int choices = 1 + static_cast<int>(std::count(pin->functionNames, pin->functionNames + 80, '/'));
        // Covers values outside the name list too. For P00/ADC/INT0 there are 3 choices, so the
        // draw is 0 to 3, where 3 is past the last name; each fifth round shifts it to -1 to 2.
        pin->selectedFunction = static_cast<int>(rng() % static_cast<unsigned>(choices + 1)) - (round % 5 == 0 ? 1 : 0);
      }
      const SelectedFunctions selected(d);
      std::vector<int> walked;
      for (const std::string& n : names) {
        // Recorded before the hold below, so these answers come from the plain lookup.
        walked.push_back(d.FindPinBySelectedFunction(n));
        ASSERT_EQ(selected.Has(n), walked.back() != -1) << n << " round " << round;
      }
      // Held selections answer through their index: the same pin, the lowest of that name.
      d.HoldPinSelections();
      for (size_t k = 0; k < names.size(); ++k)
        ASSERT_EQ(d.FindPinBySelectedFunction(names[k]), walked[k]) << names[k] << " round " << round;
      // Must end before the next round writes selectedFunction directly into the pins.
      d.ReleasePinSelections();
      for (int list = 0; list < 200; ++list) {
        std::vector<const char*> pick;
        std::vector<int> values;
        // The bound is drawn again at each check, so a list has 8 to 12 names.
        for (int k = 0; k < 8 + static_cast<int>(rng() % 5); ++k) {
          // Points into the strings of names, which must not grow or change while the lists are in
          // use.
          pick.push_back(names[rng() % names.size()].c_str());
          // Runs from -20 to 279, so negative values and values above one byte are compared as
          // well.
          values.push_back(static_cast<int>(rng() % 300) - 20);
        }
        ASSERT_EQ(selected.Mask(pick), d.PinFunctionMask(pick)) << "round " << round << " list " << list;
        ASSERT_EQ(selected.Mask(pick, values), d.PinFunctionMask(pick, values)) << "round " << round << " list " << list;
      }
    }
  }
}
