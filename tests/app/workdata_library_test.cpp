// The working data file of every part in the sample library: what a device writes it reads back
// whole, and a file cut anywhere reports every record it lost, as could not be read or missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/DeviceFactory.h"
#include "app/Project.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/WorkData.h"
#include "platform/Text.h"
#include "tests/support/LibraryFixture.h"

namespace {

// The text with every line end a carriage return and a line feed, as some editors save it.
std::string WithCrlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

class EveryPartsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    lib.CopySampleLibrary();
    lib.Scan();
    ASSERT_GT(DeviceCount(), 70);
    workDataFilePath = lib.Path("w.QGW");
  }
  // The part's file as it saves it; empty for a part that keeps no settings.
  std::string Saved(CDev_Parent& d) {
    std::filesystem::remove(workDataFilePath);
    d.SaveProject();
    EXPECT_EQ(d.lastSaveFailure, "");
    const std::string text = lib.Read("w.QGW");
    return text == "<missing>" ? std::string() : text;
  }
  // A device as the library made it, loaded from `text`.
  std::unique_ptr<CDev_Parent> LoadedFrom(const CDev_Parent& like, const std::string& text) {
    lib.Write("w.QGW", text);
    std::unique_ptr<CDev_Parent> d = FreshDeviceLike(like);
    d->LoadProject();
    EXPECT_EQ(d->lastLoad.state, LoadOutcome::kRead);
    return d;
  }

  // Calls f(part, its saved file) for every part that keeps settings, made the current device.
  // With `commented`, a few of its pins hold a comment: the first, one in the middle, the last.
  template <class F>
  void ForEachPartsFile(F&& f, bool commented = false) {
    for (int i = 0; i < DeviceCount(); ++i) {
      CDev_Parent& d = *deviceTable[static_cast<size_t>(i)];
      SCOPED_TRACE(d.deviceName + " " + d.packageName);
      currentDevice = i;
      if (commented) {
        for (int pin : {1, (d.pinCount + 1) / 2, d.pinCount}) EXPECT_TRUE(d.SetPinComment(pin, Fmt("led %d", pin)));
      }
      const std::string saved = Saved(d);
      if (!saved.empty()) f(d, saved);
    }
  }

  // What the project flow makes of the last load of w.QGW: the messages it shows, and whether it
  // kept the file beside it as it is, before any save can replace it.
  std::vector<std::string> Reported(const CDev_Parent& loaded, bool* kept) {
    std::filesystem::remove(lib.Path("w.QGW.bak"));
    lib.host().messages.clear();
    ReportProjectLoad(loaded);
    *kept = lib.Exists("w.QGW.bak") && lib.Read("w.QGW.bak") == lib.Read("w.QGW");
    return lib.Messages();
  }

  // `text`, the part's file `saved` as an editor may leave it, reads whole: nothing is lost, told
  // or kept, and the next save is the file the part wrote.
  void ExpectReadWhole(const CDev_Parent& d, const std::string& text, const std::string& saved) {
    std::unique_ptr<CDev_Parent> loaded = LoadedFrom(d, text);
    EXPECT_EQ(loaded->lastLoad.unread, 0) << text;
    EXPECT_EQ(loaded->lastLoad.missing, 0) << text;
    bool kept = false;
    EXPECT_TRUE(Reported(*loaded, &kept).empty()) << text;
    EXPECT_FALSE(lib.Exists("w.QGW.bak"));
    EXPECT_EQ(Saved(*loaded), Saved(*LoadedFrom(d, saved)));
  }

  // Spoils the first number of every record that holds one, in turn (one record a file), for
  // every part's file, with spoil(line, where the number starts, where it ends, how many so far);
  // each spoiled record must count as unread, and nothing else. Returns how many were spoiled.
  template <class F>
  int SpoilEachFirstNumber(F&& spoil) {
    int spoiled = 0;
    ForEachPartsFile([&](CDev_Parent& d, const std::string& saved) {
      size_t start = 0;
      for (size_t end = saved.find('\n'); end != std::string::npos; start = end + 1, end = saved.find('\n', start)) {
        const std::string line = saved.substr(start, end - start);
        // Texts hold no numbers to spoil.
        if (line.rfind("KEIL_", 0) == 0 || line.rfind("PCOM", 0) == 0) continue;
        const size_t value = line.find(' ');
        if (value == std::string::npos) continue;
        const size_t valueEnd = std::min(line.find(' ', value + 1), line.size());
        const std::string bad = spoil(line, value + 1, valueEnd, spoiled);
        std::unique_ptr<CDev_Parent> loaded = LoadedFrom(d, saved.substr(0, start) + bad + saved.substr(end));
        EXPECT_EQ(loaded->lastLoad.unread, 1) << bad;
        EXPECT_EQ(loaded->lastLoad.missing, 0) << bad;
        ++spoiled;
      }
    });
    return spoiled;
  }

  LibraryFixture lib;
};

// A device that has read its own file saves it again unchanged, with a Keil folder as long as the
// system allows and a file name as long as a name may be.
TEST_F(EveryPartsFile, KeilFolderAndNameOfTheSystemsLengthReadBackWhole) {
  std::string folder = "/";
  while (folder.size() < PATH_MAX)
    folder += std::string(std::min<size_t>(100, PATH_MAX - folder.size() - 1), 'f') + "/";
  const std::string name(NAME_MAX, 'n');
  for (int i = 0; i < DeviceCount(); ++i) {
    CDev_Parent& d = *deviceTable[static_cast<size_t>(i)];
    SCOPED_TRACE(d.deviceName + " " + d.packageName);
    currentDevice = i;
    d.SetKeilProjectPath(folder);
    d.SetKeilProjectFile(name);
    std::string saved = Saved(d);
    if (saved.empty()) continue;
    // Some defaults are made safe when read (a zero period becomes one): from then on the file
    // stays as it is.
    saved = Saved(*LoadedFrom(d, saved));
    std::unique_ptr<CDev_Parent> again = LoadedFrom(d, saved);
    EXPECT_EQ(again->GetKeilProjectPath(), folder);
    EXPECT_EQ(again->GetKeilProjectFile(), name);
    EXPECT_EQ(again->lastLoad.unread, 0);
    EXPECT_EQ(again->lastLoad.missing, 0);
    EXPECT_EQ(Saved(*again), saved);
  }
}

// A file cut at a line end lacks the records after it; one cut inside a line has also a record
// that could not be read, the one the cut went through. Together they are every line lost.
TEST_F(EveryPartsFile, ACutFileCountsEveryRecordItLost) {
  int cuts = 0;
  ForEachPartsFile([&](CDev_Parent& d, const std::string& saved) {
    std::unique_ptr<CDev_Parent> whole = LoadedFrom(d, saved);
    EXPECT_EQ(whole->lastLoad.unread, 0);
    EXPECT_EQ(whole->lastLoad.missing, 0);
    const int lines = static_cast<int>(std::count(saved.begin(), saved.end(), '\n'));
    std::vector<size_t> ends;
    for (size_t end = saved.find('\n'); end != std::string::npos; end = saved.find('\n', end + 1)) ends.push_back(end);
    // At a third of the line ends, and a few characters into the line after another third; the
    // last lines both ways.
    for (size_t k = 0; k + 1 < ends.size(); ++k) {
      const bool last = k + 3 >= ends.size();
      for (size_t length : {ends[k] + 1, std::min(ends[k] + 2 + k % 5, ends[k + 1])}) {
        const bool inLine = length != ends[k] + 1;
        if (!last && k % 3 != (inLine ? 1u : 0u)) continue;
        const std::string cut = saved.substr(0, length);
        const int kept = static_cast<int>(std::count(cut.begin(), cut.end(), '\n'));
        ASSERT_EQ(cut.back() != '\n', inLine);
        // A line that reached its end lacks only its line end: its record is whole.
        const bool whole = length == ends[k + 1];
        std::unique_ptr<CDev_Parent> loaded = LoadedFrom(d, cut);
        EXPECT_EQ(loaded->lastLoad.unread, inLine && !whole ? 1 : 0) << length << " bytes of\n" << saved;
        EXPECT_EQ(loaded->lastLoad.unread + loaded->lastLoad.missing, lines - kept - (whole ? 1 : 0))
            << length << " bytes of\n"
            << saved;
        ++cuts;
      }
    }
    for (size_t length : {size_t{1}, size_t{7}}) {
      std::unique_ptr<CDev_Parent> loaded = LoadedFrom(d, saved.substr(0, length));
      EXPECT_EQ(loaded->lastLoad.unread, 1);
      EXPECT_EQ(loaded->lastLoad.missing, lines - 1);
    }
  });
  EXPECT_GT(cuts, 2000);
  EXPECT_TRUE(lib.Messages().empty());
}

// Editors that strip the last line end (or keep a carriage return before it) leave the file whole:
// nothing is told, nothing is kept, and the next save is the file the part wrote. A line cut one
// character short of its end has still lost its record.
TEST_F(EveryPartsFile, AFileWithoutItsLastLineEndReadsWhole) {
  int parts = 0;
  ForEachPartsFile([&](CDev_Parent& d, const std::string& saved) {
    ++parts;
    const std::string crlf = WithCrlf(saved);
    const std::string withoutEnd = saved.substr(0, saved.size() - 1);
    for (const std::string& text : {withoutEnd, crlf.substr(0, crlf.size() - 1), crlf.substr(0, crlf.size() - 2)})
      ExpectReadWhole(d, text, saved);
    // One character short: the last record is cut, and counted once.
    const std::string lastLine = withoutEnd.substr(withoutEnd.rfind('\n') + 1);
    if (lastLine.find(' ') == std::string::npos) return;
    std::unique_ptr<CDev_Parent> cut = LoadedFrom(d, withoutEnd.substr(0, withoutEnd.size() - 1));
    EXPECT_EQ(cut->lastLoad.unread, 1) << lastLine;
    EXPECT_EQ(cut->lastLoad.unread + cut->lastLoad.missing, 1) << lastLine;
  });
  EXPECT_GT(parts, 70);
}

// A record whose numbers are not numbers could not be read: in every record of every part that
// holds a number, its first one spoiled (in turn, one record a file) is counted once, and nothing
// else is.
TEST_F(EveryPartsFile, ARecordWhoseNumbersAreNotNumbersCouldNotBeRead) {
  const int spoiled = SpoilEachFirstNumber([](const std::string& line, size_t value, size_t valueEnd, int k) {
    return line.substr(0, value) + (k % 2 ? "zz" : "q1") + line.substr(valueEnd);
  });
  EXPECT_GT(spoiled, 1000);
}

// A lost line end joins a record to the one before it: the joined record is lost and counted,
// once, at every line end of every part's file, a few of whose pins hold comments (the line end
// gone, or a blank or a tab in its place). A pin's comment so joined to its port line is counted
// too, though the part read into holds no comment that would write it again, and the file is
// kept before the next save drops the comment.
TEST_F(EveryPartsFile, ARecordJoinedToTheLineBeforeIsCounted) {
  int joined = 0, comments = 0;
  ForEachPartsFile(
      [&](CDev_Parent& d, const std::string& saved) {
        std::vector<size_t> ends;
        for (size_t end = saved.find('\n'); end != std::string::npos; end = saved.find('\n', end + 1))
          ends.push_back(end);
        for (size_t k = 0; k + 1 < ends.size(); ++k) {
          const bool comment = saved.compare(ends[k] + 1, 4, "PCOM") == 0;
          // Each line end one way, in turn; the line ends before a comment and the last lines every way.
          const bool everyWay = comment || k + 3 >= ends.size();
          const char* const ways[] = {"", " ", "\t"};
          for (size_t w = 0; w < std::size(ways); ++w) {
            if (!everyWay && k % std::size(ways) != w) continue;
            const std::string text = saved.substr(0, ends[k]) + ways[w] + saved.substr(ends[k] + 1);
            std::unique_ptr<CDev_Parent> loaded = LoadedFrom(d, text);
            EXPECT_EQ(loaded->lastLoad.unread + loaded->lastLoad.missing, 1)
                << loaded->lastLoad.unread << " unread, joined:\n"
                << text.substr(ends[k] - std::min<size_t>(ends[k], 40), 80);
            ++joined;
            if (!comment) continue;
            bool kept = false;
            EXPECT_EQ(Reported(*loaded, &kept).size(), 1u);
            EXPECT_TRUE(kept);
            ++comments;
          }
        }
      },
      true);
  EXPECT_GT(joined, 1000);
  EXPECT_GT(comments, 500);
}

// Editors may put a UTF-8 byte-order mark before the first line: every part's file, with a few
// pins' comments, reads whole all the same, with any line ends.
TEST_F(EveryPartsFile, AByteOrderMarkBeforeTheFirstLineIsReadPast) {
  const std::string bom = "\xEF\xBB\xBF";
  int parts = 0;
  ForEachPartsFile(
      [&](CDev_Parent& d, const std::string& saved) {
        ++parts;
        for (const std::string& text : {bom + saved, bom + WithCrlf(saved), bom + saved.substr(0, saved.size() - 1)})
          ExpectReadWhole(d, text, saved);
      },
      true);
  EXPECT_GT(parts, 70);
}

// A number directly followed by other characters reads only in part: in every record of every
// part that holds a number, its first one so spoiled (in turn, one record a file) is counted
// once, and nothing else is.
TEST_F(EveryPartsFile, ANumberReadOnlyInPartCouldNotBeRead) {
  const int spoiled = SpoilEachFirstNumber([](const std::string& line, size_t, size_t valueEnd, int k) {
    return line.substr(0, valueEnd) + (k % 2 ? ",5" : "q") + line.substr(valueEnd);
  });
  EXPECT_GT(spoiled, 1000);
}

// What the message says was used of a record is what its reader used, each value by its place and
// as the line writes it: in every record of every part that holds numbers, one of its values (in
// turn the first, the second or the third; one record a file) spoiled by a letter after its number
// leaves every value before it used as written, and that one used as read before the letter or not
// at all. A reader that goes on past it (a row of hex bytes) tells the values after it too.
TEST_F(EveryPartsFile, ARecordNamedSaysWhichOfItsValuesWereUsed) {
  int spoiled = 0, named = 0;
  ForEachPartsFile([&](CDev_Parent& d, const std::string& saved) {
    size_t start = 0;
    for (size_t end = saved.find('\n'); end != std::string::npos; start = end + 1, end = saved.find('\n', start)) {
      const std::string line = saved.substr(start, end - start);
      if (line.rfind("KEIL_", 0) == 0 || line.rfind("PCOM", 0) == 0) continue;
      // The record's values, as the line writes them (one blank apart).
      std::vector<std::string> values;
      for (size_t at = line.find(' '); at != std::string::npos; at = line.find(' ', at + 1))
        if (at + 1 < line.size() && line[at + 1] != ' ')
          values.push_back(line.substr(at + 1, line.find(' ', at + 1) - at - 1));
      if (values.empty()) continue;
      const size_t k = std::min<size_t>(spoiled++ % 3, values.size() - 1);
      std::string bad = line;
      size_t at = 0;
      for (size_t v = 0; v <= k; ++v) at = bad.find(' ' + values[v], at) + 1;
      bad.insert(at + values[k].size(), "q");
      std::unique_ptr<CDev_Parent> loaded = LoadedFrom(d, saved.substr(0, start) + bad + saved.substr(end));
      ASSERT_EQ(loaded->lastLoad.unreadLines.size(), 1u) << bad;
      ++named;
      const std::vector<LoadOutcome::UsedValue>& used = loaded->lastLoad.unreadLines[0].used;
      ASSERT_GE(used.size(), k) << bad;
      for (size_t u = 0; u < used.size(); ++u) {
        const LoadOutcome::UsedValue& v = used[u];
        ASSERT_TRUE(v.position >= 1 && static_cast<size_t>(v.position) <= values.size()) << bad;
        const std::string& written = values[static_cast<size_t>(v.position) - 1];
        if (u < k) {
          EXPECT_EQ(v.position, static_cast<int>(u) + 1) << bad;
        }
        if (static_cast<size_t>(v.position) == k + 1) {
          EXPECT_EQ(v.taken, written) << bad;
          EXPECT_EQ(v.word, written + "q") << bad;
        } else {
          EXPECT_EQ(v.taken, written) << bad;
          EXPECT_EQ(v.word, written) << bad;
        }
      }
    }
  });
  EXPECT_GT(named, 1000);
}

// The message at project open says of each record it names whether anything of it was used, and
// what: a port record whose first value is a word, nothing (the pin its name gives is no value); a
// buzzer record whose frequency has text after its number, its use and that number, which the part
// then holds.
TEST_F(EveryPartsFile, TheMessageSaysWhatOfANamedRecordWasUsed) {
  for (int i = 0; i < DeviceCount(); ++i) {
    CDev_Parent& d = *deviceTable[static_cast<size_t>(i)];
    if (d.deviceName != "Tavel02") continue;
    currentDevice = i;
    std::string text = Saved(d);
    const auto replaceLine = [&](const std::string& tag, const std::string& line) {
      const size_t at = text.find("\n" + tag + " ");
      ASSERT_NE(at, std::string::npos) << tag;
      text.replace(at + 1, text.find('\n', at + 1) - at - 1, line);
    };
    replaceLine("PORT003", "PORT003 x");
    replaceLine("BUZ", "BUZ 1 9x76.5");
    const auto lineOf = [&](const std::string& start) {
      return 1 + std::count(text.begin(), text.begin() + static_cast<long>(text.find("\n" + start) + 1), '\n');
    };
    std::unique_ptr<CDev_Parent> loaded = LoadedFrom(d, text);
    bool kept = false;
    const std::vector<std::string> told = Reported(*loaded, &kept);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].substr(0, told[0].find('\n')),
              Fmt("The working data file is damaged: 2 records could not be read (PORT003 on line %ld: nothing of it "
                  "was used, BUZ on line %ld: what could be read of it was used (value 1 as 1, value 2 as 9 of "
                  "\"9x76.5\")).",
                  static_cast<long>(lineOf("PORT003")), static_cast<long>(lineOf("BUZ "))));
    EXPECT_NE(Saved(*loaded).find("\nBUZ 1 9.000000\n"), std::string::npos);
    return;
  }
  FAIL() << "no Tavel02 in the sample library";
}

// The engineer learns both numbers, what was there but could not be read and what is not there,
// and which records could not be read: by the line's first word and its number, a few of them, the
// rest counted, each with what of it was used or that nothing was; a name or value is shown as the
// eye can read it, and a long one cut.
TEST(DamagedWorkingData, TheMessageGivesBothCountsAndNamesTheRecords) {
  using Lines = std::vector<LoadOutcome::UnreadLine>;
  struct Case {
    int unread, missing;
    Lines named;
    const char* first;  // the message's first line; nullptr: no message
  } cases[] = {
      {0, 0, {}, nullptr},
      {1, 0, {}, "The working data file is damaged: 1 record could not be read."},
      {3, 0, {}, "The working data file is damaged: 3 records could not be read."},
      {0, 1, {}, "The working data file is damaged: 1 record is missing."},
      {0, 60, {}, "The working data file is damaged: 60 records are missing."},
      {1, 1, {}, "The working data file is damaged: 1 record could not be read and 1 is missing."},
      {1, 60, {}, "The working data file is damaged: 1 record could not be read and 60 are missing."},
      {1, 0, {{"CLK", 4}},
       "The working data file is damaged: 1 record could not be read (CLK on line 4: nothing of it was used)."},
      // Each named record says whether anything of it was used, and what: which value took which
      // number, the text a number was read from, how much of a text was kept.
      {2, 0, {{"_PWM_", 3, {{1, "0", "0"}, {2, "1", "1"}, {3, "0", "0"}}}, {"CLK", 4}},
       "The working data file is damaged: 2 records could not be read (_PWM_ on line 3: what could be read of it "
       "was used (values 1 to 3 as 0 1 0), CLK on line 4: nothing of it was used)."},
      {1, 0, {{"BUZ", 7, {{1, "1", "1"}, {2, "9", "9x76.5"}}}},
       "The working data file is damaged: 1 record could not be read (BUZ on line 7: what could be read of it was "
       "used (value 1 as 1, value 2 as 9 of \"9x76.5\"))."},
      {1, 0, {{"PORT001", 2, {{1, "0", "0.5.5"}}}},
       "The working data file is damaged: 1 record could not be read (PORT001 on line 2: what could be read of it "
       "was used (value 1 as 0 of \"0.5.5\"))."},
      {1, 0, {{"PCOM001", 9, {{1, std::string(127, 'c'), std::string(200, 'c')}}}},
       "The working data file is damaged: 1 record could not be read (PCOM001 on line 9: what could be read of it "
       "was used (value 1 as the first 127 of its 200 bytes))."},
      {1, 0, {{"X", 1, {{2, "7", "7"}, {4, "8", "8"}}}},
       "The working data file is damaged: 1 record could not be read (X on line 1: what could be read of it was used "
       "(value 2 as 7, value 4 as 8))."},
      {2, 3, {{"PORT002", 6}, {"PCOM002", 9}},
       "The working data file is damaged: 2 records could not be read (PORT002 on line 6: nothing of it was used, "
       "PCOM002 on line 9: nothing of it was used) and 3 are missing."},
      {7, 0, {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}},
       "The working data file is damaged: 7 records could not be read (a on line 1: nothing of it was used, b on "
       "line 2: nothing of it was used, c on line 3: nothing of it was used, d on line 4: nothing of it was used, e "
       "on line 5: nothing of it was used and 2 more)."},
      {2, 0, {{"\x01\x02", 2}, {std::string(40, 'x'), 3}},
       "The working data file is damaged: 2 records could not be read (\\x{01}\\x{02} on line 2: nothing of it was "
       "used, xxxxxxxxxxxxxxxxxxxxxxxx... on line 3: nothing of it was used)."},
  };
  for (const Case& c : cases) {
    LibraryFixture lib;
    workDataFilePath = lib.Write("w.QGW", "CLK 0 0 1.0\n");
    CDev_Parent d;
    d.lastLoad.state = LoadOutcome::kRead;
    d.lastLoad.unread = c.unread;
    d.lastLoad.missing = c.missing;
    d.lastLoad.unreadLines = c.named;
    ReportProjectLoad(d);
    const std::vector<std::string> shown = lib.Messages();
    if (!c.first) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << c.first;
    EXPECT_EQ(shown[0].substr(0, shown[0].find('\n')), c.first);
  }
}

}  // namespace
