// Blocks the early-series parts share with each other or with Grenal01: the "System clock" group
// of internal RC or external clock, the watch timer counted in WTR and the one-duty TMR records of
// the pair timers. These tests hold them to their behaviour on their own, without a device.
#include <gtest/gtest.h>

#include "devices/blocks/timer/JoinedTimers.h"
#include "devices/blocks/clock/RcOrExternalClock.h"
#include "devices/blocks/watch/WatchCountTimer.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Emit writes into the global source sections, so each test has to start from cleared ones.
// GoogleTest builds a new fixture object for every test, which gives each its own device and grid
// as well.
class EarlyBlocks : public ::testing::Test {
 protected:
  EarlyBlocks() {
    ResetGlobals();
    ResetSourceSections();
  }
  ~EarlyBlocks() override { ResetGlobals(); }
  CDev_Parent dev;
  CPropertyGrid grid;
};

// The place in this list is the value of clkMode, so 1 shows as "2.0" and 2 as "4.0".
const char* const kRc[] = {"1.0", "2.0", "4.0"};

// ---- System clock of internal RC or external clock -----------------------------------------

TEST_F(EarlyBlocks, ClockGroupHidesOrDisablesTheUnusedFrequencyAndReshowsTheRcChoiceOnlyWhenAsked) {
  struct Case {
    bool disableUnused, reshowRcChoice, external;
    bool rcShown, rcEnabled, extShown, extEnabled;
    const char* rcValue;  // after clkMode became 2 behind the grid's back
  };
  // With disableUnused off the unused frequency is hidden but stays enabled; with it on both stay
  // visible and the unused one is disabled. Only the last row turns reshowRcChoice off.
  const Case cases[] = {
      {false, true, false, true, true, false, true, "4.0"},
      {false, true, true, false, true, true, true, "4.0"},
      {true, true, false, true, true, true, false, "4.0"},
      {true, true, true, true, false, true, true, "4.0"},
      {false, false, false, true, true, false, true, "2.0"},  // the choice stays as built
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.disableUnused << c.reshowRcChoice << c.external);
    grid.RemoveAll();
    const common::RcOrExternalClockPart part = {kRc, "One of: 1MHz, 2MHz, 4MHz", 12.0, c.disableUnused,
                                                c.reshowRcChoice};
    dev.clkFlag = c.external;
    dev.clkMode = 1;
    dev.clkFreq = 5000000.0;
    common::BuildRcOrExternalClockGroup(dev, &grid, part);
    CGridProperty* g = grid.FindProperty("System clock");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetSubItemsCount(), 3);
    EXPECT_EQ(g->GetSubItem(0)->GetValue(), c.external ? "External" : "Internal RC");
    EXPECT_EQ(g->GetSubItem(1)->GetValue(), "2.0");
    // Changing the device directly, with no edit, shows which items read it again. The external
    // frequency is reshown in every row, the RC choice only where reshowRcChoice is set.
    dev.clkMode = 2;
    dev.clkFreq = 3000000.0;
    common::ShowRcOrExternalClockGroup(dev, g, part);
    EXPECT_EQ(g->GetSubItem(1)->IsVisible(), c.rcShown);
    EXPECT_EQ(g->GetSubItem(1)->IsEnabled(), c.rcEnabled);
    EXPECT_EQ(g->GetSubItem(2)->IsVisible(), c.extShown);
    EXPECT_EQ(g->GetSubItem(2)->IsEnabled(), c.extEnabled);
    EXPECT_EQ(g->GetSubItem(1)->GetValue(), c.rcValue);
    EXPECT_EQ(g->GetSubItem(2)->GetValue(), "3.000000");
  }
}

TEST_F(EarlyBlocks, ClockEditsKeepATypedExternalClockWithinOneMegahertzAndThePartsHighest) {
  const common::RcOrExternalClockPart part = {kRc, "One of: 1MHz, 2MHz, 4MHz", 16.0, false, true};
  common::BuildRcOrExternalClockGroup(dev, &grid, part);
  CGridProperty* g = grid.FindProperty("System clock");
  ASSERT_NE(g, nullptr);
  struct Case {
    const char* typed;
    double hz;
  };
  // The rows depend on their order, because the device keeps its clock between them: "abc" expects
  // the 16 MHz that "40" was just cut to. "0.2" is raised to 1 MHz, and text after the number is
  // ignored in "12.5MHz".
  const Case cases[] = {{"8", 8e6}, {"0.2", 1e6}, {"40", 16e6}, {"abc", 16e6}, {"12.5MHz", 12.5e6}};
  for (const Case& c : cases) {
    g->GetSubItem(2)->SetValue(c.typed);
    common::StoreRcOrExternalClockEdit(dev, g->GetSubItem(2), part);
    EXPECT_DOUBLE_EQ(dev.clkFreq, c.hz) << c.typed;
  }
  // The store function tells the items apart by the sub-item it is handed, so each edit passes the
  // very item whose value was set.
  g->GetSubItem(0)->SetValue("External");
  common::StoreRcOrExternalClockEdit(dev, g->GetSubItem(0), part);
  EXPECT_TRUE(dev.clkFlag);
  g->GetSubItem(1)->SetValue("4.0");
  common::StoreRcOrExternalClockEdit(dev, g->GetSubItem(1), part);
  EXPECT_EQ(dev.clkMode, 2);
}

// ---- Watch timer counted in WTR -------------------------------------------------------------

TEST_F(EarlyBlocks, WatchTimerRecordCutsTheCountToSevenBitsAndNeverLeavesItZero) {
  struct Case {
    const char* line;
    int period, clockSource, count;
  };
  // After the tag come use, a second flag not checked here, period, clock source and count.
  const Case cases[] = {
      {"WT 1 1 3 2 5\n", 3, 2, 5},
      {"WT 1 1 4 -1 0\n", 0, 0, 1},  // choices outside the lists are the first; no count is 1
      {"WT 1 0 1 1 133\n", 1, 1, 5},  // 0x85 keeps its seven bits
      {"WT 1 0 1 1 128\n", 1, 1, 1},  // 0x80 has none left
  };
  for (const Case& c : cases) {
    common::WatchCountTimer wt;
    const CDataReader in = CDataReader::FromText(c.line);
    wt.Read(&in);
    EXPECT_TRUE(wt.use) << c.line;
    EXPECT_EQ(wt.period, c.period) << c.line;
    EXPECT_EQ(wt.clockSource, c.clockSource) << c.line;
    EXPECT_EQ(wt.count, c.count) << c.line;
  }
}

TEST_F(EarlyBlocks, WatchTimerInitSetsModeCountAndTheInterruptOnlyWhenUsed) {
  common::WatchCountTimer wt;
  wt.Emit(dev, {"IE3", 0x04, 20});
  // An unused timer must leave no WT_init at all, not an empty one. This has to be checked before
  // the second Emit adds the function.
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void WT_init()"));
  wt.use = wt.interrupt = true;
  wt.period = 3;
  wt.clockSource = 1;
  wt.count = 0x7F;
  wt.Emit(dev, {"IE3", 0x04, 20});
  const Lines body = sourceSections[SECTION_PERIPHERALS].FunctionBody("void WT_init()");
  // Searching for a part of the line keeps these checks free of the tabs and trailing comments
  // around each statement.
  auto has = [&](const std::string& text) {
    for (const std::string& line : body)
      if (line.find(text) != std::string::npos) return true;
    return false;
  };
  // 0x8D is 0x80 with period 3 at bit 2 (0x0C) and clock source 1 in the lowest bits (0x01).
  EXPECT_TRUE(has("WTMR = 0x8D;"));
  EXPECT_TRUE(has("WTR = 0x7F;"));
  // WTR's top bit is set by a line of its own, which is why the count may only take the seven bits
  // below it.
  EXPECT_TRUE(has("WTR |= 0x80;"));
  EXPECT_TRUE(has("IE3 |= 0x04;"));
}

// ---- One-duty TMR records of the pair timers ------------------------------------------------

TEST_F(EarlyBlocks, PairTimerRecordsPassOverForeignTimersAndKeepEachFieldWithinItsRange) {
  common::JoinedTimer timers[2];
  // Number of functions each timer offers. A stored function must be below it: 2 is out of range
  // for Timer0 and reads as 0, but is Timer1's last choice.
  static constexpr int kFunctionCounts[] = {2, 3};
  const CDataReader in = CDataReader::FromText(
      "TMR0 1 1 1 0 2 5.5 70000 1 150\n"   // Timer0 has no PWM; the count keeps 16 bits
      "TMR1 1 0 0 1 2 2.25 300 0 -3\n"
      "TMR2 1 1 1 1 1 9.0 1 1 10\n");      // no Timer2 here
  common::ReadPairTimerRecords(timers, kFunctionCounts, &in);
  EXPECT_EQ(timers[0].function, 0);
  // 70000 is 0x11170, so the low 16 bits leave 0x1170, or 4464.
  EXPECT_EQ(timers[0].captureCount, 70000 & 0xFFFF);
  EXPECT_DOUBLE_EQ(timers[0].dutyPercent[0], 100.0);
  EXPECT_TRUE(timers[0].bit16);
  EXPECT_EQ(timers[1].function, 2);
  EXPECT_TRUE(timers[1].externalInput);
  // The TMR2 record holds 9.0 here, so 2.25 also shows that the foreign line did not land in the
  // last timer.
  EXPECT_DOUBLE_EQ(timers[1].periodMs, 2.25);
  EXPECT_DOUBLE_EQ(timers[1].dutyPercent[0], 0.0);

  // Values already brought into range must pass through writing and reading unchanged. The periods
  // 5.5 and 2.25 are exact in binary and in few decimals, so they can be compared without a
  // tolerance.
  CDataWriter out;
  common::WritePairTimerRecords(timers, &out);
  common::JoinedTimer again[2];
  const CDataReader back = CDataReader::FromText(out.Text());
  common::ReadPairTimerRecords(again, kFunctionCounts, &back);
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(again[n].function, timers[n].function) << n;
    EXPECT_EQ(again[n].captureCount, timers[n].captureCount) << n;
    EXPECT_DOUBLE_EQ(again[n].periodMs, timers[n].periodMs) << n;
    EXPECT_DOUBLE_EQ(again[n].dutyPercent[0], timers[n].dutyPercent[0]) << n;
  }
}

}  // namespace
