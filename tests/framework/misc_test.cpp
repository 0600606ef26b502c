#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/Colour.h"
#include "framework/DeviceKit.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "platform/Host.h"
#include "platform/Text.h"
#include "tests/support/DeviceFixture.h"

namespace fs = std::filesystem;

namespace {

TEST(Warnings, ListKeepsNewest201WithoutDuplicates) {
  ResetGlobals();
  ScopedScriptedHost h;
  AddWarning("same", true);
  AddWarning("same", true);
  EXPECT_EQ(h.host.beeps, 2);
  EXPECT_EQ(warningList.size(), 1u);
  for (int i = 0; i < 250; ++i) AddWarning(Fmt("w%d", i), false);
  ASSERT_EQ(warningList.size(), 201u);
  EXPECT_EQ(warningList.front(), "w49");
  EXPECT_EQ(warningList.back(), "w249");
  ResetGlobals();
}

class WarnDevice : public CDev_Parent {
 public:
  bool GenerateCode() override {
    RequirePinFunction("INT0", "EXT INT0");
    return true;
  }
};

TEST(Warnings, RefreshShowsCountsAndEmptiesTheList) {
  DeviceFixture f(std::make_unique<WarnDevice>(), "Dev", "DIP", {"P00/INT0", "P01"});
  f.dev().LoadDeviceIntoGrid(&f.grid());
  // Warnings raised while loading wait for the next refresh.
  EXPECT_EQ(warningList.size(), 1u);
  f.Refresh();
  EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"EXT INT0 : Select pin function as INT0"}));
  EXPECT_EQ(warningCount, 1);
  EXPECT_TRUE(warningList.empty());
  for (bool b : SourceChanged) EXPECT_TRUE(b);
}

TEST(DeviceTable, FindDeviceAndCurrentDevice) {
  ResetGlobals();
  ScopedScriptedHost h;
  for (int i = 0; i < 3; ++i) {
    auto d = std::make_unique<CDev_Parent>();
    d->SetDeviceInfo(i == 2 ? "Other" : "Tavel01", "LQFP", 32);
    AppendDevice(std::move(d));
  }
  EXPECT_EQ(FindDevice("TAVEL01", "lqfp", 32), 0);
  EXPECT_EQ(FindDevice("Tavel01", "LQFP", 28), -1);
  EXPECT_EQ(FindDevice("other", "LQFP", 32), 2);
  currentDevice = -1;
  EXPECT_EQ(CurrentDevice(), nullptr);
  currentDevice = 3;
  EXPECT_EQ(CurrentDevice(), nullptr);
  currentDevice = 1;
  EXPECT_EQ(CurrentDevice(), deviceTable[1].get());
  ResetGlobals();
}

TEST(Paths, WorkFolderIsMadeOnceAndFallsBack) {
  TempDir docs;
  setenv("XDG_DOCUMENTS_DIR", docs.path().c_str(), 1);
  ResetWorkFolder();
  std::string w = GetWorkFolder();
  EXPECT_EQ(w, (docs.path() / "Yvor" / "Pralune").string());
  EXPECT_TRUE(fs::is_directory(w));
  fs::remove_all(docs.path() / "Yvor");
  EXPECT_EQ(GetWorkFolder(), w);  // not made again
  EXPECT_EQ(MakeProjectPath("demo", ".QGX"), (fs::path(w) / "Project" / "demo.QGX").string());
  EXPECT_EQ(MakeProjectPath("demo", nullptr), (fs::path(w) / "Project" / "demo").string());
  for (const char* bad : {"", "..", ".", "a/b", "a\\b"}) EXPECT_EQ(MakeProjectPath(bad, ".QGX"), "") << bad;

  // A documents folder that is a file cannot hold the work folder: the start folder serves.
  std::string file = docs.File("plain");
  { std::ofstream(file) << "x"; }
  setenv("XDG_DOCUMENTS_DIR", file.c_str(), 1);
  ResetWorkFolder();
  EXPECT_EQ(GetWorkFolder(), GetStartFolder());
  unsetenv("XDG_DOCUMENTS_DIR");
  ResetWorkFolder();
}

TEST(Paths, DateTimeAndLocaleIndependentNumbers) {
  EXPECT_EQ(FormatDateTime(1362492429), "Tue, Mar 05, 2013 (14:07:09)");
  const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
  const char* found = nullptr;
  for (const char* l : locales)
    if (std::setlocale(LC_ALL, l)) {
      found = l;
      break;
    }
  if (!found) GTEST_SKIP() << "no comma-decimal locale installed";
  EXPECT_EQ(Fmt("%lf", 8000000.0), "8000000.000000");
  double v = 0;
  EXPECT_EQ(ScanRecord("4000000.5", "%lf", {v}), 1);
  EXPECT_EQ(v, 4000000.5);
  std::setlocale(LC_ALL, "C");
}

struct ColourCase {
  const char* line;
  bool assembler;
  std::vector<std::pair<std::string, uint32_t>> expect;  // substring -> colour of each of its characters
};

TEST(Colour, Cases) {
  const ColourCase cases[] = {
      {"#ifdef X", false, {{"#ifdef", kColourKeyword}, {"X", kColourPlain}}},
      {"unsigned char code tbl[] = {0x12, 34};", false,
       {{"unsigned", kColourKeyword}, {"char", kColourKeyword}, {"code", kColourExtension}, {"0x12", kColourNumber},
        {"34", kColourNumber}, {"tbl", kColourPlain}}},
      {"P0IO = 0x3F; // set", false, {{"0x3F", kColourNumber}, {"// set", kColourComment}, {"P0IO", kColourPlain}}},
      {"mov A,#12 ; load", true, {{"mov", kColourKeyword}, {"; load", kColourComment}, {"12", kColourPlain}}},
      {"MOV A,R0 ; mov", true, {{"MOV", kColourPlain}, {"; mov", kColourComment}}},
      {"_at_ 0x80", false, {{"_at_", kColourExtension}, {"0x80", kColourNumber}}},
      {"a = 1e5 + 0x + 0X3f + 10h + 12abc", false,
       {{"1e5", kColourPlain}, {"0x ", kColourPlain}, {"0X3f", kColourNumber}, {"10", kColourNumber},
        {"h", kColourPlain}, {"12abc", kColourPlain}}},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line(c.line);
    std::vector<uint32_t> t(line.size(), 7);
    if (c.assembler) {
      ColorizeAsmSource(line, t);
    } else {
      ColorizeCSource(line, t);
    }
    for (const auto& [sub, colour] : c.expect) {
      size_t at = line.find(sub);
      ASSERT_NE(at, std::string::npos) << sub;
      for (size_t i = at; i < at + sub.size(); ++i) {
        if (line[i] == ' ') continue;
        EXPECT_EQ(t[i], colour) << sub << " at " << i;
      }
    }
  }
  std::vector<uint32_t> t(4, 7);
  ColorizeCSource("", t);
  EXPECT_EQ(t, (std::vector<uint32_t>(4, 7)));
}

TEST(DeviceKit, NearestFitLaterCandidateWinsTies) {
  NearestFit fit;
  EXPECT_TRUE(fit.Offer(2.0));
  EXPECT_FALSE(fit.Offer(3.0));
  EXPECT_TRUE(fit.Offer(2.0));
  EXPECT_DOUBLE_EQ(SnapToWhole(1999.9999999997), 2000.0);
  EXPECT_DOUBLE_EQ(SnapToWhole(1999.5), 1999.5);
}

// A typed MHz value is held as the six-decimal Hz text of the working data file reads back,
// within the bounds the reader clamps to.
TEST(DeviceKit, TypedMHzIsHeldAsTheFileGivesItBack) {
  const double kFloatFloor = static_cast<double>(0.4f);
  struct Case {
    double mhz, minMHz, maxMHz, hz;
  };
  const Case kCases[] = {
      {0.477316074, kFloatFloor, 12.0, 477316.07400000002},  // times 10^6: 477316.07399999996
      {1.000001, 1.0, 12.0, 1000001.0},                       // times 10^6: 1000000.9999999999
      {7.372800003, 1.0, 12.0, 7372800.0029999996},           // times 10^6: 7372800.0030000005
      {11.0592, 1.0, 12.0, 11059200.0},
      {0.0, kFloatFloor, 12.0, kFloatFloor * 1000000},  // its text reads back just below the bound
      {1e9, 1.0, 12.0, 12000000.0},
      {-5.0, 1.0, 12.0, 1000000.0},
  };
  for (const Case& c : kCases) {
    const double held = TypedMHzAsSaved(c.mhz, c.minMHz, c.maxMHz);
    EXPECT_EQ(Fmt("%.17g", held), Fmt("%.17g", c.hz)) << c.mhz;
    EXPECT_EQ(Fmt("%.17g", ClampReal(std::strtod(Fmt("%lf", held).c_str(), nullptr), c.minMHz * 1000000, c.maxMHz * 1000000)),
              Fmt("%.17g", held))
        << c.mhz << " does not come back from its saved text";
  }
}

}  // namespace

namespace {

TEST(DeviceKit, PortMasksFollowTheLastPinCarryingEachBitName) {
  DeviceFixture f(std::make_unique<CDev_Parent>(), "Dev", "DIP",
                  {"P00/AN0", "p01", "X/P02", "P02", "a/b/c/d/e/f/g/h/i/j/P03", "P1A", "P10", "VDD"});
  CDev_Parent& d = f.dev();
  d.GetPin(1)->direction = 0;  // P00 input
  d.GetPin(2)->pullUp = 1;     // lower-case name still names P01
  d.GetPin(3)->openDrain = 1;  // P02 named second on pin 3, but pin 4 is the last pin carrying it
  d.GetPin(4)->debounce = 1;
  d.GetPin(4)->direction = 0;
  d.GetPin(5)->direction = 0;  // P03 as an eleventh name does not count
  PortMasks m = PortMasksOf(d, 0);
  EXPECT_EQ(m.direction, 0xF8);  // "p01" is no port pin, so it was never made an output
  EXPECT_EQ(m.pullUp, 0x02);
  EXPECT_EQ(m.openDrain, 0x00);
  EXPECT_EQ(m.debounce, 0x04);
  PortMasks p1 = PortMasksOf(d, 1);
  EXPECT_EQ(p1.direction, 0xFF);  // "P1A" is no bit name; P10 is an output
  for (int port : {0, 1})
    for (int b = 0; b < 8; ++b) {
      // The same pins as the name search finds.
      const pinStruct* p = d.GetPin(d.FindPinByName(Fmt("P%X%X", port, b)));
      bool input = p && p->direction == 0;
      EXPECT_EQ(((port ? p1 : m).direction >> b) & 1, input ? 0 : 1) << port << b;
    }
}

}  // namespace

TEST(DeviceKitHelpers, InterruptEnableOfAVectorByGroupsOfSix) {
  struct Row {
    int vector;
    const char* reg;
    int bit;
  };
  const Row rows[] = {{0, "IE", 0x01}, {5, "IE", 0x20}, {6, "IE1", 0x01}, {11, "IE1", 0x20},
                      {16, "IE2", 0x10}, {18, "IE3", 0x01}, {22, "IE3", 0x10}, {23, "IE3", 0x20}};
  for (const Row& r : rows) {
    IrqEnable e = IeOfVector(r.vector);
    EXPECT_STREQ(e.reg, r.reg) << r.vector;
    EXPECT_EQ(e.bit, r.bit) << r.vector;
    EXPECT_EQ(e.vector, r.vector);
  }
}

TEST(DeviceKitHelpers, ChannelDigitAndHexItems) {
  EXPECT_EQ(ChannelDigit("I2C1", 3, 2), 1);
  EXPECT_EQ(ChannelDigit("I2C2", 3, 2), -1);
  EXPECT_EQ(ChannelDigit("I2C", 3, 2), -1);
  EXPECT_EQ(ChannelDigit("Timerx", 5, 6), -1);
  auto item = CGridProperty::MakeItem("TDR", "1A2", "");
  int v = 7;
  EXPECT_TRUE(ReadHexItem(item.get(), v));
  EXPECT_EQ(v, 0x1A2);
  item->SetValue("zz");
  EXPECT_FALSE(ReadHexItem(item.get(), v));
  EXPECT_EQ(v, 0x1A2);
  EXPECT_FALSE(ReadHexItem(nullptr, v));
}

// Names are compared without letter case on every refresh; the fold must answer as the locale's
// tolower does for every pair of bytes, and compare lengths first.
TEST(Text, EqualsNoCaseAnswersAsTolowerForEveryBytePair) {
  for (int x = 0; x < 256; ++x)
    for (int y = 0; y < 256; ++y) {
      const std::string a(1, static_cast<char>(x)), b(1, static_cast<char>(y));
      ASSERT_EQ(EqualsNoCase(a, b), std::tolower(x) == std::tolower(y)) << x << " " << y;
    }
  EXPECT_TRUE(EqualsNoCase("Open drain", "OPEN DRAIN"));
  EXPECT_FALSE(EqualsNoCase("Open drain", "Open drai"));
  EXPECT_FALSE(EqualsNoCase("P0[", "p0{"));  // '[' and '{' are 32 apart but no letters
  EXPECT_TRUE(EqualsNoCase("", ""));
}

// Names the engineer types are compared in any letter case as Unicode: one character folds to one
// character, so "ß" stays apart from "SS"; the Turkish dotted and dotless "i" stay apart from "i";
// bytes that are not UTF-8 match only themselves.
TEST(Text, EqualsFoldedUtf8FoldsUnicodeLetterCase) {
  const std::string before = setlocale(LC_CTYPE, nullptr);
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"", "", true},
      {"NEU1", "neu1", true},
      {"P0[", "p0{", false},
      {"abc", "abcd", false},
      {"\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82\xe2\x82\xac" "1",
       "\xd0\x9f\xd0\xa0\xd0\x9e\xd0\x95\xd0\x9a\xd0\xa2\xe2\x82\xac" "1", true},  // Проект€1, ПРОЕКТ€1
      {"\xd0\xb5", "\xd1\x91", false},                                                  // е, ё
      {"\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91", "\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1", true},  // ΣΟΦΙΑ, σοφια
      {"\xce\xa3", "\xcf\x82", true},                                                   // Σ, final ς
      {"Pr\xc3\xbc" "fung", "PR\xc3\x9c" "FUNG", true},                                 // Prüfung, PRÜFUNG
      {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", true},                             // été, ÉTÉ
      {"\xc3\xa9", "e", false},                                                           // é, e
      {"Stra\xc3\x9f" "e", "STRASSE", false},                                             // straße: one letter, not two
      {"\xc3\x9f", "\xe1\xba\x9e", true},                                              // ß, capital ẞ
      {"\xe2\x84\xaa", "k", true},                                                       // Kelvin sign
      {"\xc4\xb1", "I", false},                                                           // dotless ı
      {"\xc4\xb0", "i", false},                                                           // dotted İ
      {"\xf0\x90\x90\x80", "\xf0\x90\x90\xa8", true},                               // Deseret, outside the BMP
      {"a\xff", "A\xff", true},
      {"a\xff", "a\xfe", false},
      {"\xc3", "\xc3", true},                                                             // cut character
      {"\xc3", "\xc3\xa4", false},
      {"\xc3(", "\xc3(", true},
      {"\xc0\xa1", "\xc0\x81", false},                                                  // overlong forms are bytes
      {"\xc0\xc1", "\xc0\xc1", true},
      {"\xed\xa0\x80", "\xed\xa0\x80", true},                                         // a surrogate is bytes
      {"\xc3\x84", "\xc3\xa4", true},                                                   // Ä, ä
      {"\xc3\x84", "\xc3\x84\x80", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsFoldedUtf8(c.a, c.b), c.same) << c.a << " | " << c.b;
    EXPECT_EQ(EqualsFoldedUtf8(c.b, c.a), c.same) << c.b << " | " << c.a;
  }
  // A start in any letter case, whole characters only.
  EXPECT_TRUE(StartsWithFoldedUtf8("\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82....", "\xd0\xbf\xd0\xa0\xd0\x9e"));
  EXPECT_TRUE(StartsWithFoldedUtf8("k\xc3\xa4se", "\xe2\x84\xaa\xc3\x84"));  // käse, KÄ with a Kelvin sign
  EXPECT_TRUE(StartsWithFoldedUtf8("abc", ""));
  EXPECT_FALSE(StartsWithFoldedUtf8("ab", "abc"));
  EXPECT_FALSE(StartsWithFoldedUtf8("\xc3\xa4", "\xc3"));  // half a character
  // Every pair of single bytes: ASCII letters fold, any other byte matches only itself.
  for (int x = 0; x < 256; ++x)
    for (int y = 0; y < 256; ++y) {
      const std::string a(1, static_cast<char>(x)), b(1, static_cast<char>(y));
      const auto fold = [](int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
      ASSERT_EQ(EqualsFoldedUtf8(a, b), fold(x) == fold(y)) << x << " " << y;
    }
  // The process's own locale is left as it was.
  EXPECT_EQ(std::string(setlocale(LC_CTYPE, nullptr)), before);
}

// What the program writes to stderr is read on a terminal: every line there is one whole line of
// the program's own, and nothing of a text (a file's name, say) steers the terminal.
TEST(Stderr, EachTextIsOneLineWithItsControlCharactersEscaped) {
  const struct Case {
    const char* what;
    std::string text;
    std::string line;
  } cases[] = {
      {"plain", "Could not write file.", "Brenlo: Could not write file.\n"},
      {"line ends", "a\nBrenlo: b\r\nc", "Brenlo: a\\nBrenlo: b\\r\\nc\n"},
      {"escape sequences, bell and DEL", "\x1b[2J\x1b]0;title\x07\x7f",
       "Brenlo: \\x{1B}[2J\\x{1B}]0;title\\x{07}\\x{7F}\n"},
      {"C1 control and direction override", "\xc2\x9b" "2J\xe2\x80\xae", "Brenlo: \\u{009B}2J\\u{202E}\n"},
      {"a byte that is no UTF-8", "a\xff", "Brenlo: a\\x{FF}\n"},
      {"a backslash", "a\\x{1B}", "Brenlo: a\\\\x{1B}\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    WriteToStderr(c.text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.what;
  }
}
