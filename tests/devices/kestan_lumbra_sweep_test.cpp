// Random edits through the grid of every Kestan and Lumbra device: after each edit a second
// refresh changes nothing, and now and then saving and reopening changes neither the settings
// nor a generated line.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "app/DeviceFactory.h"
#include "platform/Text.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Walks depth first and appends to out without clearing it, so one vector can collect several
// properties. Hidden and read-only items are included, and a group without children adds nothing.
// The pointers still belong to the grid.
void Leaves(CGridProperty* item, std::vector<CGridProperty*>& out) {
  if (!item->IsGroup()) {
    out.push_back(item);
    return;
  }
  for (int i = 0; i < item->GetSubItemsCount(); ++i) Leaves(item->GetSubItem(i), out);
}

TEST(KestanLumbraSweep, RandomEditsKeepRefreshAndReopenIdempotent) {
  struct Part {
    const char* header;
    const char* folder;
    const char* device;
  };
  const Part parts[] = {{"Kestan02.h", "dev_Kestan02", "Kestan02"}, {"Kestan01.h", "dev_Kestan02", "Kestan01"},
                        {"Kestan03.h", "dev_Kestan03", "Kestan03"}, {"Lumbra01.h", "dev_Lumbra01", "Lumbra01"},
                        {"Lumbra02.h", "dev_Lumbra02", "Lumbra02"}, {"Lumbra03.h", "dev_Lumbra03", "Lumbra03"},
                        {"Lumbra04.h", "dev_Lumbra04", "Lumbra04"},
                        {"Lumbra05.h", "dev_Lumbra05", "Lumbra05"}};
  // Typed into any item without a list of options, whatever kind of value it expects: "FF" is a
  // number only to hexadecimal items, "12345" is too long for 16 bits there, and "nan" or an empty
  // text should be handled by each of them.
  const char* const texts[] = {"0", "1", "-5", "abc", "1e9", "0.001", "FF", "12345", "nan", "", "3.3", "100", "7.77"};
  for (const Part& p : parts) {
    SCOPED_TRACE(p.header);
    // A fixed seed, set again for each part, makes a failing step repeatable and independent of
    // the parts before it. The generator's sequence is laid down by the C++ standard, and plain
    // remainders keep the choices the same with every library.
    std::mt19937 rng(7);
    DeviceFixture f(CreateDevice(p.header), p.device, "SOP", SampleLibraryPins(p.folder, p.device));
    f.Load();
    for (int step = 0; step < 300; ++step) {
      // Gathered anew at each step, so that no item pointer is kept across an edit or a reload
      // that may rebuild the grid.
      std::vector<CGridProperty*> items;
      for (int i = 0; i < f.grid().GetPropertyCount(); ++i) Leaves(f.grid().GetProperty(i), items);
      ASSERT_FALSE(items.empty());
      CGridProperty* item = items[rng() % items.size()];
      std::string value;
      if (item->GetOptionCount() > 0) value = item->GetOptions()[rng() % item->GetOptions().size()];
      else value = texts[rng() % (sizeof texts / sizeof texts[0])];
      // Built before the edit, so the failure message does not need the item afterwards.
      const std::string what = item->GetName() + " = " + value;
      f.Edit(item, value);
      const std::string first = f.AllText();
      f.Refresh();
      ASSERT_EQ(f.AllText(), first) << "step " << step << ": " << what;
      // Reopens at steps 24, 49 and so on up to 299, twelve times for each part. The result is
      // compared with the text from before the reload, so anything the records fail to carry shows
      // up here.
      if (step % 25 == 24) {
        const std::string saved = f.SavedText();
        f.Load();
        ASSERT_EQ(f.SavedText(), saved) << "step " << step << ": " << what;
        ASSERT_EQ(f.AllText(), first) << "step " << step << ": " << what;
      }
    }
  }
}

// Working data files with damaged values: whatever a record line holds, the first load is made
// safe, and saving and reopening it changes nothing more.
TEST(KestanLumbraSweep, DamagedRecordsSettleOnTheFirstLoad) {
  struct Part {
    const char* header;
    const char* folder;
    const char* device;
    std::vector<std::string> tags;
  };
  const std::vector<std::string> common = {"CLK", "ADC", "BIT", "EXTINT0", "EXTINT3", "EXTINT11", "TMR0", "TMR1",
                                           "WDT", "LIF", "sp_SFR0", "_PWM_"};
  // Kestan03 reads the common records as well as its own two, so the list is copied and extended.
  std::vector<std::string> kestan3 = common;
  for (const char* t : {"UART", "Siren"}) kestan3.push_back(t);
  const std::vector<std::string> lumbra = {"CLK",  "BIT",  "Bod", "EXTINT0", "EXTINT5", "I2C", "IRC", "KEY", "REM",
                                           "TMR0", "TMR1", "TMR2", "TMR3",   "UART",    "WDT", "WT",  "PCI", "sp_SFR0"};
  const std::vector<std::string> lcd = {"CLK",     "ADC",     "BIT",  "Bod",  "BUZ",  "EXTINT0", "EXTINT10",
                                        "EXTINT13", "LCD",    "TMR0", "TMR1", "TMR2", "TMR3",    "TINT",
                                        "UART",    "WDT",     "WT",   "sp_SFR0", "_PWM_"};
  const std::vector<std::string> lcd04 = {"CLK",  "ADC",  "BIT",  "Bod",  "EXTINT3", "EXTINT12", "LCD",     "TMR0",
                                          "TMR1", "TMR2", "TMR3", "TINT", "WDT",     "WT",       "sp_SFR0", "_PWM_"};
  const Part parts[] = {{"Kestan02.h", "dev_Kestan02", "Kestan02", common},
                        {"Kestan03.h", "dev_Kestan03", "Kestan03", kestan3},
                        {"Lumbra01.h", "dev_Lumbra01", "Lumbra01", lumbra},
                        {"Lumbra02.h", "dev_Lumbra02", "Lumbra02", lumbra},
                        {"Lumbra03.h", "dev_Lumbra03", "Lumbra03", lcd},
                        {"Lumbra05.h", "dev_Lumbra05", "Lumbra05", lcd},
                        {"Lumbra04.h", "dev_Lumbra04", "Lumbra04", lcd04}};
  // Chosen around the edges of the usual sizes: 255 and 256 for a byte, 65535 and 99999 for 16
  // bits, 2147483647 for a 32-bit int and 1e12 beyond it. Fractions also land in whole-number
  // fields, and "x" is no number at all.
  const char* const values[] = {"0", "1", "2", "3", "7", "-1", "255", "256", "65535", "99999", "0.5", "-3.5", "1e12",
                                "33.3", "x", "2147483647"};
  for (const Part& p : parts) {
    SCOPED_TRACE(p.header);
    // Seeded outside the round loop, so the forty files of one part differ from each other yet are
    // the same on each run.
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
      // A new device for each round, because settings whose record is absent keep their old values
      // and would carry over from the round before.
      DeviceFixture f(CreateDevice(p.header), p.device, "SOP", SampleLibraryPins(p.folder, p.device));
      std::string text;
      for (const std::string& tag : p.tags) {
        text += tag;  // indexed tags carry their index, as "EXTINT3"
        // Between 0 and 19 values: 0 leaves a bare tag, short lines leave fields without a value,
        // and 19 is more than the 16 of a Kestan03 LIF record or the 18 of a Siren record.
        const int count = static_cast<int>(rng() % 20);
        for (int i = 0; i < count; ++i) text += std::string(" ") + values[rng() % (sizeof values / sizeof values[0])];
        text += "\n";
      }
      std::ofstream(f.workFile()) << text;
      f.Load();
      // The first load may replace damaged values, so its result is not compared with the input.
      // It becomes the reference that the second load must reproduce exactly.
      const std::string code = f.AllText();
      const std::string saved = f.SavedText();
      f.Load();
      // The message prints the whole input file, so a failing round can be replayed from it.
      ASSERT_EQ(f.SavedText(), saved) << text;
      ASSERT_EQ(f.AllText(), code) << text;
    }
  }
}

}  // namespace
