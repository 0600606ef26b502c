// Numbers in a part's own records that no save writes: what a hidden item shows of them right
// after opening must be what the saved file brings back. A timer that counts its input keeps its
// period as read, so a denormal one must not show an infinite frequency and come back as the part's
// stand-in for no period; a UART channel without a synchronous mode must not show "Sync." for a
// flag the baud search drops before the save.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "framework/DeviceKit.h"
#include "platform/Text.h"
#include "tests/support/EditDriver.h"
#include "tests/support/LibraryFixture.h"

namespace {

struct HostileRecord {
  const char* header;
  const char* line;  // replaces the saved line with the same first word
  std::vector<std::string> item;
  const char* shown;
};

void PrintTo(const HostileRecord& c, std::ostream* os) { *os << c.header << " \"" << c.line << "\""; }

// The saved file with `line` in place of the line that has its first word.
std::string WithLine(const std::string& saved, const std::string& line) {
  const std::string name = line.substr(0, line.find(' ') + 1);
  std::string out;
  bool replaced = false;
  for (const std::string& l : SplitLines(saved)) {
    const bool same = !replaced && l.compare(0, name.size(), name) == 0;
    out += (same ? line : l) + "\n";
    replaced = replaced || same;
  }
  return replaced ? out : out + line + "\n";
}

const HostileRecord kCases[] = {
    // Timer2 counting its external input: the period is never searched again.
    {"Tavel02.h", "TMR2 1 1 1 1 0 4.9e-324 0 0 50.000000", {"Timer/Capture/PWM", "Timer2", "Frequency (Hz)"},
     "1000000000.000000"},
    {"Tavel02.h", "TMR2 1 1 1 1 0 4.9e-324 0 0 50.000000", {"Timer/Capture/PWM", "Timer2", "Period (ms)"},
     "0.000001"},
    {"Tavel02.h", "TMR2 1 1 1 1 0 0.0000004 0 0 50.000000", {"Timer/Capture/PWM", "Timer2", "Period (ms)"},
     "0.000001"},
    {"Tavel11.h", "TMR0 1 1 0 1 0 4.9e-324 0 0 50.000000", {"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"},
     "1000000000.000000"},
    // A period the file holds stays as it is.
    {"Tavel11.h", "TMR0 1 1 0 1 0 0.000001 0 0 50.000000", {"Timer/Capture/PWM", "Timer0", "Period (ms)"},
     "0.000001"},
    // "1e18" reads its "1" as the sync flag, and the line stops at "e18".
    {"Tavel14.h", "UART4 1 1 1 1e18 9600.000000 0 8 1", {"UART interface", "UART4", "Operation"}, "Async. UART"},
    {"Folvin04.h", "UART4 1 1 1 1e18 9600.000000 0 8 1", {"UART interface", "UART4", "Operation"}, "Async. UART"},
    {"Folvin05.h", "UART4 1 1 1 1e18 9600.000000 0 8 1", {"UART interface", "UART4", "Operation"}, "Async. UART"},
    {"Folvin08.h", "UART4 1 1 1 1e18 9600.000000 0 8 1", {"UART interface", "UART4", "Operation"}, "Async. UART"},
    {"Tavel14.h", "UART2 1 1 1 1 9600.000000 0 8 1", {"UART interface", "UART2", "Operation"}, "Async. UART"},
    // The USI channels keep their synchronous mode.
    {"Tavel14.h", "UART1 1 1 1 1e18 9600.000000 0 8 1", {"UART interface", "UART1", "Operation"}, "Sync. UART"},
};

class HostileRecordValues : public ::testing::TestWithParam<HostileRecord> {};

TEST_P(HostileRecordValues, ShowWhatAReopenBringsBack) {
  const HostileRecord& c = GetParam();
  const std::string what = std::string(c.header) + " \"" + c.line + "\"";
  LibraryFixture lib;
  lib.CopySampleLibrary();
  ASSERT_TRUE(lib.Scan().empty());
  EditDriver d(lib, c.header);
  ASSERT_TRUE(d.Start()) << what;
  lib.Write("sweep.QGW", WithLine(d.Save(), c.line));
  ASSERT_TRUE(d.Open()) << what;
  const CGridProperty* item = FindItem(d.grid(), c.item);
  ASSERT_NE(item, nullptr) << what;
  EXPECT_EQ(item->GetValue(), c.shown) << what;
  EXPECT_EQ(d.CheckNumberTexts(), "") << what;
  EXPECT_EQ(d.CheckReopen(), "") << what;
  EXPECT_EQ(FindItem(d.grid(), c.item)->GetValue(), c.shown) << what << ", reopened";
}

INSTANTIATE_TEST_SUITE_P(Records, HostileRecordValues, ::testing::ValuesIn(kCases));

TEST(StoredPeriodMs, HoldsAPositivePeriodToTheFilesLastDecimal) {
  struct Case {
    double read, held;
  };
  const Case cases[] = {{4.9e-324, 0.000001}, {1e-300, 0.000001}, {0.0000004, 0.000001}, {0.000001, 0.000001},
                        {0.0000015, 0.0000015}, {1.0, 1.0}, {1e18, 1e18},
                        // Zero and below are each part's own "no period", raised by its refresh.
                        {0.0, 0.0}, {-4.9e-324, -4.9e-324}, {-1e18, -1e18}};
  for (const Case& c : cases) EXPECT_EQ(StoredPeriodMs(c.read), c.held) << Fmt("%g", c.read);
}

}  // namespace
