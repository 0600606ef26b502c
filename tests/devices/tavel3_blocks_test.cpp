// The record forms and the per-part variants of the blocks the Tavel15/17, Wiskel01 and Zelbo
// parts share: what a stored line becomes on reading, and what is written back.
#include <gtest/gtest.h>

#include <string>

#include "devices/tavel3/Tavel3Blocks.h"
#include "framework/WorkData.h"

namespace {

// ---- Timers ----------------------------------------------------------------------------------

struct TimerRecordCase {
  const char* name;
  tavel3::TimerRecord form;
  tavel3::TimerLimits limits;
  const char* stored;   // one "TMR0" line, values outside the limits included
  const char* written;  // what the same settings write back
  int function;
  int inputSource;
  int tdr;
  double duty;
};

TEST(Tavel3Timers, ReadingKeepsEachPartsLimitsAndRecordForm) {
  const TimerRecordCase cases[] = {
      // Every field; an input past the part's three choices is the clock again.
      {"full", tavel3::TimerRecord::Full, {3, 3, 0xFFFF}, "TMR0 1 1 1 5 2 2.5 70000 0 120 7 8\n",
       "TMR0 1 1 1 0 2 2.500000 4464 0 100.000000 7.000000 8.000000\n", 2, 0, 70000 & 0xFFFF, 100.0},
      // An 8-bit TDR and a function past Timer0's two choices.
      {"eight bit", tavel3::TimerRecord::Full, {2, 1, 0xFF}, "TMR0 1 0 0 0 2 1 300 1 -5 50 50\n",
       "TMR0 1 0 0 0 0 1.000000 44 1 0.000000 50.000000 50.000000\n", 0, 0, 300 & 0xFF, 0.0},
      // Without the reserved values; an input stored as a flag is external for any value but 0.
      {"no reserved", tavel3::TimerRecord::NoReserved, {3, 2, 0xFFFF, true}, "TMR0 1 1 1 5 1 3 4660 1 25\n",
       "TMR0 1 1 1 1 1 3.000000 4660 1 25.000000\n", 1, 1, 4660, 25.0},
      // Without bitCount as well.
      {"short", tavel3::TimerRecord::Short, {3, 2, 0xFFFF, true}, "TMR0 1 0 0 9 4 -1 0 60\n",
       "TMR0 1 0 0 0 4.000000 65535 0 60.000000\n", 0, 0, 0xFFFF, 60.0},
  };
  for (const TimerRecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    tavel3::TimerSettings t[1];
    const tavel3::TimerLimits limits[] = {c.limits};
    const CDataReader in = CDataReader::FromText(c.stored);
    tavel3::ReadTimers(&in, t, limits, c.form);
    EXPECT_EQ(t[0].function, c.function);
    EXPECT_EQ(t[0].inputSource, c.inputSource);
    EXPECT_EQ(t[0].tdr, c.tdr);
    EXPECT_DOUBLE_EQ(t[0].pwmDuty, c.duty);
    CDataWriter out;
    tavel3::WriteTimers(&out, t, c.form);
    EXPECT_EQ(out.Text(), c.written);
  }
}

// ---- Watch-dog timer ---------------------------------------------------------------------------

TEST(Tavel3Watchdog, TheActionListDecidesHowAStoredActionReads) {
  struct Case {
    tavel3::WatchdogVariant variant;
    const char* stored;
    int action;
    int count;
    bool resets;
    bool interrupts;
  };
  const Case cases[] = {
      // Two actions: any value but 0 is "Reset"; the count is cut to eight bits.
      {{false, true, true}, "WDT 1 5 300\n", 1, 300 & 0xFF, true, false},
      {{false, false, false}, "WDT 1 0 256\n", 0, 1, false, true},
      // Three actions: "Free run", "Interrupt", "Reset"; a value past them is "Free run".
      {{true, true, true}, "WDT 1 5 0\n", 0, 0, false, false},
      {{true, true, true}, "WDT 1 1 7\n", 1, 7, false, true},
      {{true, true, true}, "WDT 1 2 7\n", 2, 7, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    tavel3::WatchdogGroup w;
    const CDataReader in = CDataReader::FromText(c.stored);
    w.Read(&in, c.variant);
    EXPECT_TRUE(w.use);
    EXPECT_EQ(w.action, c.action);
    EXPECT_EQ(w.count, c.count);
    EXPECT_EQ(w.Resets(c.variant), c.resets);
    EXPECT_EQ(w.Interrupts(c.variant), c.interrupts);
  }
}

// ---- SPI ---------------------------------------------------------------------------------------

TEST(Tavel3Spi, ExtraValueAndWhichLineCounts) {
  const char* stored = "SPI 1 7 1 0 9 3 1 0 1 1 2.5\nSPI 0 0 0 1 1 9 0 1 0 0 4.5\n";
  const CDataReader in = CDataReader::FromText(stored);
  tavel3::SpiGroup first;
  first.Read(&in, false);
  EXPECT_TRUE(first.use);
  EXPECT_EQ(first.interrupt, 1);  // any value but 0 is on
  EXPECT_EQ(first.edge, 0);       // past the four edge choices
  EXPECT_EQ(first.speed, 3);
  tavel3::SpiGroup last;
  double extra = 0;
  last.Read(&in, true, &extra);
  EXPECT_FALSE(last.use);
  EXPECT_EQ(last.edge, 1);
  EXPECT_EQ(last.speed, 0);  // past the seven speeds
  EXPECT_DOUBLE_EQ(extra, 4.5);
  CDataWriter out;
  last.Write(&out, &extra);
  first.Write(&out);
  EXPECT_EQ(out.Text(), "SPI 0 0 0 1 1 0 0 1 0 0 4.500000\nSPI 1 1 1 0 0 3 1 0 1 1\n");
}

}  // namespace
