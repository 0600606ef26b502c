// Drives every device class of the factory the way a user does: seeded random edits through the
// property model (option choices, typed numbers, extreme numbers, non-numbers, empty text), pin
// functions and comments from the "I/O ports" group, single and multi-file generation. After
// every step a second refresh must change nothing, and no grid value, code line or saved record
// may hold "nan", "inf" or a number with an exponent (the users' comments aside); every few
// steps the project is saved and reopened in a freshly scanned library, which must give the same
// generated files and a byte-identical save. The end state, and a configuration with every
// peripheral and interrupt switched on, must compile.
//
// BRENLO_SWEEP_STEPS sets the steps per device (default 40), BRENLO_SWEEP_SEED the seed. A
// failure prints the seed and the shortest list of edits that still shows it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/DeviceFactory.h"
#include "framework/Paths.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/EditDriver.h"
#include "tests/support/FactoryRowSweep.h"
#include "tests/support/LibraryFixture.h"

namespace {

class RandomEditSweep : public FactoryRowSweep {};

TEST_P(RandomEditSweep, EditsStayStableAndCompile) {
  EditDriver sweep(lib, header);
  sweep.checkNumberTexts = true;
  ASSERT_TRUE(sweep.Open()) << header << " has no device line in the sample library";

  sweep.SwitchEverythingOn();
  EXPECT_EQ(sweep.CheckStable(), "") << header << " with everything on";
  ExpectCurrentDeviceCompiles(header);

  const unsigned seed = EnvNumber("BRENLO_SWEEP_SEED", 20261213u) + static_cast<unsigned>(GetParam());
  const int steps = static_cast<int>(EnvNumber("BRENLO_SWEEP_STEPS", 40));
  const int reopenEvery = 8;
  std::mt19937 rng(seed);
  ASSERT_TRUE(sweep.Start());
  std::vector<EditAction> done;
  for (int step = 0; step < steps; ++step) {
    EditAction a = RandomAction(sweep.grid(), rng, true);
    if (a.path.empty()) break;
    done.push_back(a);
    sweep.Apply(a);
    std::string err = sweep.CheckStable();
    if (err.empty()) err = sweep.CheckNumberTexts();
    if (err.empty() && (step + 1) % reopenEvery == 0) err = sweep.CheckReopen();
    if (!err.empty()) {
      int replayReopen = reopenEvery;
      std::vector<EditAction> shortest = ShortenFailure(sweep, done, replayReopen);
      ADD_FAILURE() << header << ": " << err << " (seed " << seed << ", step " << step + 1 << ")\n"
                    << "shortest replay, saved and reopened after every " << replayReopen << " step(s) ("
                    << sweep.Replay(shortest, replayReopen) << "):\n"
                    << DescribeActions(shortest);
      return;
    }
  }
  ExpectCurrentDeviceCompiles(header);
  SetActiveGrid(nullptr);
}

INSTANTIATE_FACTORY_ROWS(RandomEditSweep);

}  // namespace

// The sweep's number check: overflow texts the program wrote are found in the grid, the code and
// the saved file; a user's comment may hold anything.
TEST(NumberTextCheck, FindsOverflowTextsButNotComments) {
  struct Case {
    const char* value;    // a timer item's value
    const char* comment;  // a pin comment, copied into the code and the saved file
    const char* code;
    const char* saved;
    bool fault;
  };
  const Case kCases[] = {
      {"3000.000000", "", "\tT0CR = 0xBA;", "TMR0 0 1 1 0.333333 0 0", false},
      {"inf", "", "", "", true},
      {"-nan", "", "", "", true},
      {"1e+19", "", "", "", true},
      {"1e19", "", "", "", true},
      {"5E-324", "", "", "", true},
      {"0x1E5", "", "\tT0DR = 0x1E; // 0x1E-1", "", false},
      {"0", "", "\t// period 7.5e-09 ms", "", true},
      {"0", "", "\t// Timer0 info", "TMR0 0 1 1 inf 0 0", true},
      {"0", "7.5e-9 nan", "\t// P00 : 7.5e-9 nan", "PCOM001 7.5e-9 nan", false},
      {"0", "1e+19 inf", "//   1 : P00      out 1e+19 inf", "PCOM001 1e+19 inf", false},
      {"0", "led", "\t// led 1e+19", "", true},
  };
  for (const Case& c : kCases) {
    CPropertyGrid grid;
    CGridProperty* timer = grid.AddProperty(CGridProperty::MakeGroup("Timer0"));
    timer->AddSubItem(CGridProperty::MakeItem("Frequency (Hz)", c.value, ""));
    CGridProperty* pin = grid.AddProperty(CGridProperty::MakeGroup("#1   : P00"));
    pin->AddSubItem(CGridProperty::MakeItem("Comment", c.comment, ""));
    EXPECT_EQ(NumberTextFault(grid, c.code, c.saved).empty(), !c.fault)
        << c.value << " / " << c.comment << " / " << c.code << " / " << c.saved;
  }
}
