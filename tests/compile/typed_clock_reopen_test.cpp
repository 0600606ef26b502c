// A typed clock frequency (a crystal "Ext. Freq. (MHz)", a typed FLL frequency) must come back
// from a save and reopen exactly as it was held. The working data file keeps it in Hz with six
// decimals, and MHz times 10^6 can sit an ulp away from what that text reads back as
// (0.477316074 MHz is 477316.07399999996 Hz in memory, 477316.07400000002 read back). Every
// timer, baud rate and interval is computed from the clock, so such an ulp moves a shown sixth
// decimal now and then (a PWM frequency 2983.225462 before saving, 2983.225463 after). Values
// landing on a half like that are rare, so besides the grid, the code and the saved file, the
// clock the device computes from is compared bit for bit: it is the setting everything shown
// comes from.
//
// For every row of the factory: every peripheral and interrupt switched on, each typed clock
// frequency of the "System clock" group made editable by choosing its clock source, the
// peripherals that can take that source switched to it, then awkward values and both bounds
// typed, each followed by a save and a reopen in a freshly scanned library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DeviceFactory.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "platform/Text.h"
#include "tests/support/EditDriver.h"
#include "tests/support/FactoryRowSweep.h"
#include "tests/support/LibraryFixture.h"

namespace {

using Path = std::vector<std::string>;

const char* const kClockGroup = "System clock";

// Crystals users type, and values with more decimals than the file keeps; several of them sit
// an ulp off their six-decimal text once multiplied into Hz. "1e9" and "0" are clamped to the
// item's bounds, so the bounds are typed too.
const char* const kTypedValues[] = {"1e9",         "0",           "0.477316074", "7.3728001",   "3.579545454",
                                    "11.0592",     "1.000001",    "8.000001",    "7.372800003", "9.830400001",
                                    "3.579545002", "4.915200001", "0.477316003"};

bool Editable(const CGridProperty* item) { return item && item->IsVisible() && item->IsEnabled(); }

// Typed frequency items of the clock group, shown or not: free text, neither an option list nor a
// display-only value.
std::vector<Path> TypedClockFrequencies(const CPropertyGrid& grid) {
  std::vector<Path> out;
  const CGridProperty* group = grid.FindProperty(kClockGroup);
  if (!group) return out;
  for (int i = 0; i < group->GetSubItemsCount(); ++i) {
    const CGridProperty* item = group->GetSubItem(i);
    if (item->IsGroup() || item->GetName().find("Freq") == std::string::npos) continue;
    if (item->GetOptions().empty() && item->IsAllowEdit() && !item->HasSpinControl())
      out.push_back({kClockGroup, item->GetName()});
  }
  return out;
}

// Option items of the clock group the user can change now.
std::vector<Path> ClockChoices(const CPropertyGrid& grid) {
  std::vector<Path> out;
  for (Path& path : EditableItems(grid))
    if (path.size() == 2 && path[0] == kClockGroup && FindItem(grid, path)->GetOptions().size() > 1)
      out.push_back(std::move(path));
  return out;
}

// Makes `target` editable with at most `depth` choices in the clock group (a source, then a
// switch such as "Use FLL"); returns the source chosen first, the one peripherals may count.
// False when no such choices make it editable; the choices tried are undone then.
bool MakeEditable(EditDriver& d, const Path& target, int depth, std::string& source) {
  if (Editable(FindItem(d.grid(), target))) return true;
  if (depth == 0) return false;
  for (const Path& path : ClockChoices(d.grid())) {
    const std::vector<std::string> options = FindItem(d.grid(), path)->GetOptions();
    const std::string was = FindItem(d.grid(), path)->GetValue();
    for (const std::string& option : options) {
      if (option == was) continue;
      d.Apply({path, option});
      std::string later;
      if (MakeEditable(d, target, depth - 1, later)) {
        source = option;
        return true;
      }
    }
    d.Apply({path, was});
  }
  return false;
}

// Peripherals that can count the chosen clock source take it, so their values come from the
// typed frequency too.
void RouteClockTo(EditDriver& d, const std::string& source) {
  if (source.empty()) return;
  for (const Path& path : EditableItems(d.grid())) {
    if (path[0] == kClockGroup || path[0] == "I/O ports" || path.back().find("lock") == std::string::npos) continue;
    const CGridProperty* item = FindItem(d.grid(), path);
    for (const std::string& option : item->GetOptions())
      if (option == source) d.Apply({path, option});
  }
}

class TypedClockReopen : public FactoryRowSweep {};

TEST_P(TypedClockReopen, ShowsAndHoldsWhatWasTyped) {
  EditDriver d(lib, header);
  ASSERT_TRUE(d.Start()) << header << " has no device line in the sample library";
  const std::vector<Path> items = TypedClockFrequencies(d.grid());
  if (items.empty()) GTEST_SKIP() << header << " has no typed clock frequency";

  int typed = 0;
  for (const Path& path : items) {
    ASSERT_TRUE(d.Start());
    d.SwitchEverythingOn();
    std::string source;
    // Some parts show their crystal only when a working data file chose it: no grid choice does.
    if (!MakeEditable(d, path, 2, source)) continue;
    ++typed;
    RouteClockTo(d, source);
    for (const char* value : kTypedValues) {
      d.Apply({path, value});
      const std::string what = header + ", " + path.back() + " = " + value;
      ASSERT_EQ(d.CheckStable(), "") << what;
      const double clock = CurrentDevice()->GetSystemClock();
      const std::string shown = GridShownText(d.grid());
      ASSERT_EQ(d.CheckReopen(), "") << what;
      EXPECT_EQ(FirstDifference(shown, GridShownText(d.grid())), "") << what << ": save and reopen changed the grid";
      EXPECT_EQ(Fmt("%.17g", CurrentDevice()->GetSystemClock()), Fmt("%.17g", clock))
          << what << ": the clock held after a reopen is not the clock held before saving";
    }
  }
  SetActiveGrid(nullptr);
  if (typed == 0) GTEST_SKIP() << header << " lets no clock frequency be typed in a new project";
}

INSTANTIATE_FACTORY_ROWS(TypedClockReopen);

}  // namespace
