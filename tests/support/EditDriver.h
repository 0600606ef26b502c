// Drives one factory device the way a user does, headless: opened from a freshly scanned copy of
// the sample library, edited through the property model (option choices, typed numbers and
// extremes, pin functions, comments), switched between single and multi-file generation, saved
// and reopened. The random-edit sweep and the output fingerprints both run on it.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/PropertyGrid.h"
#include "tests/support/LibraryFixture.h"

// One user step. `path` holds the names from the top-level group to the item; two paths are not
// grid items: {kFileModeStep} with "Single" or "Multi", and {kReopenStep} (save, then reopen).
struct EditAction {
  std::vector<std::string> path;
  std::string value;
};
inline constexpr const char* kFileModeStep = "(file mode)";
inline constexpr const char* kReopenStep = "(save and reopen)";

std::string DescribeAction(const EditAction& action);
std::string DescribeActions(const std::vector<EditAction>& actions);

// The number in an environment variable, or `fallback` when it is unset or empty.
unsigned EnvNumber(const char* name, unsigned fallback);

// Paths of the items a user can edit now (visible and enabled), in grid order.
std::vector<std::vector<std::string>> EditableItems(const CPropertyGrid& grid);
CGridProperty* FindItem(const CPropertyGrid& grid, const std::vector<std::string>& path);

// Names, values and visibility: what a second refresh or a reopen must leave unchanged.
std::string GridText(const CPropertyGrid& grid);
// Everything the grid shows of each item: name, value, options, visible, enabled, help text.
std::string GridShownText(const CPropertyGrid& grid);
// The five source sections in reading order.
std::string SectionsText();
// The first line where two texts differ, as "before"/"after"; empty when they are equal.
std::string FirstDifference(const std::string& before, const std::string& after);
std::string ReadFileText(const std::string& path);

// Items whose value is the user's own text, never a number.
bool IsTextItem(const CGridProperty& item);

// Numbers at the edge of what a typed value can hold; the random values type them often.
extern const std::vector<std::string> kExtremeNumbers;

// A value a user might put into the item.
std::string RandomValue(const CGridProperty& item, std::mt19937& rng);
// A random step: mostly an edit of a peripheral item, sometimes of a pin, sometimes a change of
// the file mode (when `fileMode` is set). Empty path when nothing can be edited.
EditAction RandomAction(const CPropertyGrid& grid, std::mt19937& rng, bool fileMode);

// Where a number text a user never typed holds "nan", "inf" or an exponent: the first such grid
// value, code line or saved record, described; empty when there is none. The users' own texts
// (pin comments) are left out, in the grid and wherever they are copied.
std::string NumberTextFault(const CPropertyGrid& grid, const std::string& code, const std::string& saved);

class EditDriver {
 public:
  EditDriver(LibraryFixture& lib, std::string header) : lib_(lib), header_(std::move(header)) {}

  // Opens the device afresh: the first time from a new scan of the library, then as a new object
  // made like the scanned one (the factory's fresh device, as a project switch makes it); reads
  // the saved working data file when there is one.
  bool Open();
  // Removes the working data file and opens the device in single-file mode: a new project.
  bool Start();
  void Apply(const EditAction& a);
  // Sets every two-way "Use or not" item and every interrupt item to its second choice: every
  // peripheral and interrupt switched on.
  void SwitchEverythingOn();
  // Saves the project and returns the working data file's text.
  std::string Save();

  // Checks hold when they return an empty text; otherwise what went wrong.
  std::string CheckStable();
  std::string CheckReopen();
  // The generated code, the grid and the saved file hold no number text of an overflow.
  std::string CheckNumberTexts();

  // Replays the actions after Start; the reopen check runs every `reopenEvery` steps. Empty
  // when nothing fails.
  std::string Replay(const std::vector<EditAction>& actions, int reopenEvery);

  bool checkNumberTexts = false;
  CPropertyGrid& grid() { return *grid_; }
  const std::string& header() const { return header_; }

 private:
  LibraryFixture& lib_;
  std::string header_;
  bool scanned_ = false;  // the library was scanned for this driver
  std::unique_ptr<CPropertyGrid> grid_;
};

// Drops runs of actions, then single ones, while a failure stays, for at most a minute. Sets
// `reopenEvery` to 1 when the failure shows with a reopen after every step: the shortest list
// is then replayed so.
std::vector<EditAction> ShortenFailure(EditDriver& driver, std::vector<EditAction> actions, int& reopenEvery);
