// Numbers no save writes, put by hand into a part's own working data file: the smallest
// denormal, reals at and beyond the largest any record holds (1e18 and 1e308 with either sign),
// NaN and infinity. Each is written into one field position of every record at a time, over two
// saved projects of the part (every switch on and each option item at its second choice, then at
// its last one, so timers count their external input in one of them). Whatever the readers make
// of the number, it must be a value an item could hold: no grid item, shown or hidden, may read
// "inf", "nan" or an exponent, and a save, a reopen and a second save must give the same grid, the
// same code and the same file.
#include <gtest/gtest.h>

#include <algorithm>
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

const char* const kHostile[] = {"4.9e-324", "1e18", "-1e18", "nan", "inf", "1e308"};

// A record line as blank-separated words; the first one names the record.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && line[p] == ' ') ++p;
    const size_t b = p;
    while (p < line.size() && line[p] != ' ') ++p;
    if (p > b) out.push_back(line.substr(b, p - b));
  }
  return out;
}

bool IsNumberWord(const std::string& w) {
  double v = 0;
  return ParseDouble(w, v) || (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X'));
}

// The saved file with word `field` of the lines `only` (every line when -1) replaced by `value`
// where that word is a number.
std::string WithField(const std::vector<std::string>& lines, size_t field, const std::string& value, int only) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> words = Words(lines[i]);
    if ((only < 0 || static_cast<size_t>(only) == i) && field < words.size() && IsNumberWord(words[field])) {
      words[field] = value;
      std::string line;
      for (size_t k = 0; k < words.size(); ++k) line += (k ? " " : "") + words[k];
      out += line + "\n";
    } else {
      out += lines[i] + "\n";
    }
  }
  return out;
}

// Every option item outside the pins set to option `pick` (-1: the last), in grid order, where
// the item can be edited by then.
void ChooseEverywhere(EditDriver& d, int pick) {
  for (const Path& path : EditableItems(d.grid())) {
    if (path[0] == "I/O ports") continue;
    CGridProperty* item = FindItem(d.grid(), path);
    if (!item || !item->IsVisible() || !item->IsEnabled()) continue;
    const std::vector<std::string> options = item->GetOptions();
    if (options.size() < 2) continue;
    d.Apply({path, options[pick < 0 ? options.size() - 1 : static_cast<size_t>(pick)]});
  }
}

// Empty when the working data file `text` opens to values that show no overflow and hold through
// a save and a reopen; otherwise what went wrong.
std::string OpenHolds(LibraryFixture& lib, EditDriver& d, const std::string& text) {
  lib.Write("sweep.QGW", text);
  if (!d.Open()) return "the device is gone after a rescan";
  if (std::string fault = d.CheckNumberTexts(); !fault.empty()) return fault;
  if (std::string fault = d.CheckStable(); !fault.empty()) return fault;
  return d.CheckReopen();
}

class HostileRecordNumbers : public FactoryRowSweep {};

TEST_P(HostileRecordNumbers, AreMadeSafeWhenRead) {
  EditDriver d(lib, header);
  for (int pick : {1, -1}) {
    ASSERT_TRUE(d.Start()) << header << " has no device line in the sample library";
    d.SwitchEverythingOn();
    ChooseEverywhere(d, pick);
    const std::vector<std::string> lines = SplitLines(d.Save());
    size_t fields = 0;
    for (const std::string& line : lines) fields = std::max(fields, Words(line).size());
    for (size_t field = 1; field < fields; ++field) {
      for (const char* value : kHostile) {
        const std::string all = OpenHolds(lib, d, WithField(lines, field, value, -1));
        if (all.empty()) continue;
        // Name the line: the first one that fails alone.
        bool named = false;
        for (size_t i = 0; i < lines.size() && !named; ++i) {
          const std::string text = WithField(lines, field, value, static_cast<int>(i));
          if (text == WithField(lines, field, value, -2)) continue;
          if (std::string fault = OpenHolds(lib, d, text); !fault.empty()) {
            ADD_FAILURE() << header << ", word " << field << " of \"" << lines[i] << "\" = " << value << ": "
                          << fault;
            named = true;
          }
        }
        if (!named) ADD_FAILURE() << header << ", word " << field << " of every record = " << value << ": " << all;
      }
    }
  }
  SetActiveGrid(nullptr);
}

INSTANTIATE_FACTORY_ROWS(HostileRecordNumbers);

}  // namespace
