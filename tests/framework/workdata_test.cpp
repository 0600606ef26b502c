#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <span>
#include <system_error>

#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DeviceFixture.h"

namespace {

// A device that stores the common records, as every device's load and save pattern does.
class CommonDevice : public CDev_Parent {
 public:
  bool LoadProject() override { return LoadCommonRecords(); }
  bool SaveProject() override { return SaveCommonRecords(); }
};

std::vector<std::string> FourPins() { return {"P00/AN0", "P01", "VDD", "VSS"}; }

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(WorkData, WritesTheCommonRecordsExactly) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  f.dev().SetPinComment(2, "led");
  EXPECT_EQ(f.SavedText(),
            "B_isSingle 1\n"
            "sp_SFR0 0 0 0 0 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
            "_PWM_ 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
            "CLK 0 0 8000000.000000\n"
            "PORT001 -1 1 0 0 0\n"
            "PORT002 -1 1 0 0 0\n"
            "PCOM002 led\n"
            "PORT003 -1 0 0 0 0\n"
            "PORT004 -1 0 0 0 0\n");
}

TEST(WorkData, SaveLoadSaveRestoresEveryField) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  CDev_Parent& d = f.dev();
  d.SetKeilProjectPath("/home/u/keil");
  d.SetKeilProjectFile("demo");
  d.sp_SFR0.flags[1] = true;
  for (int i = 0; i < 10; ++i) d.sp_SFR0.values[i] = i * 7 - 3;
  for (int i = 0; i < 6; ++i) d.sp_SFR0.reals[i] = 0.5 + i;
  for (int i = 0; i < 16; ++i) d.pwmMode[i] = i;
  d.clkFlag = true;
  d.clkMode = 3;
  d.clkFreq = 16384001.0;
  d.GetPin(1)->selectedFunction = 1;
  d.GetPin(1)->pullUp = 1;
  d.GetPin(4)->debounce = 1;
  d.SetPinComment(1, "sensor input");
  B_isSingle = false;
  std::string first = f.SavedText();

  // A fresh device of the same kind, named by the library as every device is, reads it all back.
  auto other = std::make_unique<CommonDevice>();
  other->SetDeviceInfo("Dev", "DIP", 4);
  for (int i = 1; i <= 4; ++i) other->SetPinNames(i, FourPins()[static_cast<size_t>(i - 1)]);
  ASSERT_TRUE(other->LoadProject());
  B_isSingle = true;
  ASSERT_TRUE(other->LoadProject());
  EXPECT_FALSE(B_isSingle);
  EXPECT_EQ(other->KEIL_prjPath, "/home/u/keil");
  EXPECT_EQ(other->KEIL_prjFile, "demo");
  EXPECT_TRUE(other->sp_SFR0.flags[1]);
  EXPECT_EQ(other->sp_SFR0.values[9], 60);
  EXPECT_DOUBLE_EQ(other->sp_SFR0.reals[5], 5.5);
  EXPECT_EQ(other->pwmMode[15], 15);
  EXPECT_DOUBLE_EQ(other->clkFreq, 16384001.0);
  EXPECT_STREQ(other->GetPin(1)->comment, "sensor input");
  EXPECT_EQ(other->GetPin(4)->debounce, 1);
  EXPECT_EQ(other->GetPin(1)->selectedFunction, 1);

  d.sp_SFR0 = settingStruct{};
  ASSERT_TRUE(d.LoadProject());
  EXPECT_EQ(f.SavedText(), first);
}

TEST(WorkData, FirstMatchAndLastMatchRecords) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  WriteFile(f.workFile(),
            "clk 1 2 4000000.0\n"
            "CLK 0 5 1.0\n"
            "KEIL_prjPath /a\n"
            "KEIL_prjPath /b\n"
            "PORT002 1 0 1 0 0\n"
            "PORT002 0 1 0 1 1\n"
            "PORT000 1 1 1 1 1\n"
            "PORT009 1 1 1 1 1\n"
            "PCOM003 Hello world\r\n");
  CDev_Parent& d = f.dev();
  d.KEIL_prjFile = "kept";
  ASSERT_TRUE(d.LoadProject());
  EXPECT_TRUE(d.clkFlag);
  EXPECT_EQ(d.clkMode, 2);
  EXPECT_DOUBLE_EQ(d.clkFreq, 4000000.0);
  EXPECT_EQ(d.KEIL_prjPath, "/b");
  // Both Keil names are emptied before reading, so one project's name never leaks into the next.
  EXPECT_EQ(d.KEIL_prjFile, "");
  EXPECT_EQ(d.GetPin(2)->selectedFunction, 0);
  EXPECT_EQ(d.GetPin(2)->direction, 1);
  EXPECT_EQ(d.GetPin(2)->openDrain, 1);
  EXPECT_STREQ(d.GetPin(3)->comment, "Hello world");
  EXPECT_EQ(d.GetPin(1)->pullUp, 0);
}

TEST(WorkData, DamagedAndShortLinesChangeOnlyWhatTheyHold) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  CDev_Parent& d = f.dev();
  d.clkMode = 7;
  d.clkFreq = 123.0;
  d.GetPin(1)->pullUp = 1;
  WriteFile(f.workFile(),
            "CLK 1 x 5.0\n"
            "PORT001 0 0\n"
            "_PWM_ 1 2 99999999999 4\n"
            "sp_SFR0 1 0 5 nan\n"
            "PCOM004 " + std::string(200, 'c') + "\n" +
            "B_isSingle\n");
  ASSERT_TRUE(d.LoadProject());
  EXPECT_TRUE(d.clkFlag);
  EXPECT_EQ(d.clkMode, 7);
  EXPECT_DOUBLE_EQ(d.clkFreq, 123.0);
  EXPECT_EQ(d.GetPin(1)->selectedFunction, 0);
  EXPECT_EQ(d.GetPin(1)->direction, 0);
  EXPECT_EQ(d.GetPin(1)->pullUp, 1);
  EXPECT_EQ(d.pwmMode[1], 2);
  EXPECT_EQ(d.pwmMode[2], 0);
  EXPECT_TRUE(d.sp_SFR0.flags[0]);
  EXPECT_EQ(d.sp_SFR0.values[0], 5);
  EXPECT_EQ(d.sp_SFR0.values[1], 0);
  EXPECT_EQ(std::string(d.GetPin(4)->comment), std::string(127, 'c'));
  EXPECT_TRUE(B_isSingle);
}

TEST(WorkData, MissingFileFailsAndChangesNothing) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  f.dev().clkFreq = 5.0;
  EXPECT_FALSE(f.dev().LoadProject());
  EXPECT_DOUBLE_EQ(f.dev().clkFreq, 5.0);
  // No CLK record keeps the default.
  CommonDevice fresh;
  EXPECT_DOUBLE_EQ(fresh.clkFreq, 8000000.0);
}

TEST(WorkData, FailedSaveKeepsTheOldFile) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  WriteFile(f.workFile(), "old\n");
  workDataFilePath = f.workFile() + "/no/such/folder/x.QGW";
  EXPECT_FALSE(f.dev().SaveProject());
  workDataFilePath = f.workFile();
  std::ifstream in(f.workFile());
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "old");
}

TEST(WorkData, TextsCannotInjectRecords) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  f.dev().SetKeilProjectPath("/x\nCLK 1 1 1.0");
  f.dev().SetPinComment(1, "a\r\nPORT002 1 1 1 1 1");
  std::string text = f.SavedText();
  EXPECT_NE(text.find("KEIL_prjPath /xCLK 1 1 1.0\n"), std::string::npos);
  EXPECT_EQ(text.find("\nCLK 1"), std::string::npos);
  EXPECT_EQ(text.find("\nPORT002 1"), std::string::npos);
}

// A Keil text ends at a NUL byte, as every other reader of the file's texts reads it; in a pin's
// comment a NUL is a blank, as the comment rule has it. Either way a damaged file saves once into a
// form that then reads and saves unchanged.
TEST(WorkData, TextRecordsEndAtANul) {
  using namespace std::string_literals;
  struct Case {
    std::string line;
    std::string path, file, comment;
  } cases[] = {
      {"KEIL_prjFile ab\0cd"s, "", "ab", ""},
      {"KEIL_prjPath /x\0/y"s, "/x", "", ""},
      {"KEIL_prjFile \0cd"s, "", "", ""},
      {"KEIL_prjPath \0"s, "", "", ""},
      {"PCOM001 led\0off"s, "", "", "led off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
    WriteFile(f.workFile(), c.line + "\n");
    ASSERT_TRUE(f.dev().LoadProject());
    EXPECT_EQ(f.dev().KEIL_prjPath, c.path);
    EXPECT_EQ(f.dev().KEIL_prjFile, c.file);
    EXPECT_EQ(std::string(f.dev().GetPin(1)->comment), c.comment);
    std::string first = f.SavedText();
    EXPECT_EQ(first.find('\0'), std::string::npos);
    ASSERT_TRUE(f.dev().LoadProject());
    EXPECT_EQ(f.SavedText(), first);
  }
}

// A pin's comment read from the file follows the one rule a comment typed or pasted follows: every
// control character a blank (a NUL or a carriage return inside the line included), the blanks
// before it dropped. Only LF and CRLF end a line, and a carriage return closing the file is the
// end of its last line. Such a comment is read whole: nothing counts as lost.
TEST(WorkData, APinCommentFromTheFileFollowsTheCommentRule) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string inFile;  // between "PCOM001 " and the line end
    const char* lineEnd;
    std::string comment;
  } cases[] = {
      {"a lone carriage return", "cr\rhere", "\n", "cr here"},
      {"a NUL", "nul\0inside"s, "\n", "nul inside"},
      {"a tab, a DEL, a C1 control and a line separator", "a\tb\x7f" "c\xC2\x85" "d\xE2\x80\xA8" "e", "\n", "a b c d e"},
      {"control characters first", "\r\0\x01 lead"s, "\n", "lead"},
      {"a carriage return before the CRLF", "end\r", "\r\n", "end "},
      {"CRLF", "end", "\r\n", "end"},
      {"a carriage return closing the file", "end", "\r", "end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
    WriteFile(f.workFile(), "PCOM001 " + c.inFile + c.lineEnd);
    ASSERT_TRUE(f.dev().LoadProject());
    EXPECT_EQ(std::string(f.dev().GetPin(1)->comment), c.comment);
    // What the pin dialog and the grid keep of the same text.
    EXPECT_EQ(PinCommentAsKept(c.inFile), c.comment);
    EXPECT_EQ(f.dev().lastLoad.unread, 0);
    EXPECT_EQ(f.dev().lastLoad.missing, 0);
  }
}

// A selected function is an index into the pin's names, or -1 for none; any other number in the
// file means none, so nothing downstream ever adds to or indexes with a number out of range.
TEST(WorkData, SelectedFunctionOutsideThePinsNamesReadsAsNone) {
  struct Case {
    const char* line;
    int pin, selected;
  } cases[] = {
      {"PORT001 1 1 0 0 0", 1, 1},           // "P00/AN0": 0 and 1 are its names
      {"PORT001 0 1 0 0 0", 1, 0},
      {"PORT001 -1 1 0 0 0", 1, -1},
      {"PORT001 2 1 0 0 0", 1, -1},
      {"PORT001 2147483647 1 0 0 0", 1, -1},
      {"PORT001 -2 1 0 0 0", 1, -1},
      {"PORT001 -2147483648 1 0 0 0", 1, -1},
      {"PORT002 0 1 0 0 0", 2, 0},           // "P01": one name
      {"PORT002 1 1 0 0 0", 2, -1},
      {"PORT003 7 0 0 0 0", 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
    f.dev().GetPin(c.pin)->selectedFunction = 0;
    WriteFile(f.workFile(), std::string(c.line) + "\n");
    ASSERT_TRUE(f.dev().LoadProject());
    EXPECT_EQ(f.dev().GetPin(c.pin)->selectedFunction, c.selected);
    // The rest of the line still reads.
    EXPECT_EQ(f.dev().GetPin(c.pin)->direction, c.pin < 3 ? 1 : 0);
    EXPECT_NE(f.SavedText().find(Fmt("PORT%03d %d ", c.pin, c.selected)), std::string::npos);
  }
}

// Every line arrives whole, up to the longest record the program writes (a Keil path as long as
// the system allows after its tag); a longer line is no record at all: no reader sees any of it.
TEST(WorkData, LinesArriveWholeUpToTheLongestRecord) {
  const size_t longest = CDataReader::kMaxLine;
  EXPECT_GE(longest, std::string("KEIL_prjPath ").size() + PATH_MAX);
  struct Case {
    const char* what;
    std::string line;
    bool whole;  // false: refused, seen as an empty line
  } cases[] = {
      {"a comment past the old piece size", "PCOM001 " + std::string(600, 'a'), true},
      {"the longest line", "KEIL_prjPath /" + std::string(longest - 14, 'p'), true},
      {"one character more", "KEIL_prjPath /" + std::string(longest - 13, 'p'), false},
      {"a megabyte", "CLK 1 1 " + std::string(1 << 20, '7'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDataReader r = CDataReader::FromText(c.line + "\r\nCLK 1 1 2.0");
    ASSERT_EQ(r.Lines().size(), 2u);
    EXPECT_EQ(r.Lines()[0], c.whole ? c.line : "");
    EXPECT_EQ(r.Lines()[1], "CLK 1 1 2.0");  // the last line is read also without a line end
    EXPECT_EQ(*r.FindFirst("clk"), " 1 1 2.0");
    r.Take("PCOM");
    r.Take("KEIL_prjPath ");
    // Refused: the long line. The last one lacks only its line end: a reader took it whole.
    EXPECT_EQ(r.Unread(), c.whole ? 0 : 1);
  }
}

// What the program writes, it reads back whole: a Keil folder as long as the system allows and a
// file name as long as a name may be come back unchanged, and the next save is the same file.
TEST(WorkData, KeilPathAndNameOfTheSystemsLengthReadBackWhole) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  std::string path = "/";
  while (path.size() < PATH_MAX) path += std::string(std::min<size_t>(200, PATH_MAX - path.size() - 1), 'k') + "/";
  ASSERT_EQ(path.size(), size_t{PATH_MAX});
  const std::string name255 = std::string(253, 'n') + "\xC3\xA9";  // UTF-8, 255 bytes
  ASSERT_EQ(name255.size(), 255u);
  CDev_Parent& d = f.dev();
  d.SetKeilProjectPath(path);
  d.SetKeilProjectFile(name255);
  const std::string first = f.SavedText();

  auto other = std::make_unique<CommonDevice>();
  other->SetDeviceInfo("Dev", "DIP", 4);
  for (int i = 1; i <= 4; ++i) other->SetPinNames(i, FourPins()[static_cast<size_t>(i - 1)]);
  ASSERT_TRUE(other->LoadProject());
  EXPECT_EQ(other->GetKeilProjectPath(), path);
  EXPECT_EQ(other->GetKeilProjectFile(), name255);
  EXPECT_EQ(other->lastLoad.unread, 0);
  EXPECT_EQ(other->lastLoad.missing, 0);
  ASSERT_TRUE(other->SaveProject());
  std::ifstream in(f.workFile(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), first);
}

// A text longer than any path the system allows is not taken as the Keil location, neither from
// the file nor when set: the one held stays.
TEST(WorkData, KeilTextsBeyondTheSystemsLimitAreRefused) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  CDev_Parent& d = f.dev();
  d.SetKeilProjectPath("/k");
  d.SetKeilProjectFile("demo");
  d.SetKeilProjectPath("/" + std::string(PATH_MAX, 'x'));
  d.SetKeilProjectFile(std::string(PATH_MAX + 1, 'y'));
  EXPECT_EQ(d.GetKeilProjectPath(), "/k");
  EXPECT_EQ(d.GetKeilProjectFile(), "demo");
  const std::string saved = f.SavedText();
  for (size_t length : {size_t{PATH_MAX + 1}, CDataReader::kMaxFile / 2}) {
    SCOPED_TRACE(length);
    WriteFile(f.workFile(), saved + "KEIL_prjPath /" + std::string(length - 1, 'x') + "\n");
    ASSERT_TRUE(d.LoadProject());
    EXPECT_EQ(d.GetKeilProjectPath(), "/k") << "the file's first, whole line";
    EXPECT_EQ(d.lastLoad.unread, 1);
    EXPECT_EQ(d.lastLoad.missing, 0);
  }
}

std::string SystemText(int e) { return std::generic_category().message(e); }

std::set<std::string> Entries(const std::filesystem::path& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// Only regular files are opened: a FIFO would wait for a writer for ever, a device may never end.
// Each case runs in a child that is stopped after a few seconds, so a hang fails instead of
// stopping the suite.
TEST(Files, ReadsOnlyRegularFiles) {
  TempDir dir;
  std::string regular = dir.File("r.txt");
  WriteFile(regular, "abc");
  std::string folder = dir.File("d");
  std::filesystem::create_directory(folder);
  std::string fifo = dir.File("f");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::string link = dir.File("l");
  std::filesystem::create_symlink(regular, link);
  struct Case {
    const char* what;
    std::string path;
    size_t maxBytes;
    std::string expected;  // the text, or "missing", or the reason
  } cases[] = {
      {"a regular file", regular, 100, "abc"},
      {"a symlink to one", link, 100, "abc"},
      {"no file", dir.File("none"), 100, "missing"},
      {"a directory", folder, 100, SystemText(EISDIR)},
      {"a FIFO", fifo, 100, "not a regular file"},
      {"a device", "/dev/zero", 100, "not a regular file"},
      {"a file over the limit", regular, 2, "larger than 2 bytes"},
  };
  for (const Case& c : cases) {
    ChildResult r = RunInChild(
        [&](std::string& out) {
          ReadProblem problem;
          auto text = ReadWholeFile(c.path, c.maxBytes, &problem);
          out = text ? *text : problem.missing ? "missing" : problem.reason;
        },
        3);
    EXPECT_TRUE(r.exited) << c.what << ": ended by signal " << r.signal;
    EXPECT_EQ(r.output, c.expected) << c.what;
  }
}

// A failed save says why and leaves the old file and the folder as they were.
TEST(Files, FailedSaveGivesTheSystemsReason) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string path;
    int error;
  } cases[] = {
      {"a directory in the file's place", dir.File("d.QGW"), EISDIR},
      {"a missing folder", dir.File("no/x.QGW"), ENOENT},
      {"a name over the 255-byte limit", dir.File(std::string(256, 'n')), ENAMETOOLONG},
  };
  std::filesystem::create_directory(cases[0].path);
  WriteFile(dir.File("keep.txt"), "old");
  std::set<std::string> before = Entries(dir.path());
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_FALSE(WriteFileAtomically(c.path, "new", &reason)) << c.what;
    EXPECT_EQ(reason, SystemText(c.error)) << c.what;
  }
  EXPECT_EQ(Entries(dir.path()), before) << "no temporary file left";
  EXPECT_EQ(ReadWholeFile(dir.File("keep.txt")), "old");
}

// The temporary file has a short name of its own: any name the file system takes saves.
TEST(Files, SaveOfANameAtThe255ByteLimit) {
  TempDir dir;
  std::string path = dir.File(std::string(251, 'n') + ".QGW");
  std::string reason;
  ASSERT_TRUE(WriteFileAtomically(path, "first", &reason)) << reason;
  ASSERT_TRUE(WriteFileAtomically(path, "second", &reason)) << reason;
  EXPECT_EQ(ReadWholeFile(path), "second");
  EXPECT_EQ(Entries(dir.path()).size(), 1u);
}

// A replaced file keeps its permission bits, but its owner can always read and write what was
// saved: a file its owner could not read would open at the defaults at every start.
TEST(Files, SaveKeepsThePermissionBitsAndTheOwnersAccess) {
  TempDir dir;
  const std::pair<mode_t, mode_t> cases[] = {{0640, 0640}, {0600, 0600}, {0755, 0755}, {0660, 0660},
                                             {0200, 0600}, {0220, 0620}, {0204, 0604}};
  for (auto [mode, expected] : cases) {
    std::string path = dir.File("m" + std::to_string(mode));
    WriteFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    std::string reason;
    ASSERT_TRUE(WriteFileAtomically(path, "new", &reason)) << std::oct << mode << ": " << reason;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, expected) << std::oct << mode;
    EXPECT_EQ(ReadWholeFile(path), "new");
  }
  mode_t mask = umask(022);
  umask(mask);
  std::string fresh = dir.File("fresh");
  ASSERT_TRUE(WriteFileAtomically(fresh, "x"));
  struct stat st {};
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << "a new file: the usual bits";
}

// A file its owner made read-only is the engineer's protection: it is not replaced, and the
// failure says why. The same for a user that file permissions apply to, whose folder is
// writable but whose file is not (renaming over it would pass by the protection).
TEST(Files, ReadOnlyFilesAreNotReplaced) {
  TempDir dir;
  for (mode_t mode : {0444, 0400, 0000, 0044}) {
    std::string path = dir.File("ro" + std::to_string(mode));
    WriteFile(path, "protected");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    std::string reason;
    EXPECT_FALSE(WriteFileAtomically(path, "new", &reason)) << std::oct << mode;
    EXPECT_EQ(reason, kReadOnlyReason) << std::oct << mode;
    chmod(path.c_str(), 0600);
    EXPECT_EQ(ReadWholeFile(path), "protected") << std::oct << mode;
  }
  EXPECT_EQ(Entries(dir.path()).size(), 4u) << "no temporary file left";

  // Someone else's file in a folder everybody may write.
  std::string shared = dir.File("shared");
  std::filesystem::create_directory(shared);
  OpenToEveryone(shared);
  chmod(shared.c_str(), 0777);
  std::string theirs = shared + "/theirs.c";
  WriteFile(theirs, "theirs");
  chmod(theirs.c_str(), 0644);
  ChildResult r = RunInChild(
      [&](std::string& out) {
        std::string reason;
        out = WriteFileAtomically(theirs, "mine", &reason) ? "written" : reason;
      },
      10, true);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  ASSERT_EQ(r.exitCode, 0) << "the child could not drop its privileges";
  EXPECT_EQ(r.output, SystemText(EACCES));
  EXPECT_EQ(ReadWholeFile(theirs), "theirs");
  EXPECT_EQ(Entries(shared), std::set<std::string>{"theirs.c"});
}

// A file that is a symbolic link keeps its link; the file it points to is written, its temporary
// made beside it, and it keeps its own mode. A link to nothing makes its target.
TEST(Files, SaveWritesTheTargetOfASymlink) {
  TempDir dir;
  const std::string other = dir.File("other");
  std::filesystem::create_directory(other);
  struct Case {
    const char* what;
    std::string linkTo;  // as written in the link
    std::string target;  // the file it reaches
  } cases[] = {
      {"an absolute link", other + "/a.QGW", other + "/a.QGW"},
      {"a relative link", "other/b.QGW", other + "/b.QGW"},
      {"a link to nothing yet", "other/new.QGW", other + "/new.QGW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) != "a link to nothing yet") {
      WriteFile(c.target, "old");
      chmod(c.target.c_str(), 0640);
    }
    const std::string path = dir.File("x.QGW");
    std::filesystem::remove(path);
    std::filesystem::create_symlink(c.linkTo, path);
    std::string reason;
    ASSERT_TRUE(WriteFileAtomically(path, "mine", &reason)) << reason;
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(std::filesystem::read_symlink(path).string(), c.linkTo);
    EXPECT_EQ(ReadWholeFile(c.target), "mine");
    if (std::string(c.what) != "a link to nothing yet") {
      struct stat st {};
      ASSERT_EQ(stat(c.target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
  }
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"other", "x.QGW"}));
  EXPECT_EQ(Entries(other), (std::set<std::string>{"a.QGW", "b.QGW", "new.QGW"}));

  const std::string loop = dir.File("loop.QGW");
  std::filesystem::create_symlink("loop.QGW", loop);
  std::string reason;
  EXPECT_FALSE(WriteFileAtomically(loop, "x", &reason));
  EXPECT_EQ(reason, SystemText(ELOOP));
}

void Age(const std::string& path, int seconds) {
  struct timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A save killed in the middle (here by the file size limit, as kill -9 or a crash would) leaves
// the old file whole and a temporary file beside it. A save soon after leaves it (it could be
// another instance's save that has just begun); once it is old and nobody holds it, a save
// removes it.
TEST(Files, LeftoverOfAKilledSaveGoesOnceNoSaveCanHoldIt) {
  TempDir dir;
  std::string path = dir.File("x.QGW");
  WriteFile(path, "old");
  ChildResult killed = RunInChild([&](std::string&) {
    struct rlimit none {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    struct rlimit small {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &small);
    WriteFileAtomically(path, std::string(1 << 20, 'a'));
  });
  ASSERT_FALSE(killed.exited);
  ASSERT_EQ(killed.signal, SIGXFSZ);
  EXPECT_EQ(ReadWholeFile(path), "old");
  std::set<std::string> entries = Entries(dir.path());
  ASSERT_EQ(entries.size(), 2u) << "the killed save's temporary file";
  entries.erase("x.QGW");
  const std::string leftover = dir.File(*entries.begin());
  ASSERT_TRUE(WriteFileAtomically(path, "new"));
  EXPECT_EQ(Entries(dir.path()).size(), 2u) << "a new temporary may be a save under way";
  Age(leftover, 3600);
  ASSERT_TRUE(WriteFileAtomically(path, "newer"));
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"x.QGW"});
  EXPECT_EQ(ReadWholeFile(path), "newer");
}

// A temporary that a save holds is never removed, however old; one nobody holds goes once it
// is old, whatever its name's number (earlier versions named them by process id).
TEST(Files, TemporariesASaveHoldsAreNeverRemoved) {
  TempDir dir;
  auto make = [&](const std::string& name, int age) {
    std::string p = dir.File(name);
    WriteFile(p, "partial");
    if (age) Age(p, age);
    return p;
  };
  const std::string held = make(".~brenlo0123456789abcdef.tmp", 86400);
  int fd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  make(".~brenloaaaaaaaaaaaaaaaa.tmp", 3600);  // a killed save's
  make(".~brenlo4242.tmp", 3600);              // an earlier version's
  make(".~brenlobbbbbbbbbbbbbbbb.tmp", 0);     // a save that has just begun
  make(".~brenlo.tmp", 3600);                  // not one of ours
  ASSERT_TRUE(WriteFileAtomically(dir.File("x.QGW"), "x"));
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"x.QGW", ".~brenlo0123456789abcdef.tmp",
                                                          ".~brenlobbbbbbbbbbbbbbbb.tmp", ".~brenlo.tmp"}));
  close(fd);
}

// Two instances saving in one folder never meet, even where both see the same process id: each
// runs in a process-id namespace of its own, where it is process 1 (as in two containers).
TEST(Files, SavesOfInstancesInOtherProcessIdNamespacesNeverMeet) {
  ChildResult probe = RunInChild([](std::string& out) {
    out = unshare(CLONE_NEWPID) == 0 ? "ok" : SystemText(errno);
  });
  if (probe.output != "ok") GTEST_SKIP() << "no process-id namespace can be made here: " << probe.output;
  TempDir dir;
  constexpr int kSaves = 400;
  auto writer = [&](const std::string& path, char letter) -> pid_t {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (unshare(CLONE_NEWPID) != 0) _exit(3);
    pid_t inner = fork();
    if (inner == 0) {
      alarm(60);
      int bad = getpid() == 1 ? 0 : 100000;
      for (int i = 0; i < kSaves; ++i) {
        if (!WriteFileAtomically(path, std::string(1000 + i % 97, letter))) ++bad;
        auto back = ReadWholeFile(path);
        if (!back || back->find_first_not_of(letter) != std::string::npos) ++bad;
      }
      _exit(bad == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(inner, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
  };
  const std::string x = dir.File("X.QGW"), y = dir.File("Y.QGW");
  pid_t a = writer(x, 'x');
  pid_t b = writer(y, 'y');
  int sa = 0, sb = 0;
  waitpid(a, &sa, 0);
  waitpid(b, &sb, 0);
  EXPECT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0) << "X's writer: " << sa;
  EXPECT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0) << "Y's writer: " << sb;
  EXPECT_EQ(ReadWholeFile(x).value_or("").find_first_not_of('x'), std::string::npos);
  EXPECT_EQ(ReadWholeFile(y).value_or("").find_first_not_of('y'), std::string::npos);
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"X.QGW", "Y.QGW"}));
}

std::string ReplacedOnce(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// The text with every line end a carriage return and a line feed, as some editors save it.
std::string WithCrlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// A file and what a load counts lost in it.
struct LossCase {
  const char* what;
  std::string text;
  int unread, missing;
};

// Loads each case's text into the fixture's device (after `before`) and checks what it counts lost.
void ExpectLosses(DeviceFixture& f, std::span<const LossCase> cases, const std::function<void()>& before = {}) {
  for (const LossCase& c : cases) {
    WriteFile(f.workFile(), c.text);
    if (before) before();
    f.dev().LoadProject();
    EXPECT_EQ(f.dev().lastLoad.state, LoadOutcome::kRead) << c.what;
    EXPECT_EQ(f.dev().lastLoad.unread, c.unread) << c.what;
    EXPECT_EQ(f.dev().lastLoad.missing, c.missing) << c.what;
  }
}

// What a damaged file lost is counted once at load: the lines no reader took, a line with a NUL
// byte, a line cut off by the end of the file. A file this program wrote loses nothing.
TEST(WorkData, CountsWhatADamagedFileLost) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  f.dev().SetKeilProjectPath("/k");
  f.dev().SetKeilProjectFile("demo");
  f.dev().SetPinComment(1, "c");
  const std::string saved = f.SavedText();
  // A NUL ends no text but a comment's, where it is a blank.
  std::string withNul = saved;
  withNul.insert(withNul.find("KEIL_prjPath /k") + 15, std::string("\0x", 2));
  struct Case {
    const char* what;
    std::string text;
    int unread;
  } cases[] = {
      {"as written", saved, 0},
      {"with CRLF line ends", "CLK 1 0 5.0\r\nPORT001 1 1 0 0 0\r\n", 0},
      {"blank lines", saved + "\n   \n\r\n", 0},
      {"binary junk", saved + "\x7f" "ELF\x02\x01\n" "zz zz\n", 2},
      {"a NUL byte in a record", withNul, 1},
      {"a NUL byte in a comment", ReplacedOnce(saved, "PCOM001 c", std::string("PCOM001 c\0x", 11)), 0},
      {"cut off at the end", saved + "PORT004 -1 1", 1},
      {"a last record whole but for its line end", saved + "PORT004 -1 1 0 0 1", 0},
      {"cut off inside the last real", saved.substr(0, saved.find("CLK")) + "CLK 0 0 80", 1},
      {"without its last line end", saved.substr(0, saved.size() - 1), 0},
      {"without its last line end, CRLF", "CLK 1 0 5.000000\r\nPORT001 1 1 0 0 0\r", 0},
      {"a number that is no number", ReplacedOnce(saved, "CLK 0 0", "CLK abc 0"), 1},
      {"the last number no number", ReplacedOnce(saved, "PORT002 -1 1 0 0 0", "PORT002 -1 1 0 0 zz"), 1},
      {"a real that is no number", ReplacedOnce(saved, "8000000.000000", "x8"), 1},
      {"a real beyond any number", ReplacedOnce(saved, "8000000.000000", "1e999"), 1},
      {"an integer beyond its range", ReplacedOnce(saved, "_PWM_ 0", "_PWM_ 99999999999"), 1},
      {"numbers missing", ReplacedOnce(saved, "_PWM_ 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "_PWM_ 0 0"), 1},
      {"every record spoiled once", ReplacedOnce(ReplacedOnce(saved, "CLK 0 0", "CLK a 0"), "B_isSingle 1", "B_isSingle ?"),
       2},
      {"a first-match record twice", saved + "CLK 1 1 1.0\n", 1},
      {"a comment longer than a comment is kept", saved + "PCOM002 " + std::string(600, 'x') + "\n", 1},
      {"a comment as long as a comment is kept", saved + "PCOM002 " + std::string(127, 'x') + "\n", 0},
      {"a comment kept whole once on one line", saved + "PCOM002 " + std::string(126, 'x') + "\t\r\n", 0},
      {"a carriage return inside a comment one of its blanks", saved + "PCOM002 " + std::string(126, 'x') + "\r\t\n",
       1},
      {"a line longer than any record", saved + "PCOM002 " + std::string(CDataReader::kMaxFile / 2, 'x') + "\n", 1},
  };
  for (const Case& c : cases) {
    WriteFile(f.workFile(), c.text);
    f.dev().LoadProject();
    EXPECT_EQ(f.dev().lastLoad.state, LoadOutcome::kRead) << c.what;
    EXPECT_EQ(f.dev().lastLoad.unread, c.unread) << c.what;
  }
  std::filesystem::remove(f.workFile());
  EXPECT_FALSE(f.dev().LoadProject());
  EXPECT_EQ(f.dev().lastLoad.state, LoadOutcome::kMissing);
  std::filesystem::create_directory(f.workFile());
  EXPECT_FALSE(f.dev().LoadProject());
  EXPECT_EQ(f.dev().lastLoad.state, LoadOutcome::kUnreadable);
  EXPECT_EQ(f.dev().lastLoad.reason, SystemText(EISDIR));
}

// The load keeps the first few lines it could not read, in file order, by the record's name as the
// line begins it and the line's number, for the message to name them.
TEST(WorkData, TheLoadNamesTheFirstLinesItCouldNotRead) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  const std::string saved = f.SavedText();
  const int lines = static_cast<int>(SplitLines(saved).size());
  std::string text = ReplacedOnce(saved, "CLK 0 0", "CLK x 0");
  text += "  zz 1\n" + std::string(100, 'y') + " 2\n\n";
  for (int i = 0; i < 4; ++i) text += "junk" + std::to_string(i) + "\n";
  WriteFile(f.workFile(), text);
  f.dev().LoadProject();
  EXPECT_EQ(f.dev().lastLoad.unread, 7);
  std::vector<std::pair<std::string, int>> named;
  for (const LoadOutcome::UnreadLine& u : f.dev().lastLoad.unreadLines) named.emplace_back(u.tag, u.line);
  const std::vector<std::pair<std::string, int>> expected = {
      {"CLK", 4}, {"zz", lines + 1}, {std::string(64, 'y'), lines + 2}, {"junk0", lines + 4}, {"junk1", lines + 5}};
  EXPECT_EQ(named, expected);
}

// A cut or damaged file also lost the records that are not there at all: every record the
// program writes that such a file lacks is counted. A file that only holds fewer records (made
// by hand, or in another order) is taken as it is.
TEST(WorkData, CountsTheRecordsACutFileLacks) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  const std::string saved = f.SavedText();
  const std::vector<std::string> lines = SplitLines(saved);
  ASSERT_EQ(lines.size(), 8u);  // B_isSingle, sp_SFR0, _PWM_, CLK, PORT001..PORT004
  auto first = [&](size_t n, const char* end = "\n") {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += lines[i] + end;
    return out;
  };
  std::string reversed;
  for (size_t i = lines.size(); i-- > 0;) reversed += lines[i] + "\n";
  const LossCase cases[] = {
      {"as written", saved, 0, 0},
      {"cut at a line end", first(4), 0, 4},
      {"cut at a line end, the line end too", first(4).substr(0, first(4).size() - 1), 0, 4},
      {"cut at a line end, CRLF", first(4, "\r\n"), 0, 4},
      {"cut inside a record", first(4) + "PORT001 -1 1", 1, 3},
      {"cut inside a tag", first(4) + "POR", 1, 3},
      {"cut inside the first tag", "B_is", 1, 7},
      {"lower-case tags, cut at a line end", ToLower(first(2)), 0, 6},
      {"a record with a NUL byte, the rest lacking", std::string("B_isSingle 1\nCLK 1 0 5.0\0x\n", 27), 1, 6},
      {"a line longer than any record, the rest lacking", first(2) + std::string(CDataReader::kMaxFile / 2, 'x') + "\n", 1, 6},
      {"made by hand with fewer records", "CLK 1 0 5.0\nPORT002 1 1 0 0 0\n", 0, 0},
      {"every record in another order", reversed, 0, 0},
  };
  ExpectLosses(f, cases);
}

// A lost line end joins two records: the second is lost, and counted, whether its line was
// joined to a record of numbers (directly or with a blank between) or to a text (a Keil path, a
// pin's comment). A text that only names a record is no joined record.
TEST(WorkData, ARecordJoinedToTheLineBeforeIsCounted) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  f.dev().SetKeilProjectPath("/k");
  f.dev().SetKeilProjectFile("demo");
  f.dev().SetPinComment(1, "c");
  const std::string saved = f.SavedText();
  const std::string pwm = "_PWM_ 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
  const LossCase cases[] = {
      {"as written", saved, 0, 0},
      {"a flag and a Keil path, a blank between", ReplacedOnce(saved, "B_isSingle 1\n", "B_isSingle 1 "), 0, 1},
      {"a flag and a Keil path", ReplacedOnce(saved, "B_isSingle 1\n", "B_isSingle 1"), 1, 0},
      {"the Keil path and the Keil name", ReplacedOnce(saved, "KEIL_prjPath /k\n", "KEIL_prjPath /k"), 0, 1},
      {"the Keil name and the settings", ReplacedOnce(saved, "KEIL_prjFile demo\n", "KEIL_prjFile demo"), 0, 1},
      {"the settings and the PWM modes", ReplacedOnce(saved, "0.000000\n_PWM_", "0.000000 _PWM_"), 0, 1},
      {"the PWM modes and the clock", ReplacedOnce(saved, pwm + "\n", pwm), 1, 0},
      {"the clock and a port", ReplacedOnce(saved, "8000000.000000\n", "8000000.000000 "), 0, 1},
      {"a port and its comment", ReplacedOnce(saved, "PORT001 -1 1 0 0 0\n", "PORT001 -1 1 0 0 0 "), 0, 1},
      {"a comment and the next pin's port", ReplacedOnce(saved, "PCOM001 c\n", "PCOM001 c"), 0, 1},
      {"a comment and the next pin's port, a blank between", ReplacedOnce(saved, "PCOM001 c\n", "PCOM001 c "), 0, 1},
      {"a comment naming a record that is there", ReplacedOnce(saved, "PCOM001 c", "PCOM001 see PORT002 -1 1 0 0 0"), 0,
       0},
      {"a Keil path naming a record that is there", ReplacedOnce(saved, "/k\n", "/k/CLK 0 0 1/\n"), 0, 0},
      {"made by hand: a comment names a port line the file lacks",
       "CLK 1 0 5.0\nPORT001 1 1 0 0 0\nPCOM001 to PORT002 and CLK\n", 0, 0},
  };
  ExpectLosses(f, cases);
}

// A pin's comment is written only when it has one, right after its pin's port line. Joined to
// that line (its line end gone, or a blank or a tab in its place) it is lost, and counted, also
// where nothing the device held before the load would write it again. A comment record named in a
// text, or standing after another pin's port line, is no lost line end.
TEST(WorkData, APinCommentJoinedToItsPortLineIsCounted) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  f.dev().SetPinComment(1, "c");
  f.dev().SetPinComment(3, "led 3");
  f.dev().SetPinComment(4, "gnd");
  const std::string saved = f.SavedText();
  const std::string port1 = "PORT001 -1 1 0 0 0", port3 = "PORT003 -1 0 0 0 0", port4 = "PORT004 -1 0 0 0 0";
  const LossCase cases[] = {
      {"as written", saved, 0, 0},
      {"a blank for the line end", ReplacedOnce(saved, port1 + "\n", port1 + " "), 0, 1},
      {"a tab for the line end", ReplacedOnce(saved, port1 + "\n", port1 + "\t"), 0, 1},
      {"the line end gone (the last number reads only in part)", ReplacedOnce(saved, port1 + "\n", port1), 1, 0},
      {"a tab for the line end, CRLF", ReplacedOnce(WithCrlf(saved), port1 + "\r\n", port1 + "\t"), 0, 1},
      {"the last pin's, in the last line", ReplacedOnce(saved, port4 + "\n", port4 + "\t"), 0, 1},
      {"the last pin's, without the last line end",
       ReplacedOnce(saved.substr(0, saved.size() - 1), port4 + "\n", port4 + " "), 0, 1},
      {"two pins' comments", ReplacedOnce(ReplacedOnce(saved, port1 + "\n", port1 + " "), port3 + "\n", port3 + "\t"), 0,
       2},
      {"the port line joined to the one before as well",
       ReplacedOnce(saved, "PORT002 -1 1 0 0 0\n" + port3 + "\n", "PORT002 -1 1 0 0 0 " + port3 + " "), 0, 2},
      {"a comment naming another pin's comment record", ReplacedOnce(saved, "PCOM001 c", "PCOM001 see PCOM002 x"), 0, 0},
      {"a comment record after another pin's port line, made by hand", "CLK 1 0 5.0\nPORT001 1 1 0 0 0 PCOM002 x\n", 0,
       0},
  };
  // As a project opens: into a device that holds no comment.
  ExpectLosses(f, cases, [&] {
    for (int pin = 1; pin <= 4; ++pin) f.dev().SetPinComment(pin, "");
  });
}

// Editors may put a UTF-8 byte-order mark before the first line: the first record reads as any
// other, and nothing is lost. A mark anywhere else is no part of a record.
TEST(WorkData, AByteOrderMarkBeforeTheFirstLineIsReadPast) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  const std::string bom = "\xEF\xBB\xBF";
  const std::string saved = ReplacedOnce(f.SavedText(), "B_isSingle 1", "B_isSingle 0");
  struct Case {
    const char* what;
    std::string text;
    bool single;
    int unread, missing;
  } cases[] = {
      {"as written", saved, false, 0, 0},
      {"a mark first", bom + saved, false, 0, 0},
      {"a mark first, CRLF", bom + WithCrlf(saved), false, 0, 0},
      {"a mark before a later line", ReplacedOnce(saved, "CLK", bom + "CLK"), false, 1, 0},
      {"two marks first", bom + bom + saved, true, 1, 0},
  };
  for (const Case& c : cases) {
    WriteFile(f.workFile(), c.text);
    B_isSingle = true;
    f.dev().LoadProject();
    EXPECT_EQ(f.dev().lastLoad.state, LoadOutcome::kRead) << c.what;
    EXPECT_EQ(B_isSingle, c.single) << c.what;
    EXPECT_EQ(f.dev().lastLoad.unread, c.unread) << c.what;
    EXPECT_EQ(f.dev().lastLoad.missing, c.missing) << c.what;
  }
  WriteFile(f.workFile(), bom + "\n");
  f.dev().LoadProject();
  EXPECT_EQ(f.dev().lastLoad.state, LoadOutcome::kEmpty);
}

// A device with two records whose tags begin alike ("REM" and "REMout"), as some parts have.
class PrefixTagDevice : public CDev_Parent {
 public:
  bool LoadProject() override {
    return LoadWith(
        [&](const CDataReader* in) {
          if (auto rest = in->FindFirst("REM")) ScanRecord(*rest, "%d %lf", {use, freq});
          if (auto rest = in->FindFirst("REMout")) ScanRecord(*rest, "%d", {out});
          return true;
        },
        [&](CDataWriter* out) { return Write(out); });
  }
  bool SaveProject() override { return SaveWith([&](CDataWriter* out) { return Write(out); }); }
  int use = 0, out = 0;
  double freq = 38000;

 private:
  bool Write(CDataWriter* w) {
    w->Printf("REM %d %lf\n", use, freq);
    w->Printf("REMout %d\n", out);
    return true;
  }
};

// Where the shorter record's line is lost, its reader takes the longer record's line and cannot
// read it; that line is whole all the same, read by its own reader: only the lost record counts.
TEST(WorkData, ALineOfALongerTagIsNotTheShorterTagsDamage) {
  DeviceFixture f(std::make_unique<PrefixTagDevice>(), "Dev", "DIP", FourPins());
  const std::string saved = f.SavedText();
  const LossCase cases[] = {
      {"as written", saved, 0, 0},
      {"the shorter record joined to the line before", ReplacedOnce(saved, "\nREM ", " REM "), 0, 1},
      {"the shorter record's line gone, made by hand", ReplacedOnce(saved, "REM 0 38000.000000\n", ""), 0, 0},
      {"the longer record's number spoiled", ReplacedOnce(saved, "REMout 0", "REMout x"), 1, 0},
      {"the longer record's number spoiled, the shorter one gone",
       ReplacedOnce(ReplacedOnce(saved, "REM 0 38000.000000\n", ""), "REMout 0", "REMout x"), 1, 0},
  };
  ExpectLosses(f, cases);
}

// A number directly followed by other characters reads only in part: its record could not be read,
// as one whose number does not read at all. Numbers that read whole, and texts that start with
// digits, are no damage.
TEST(WorkData, ANumberFollowedByOtherCharactersCouldNotBeRead) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  f.dev().SetKeilProjectPath("/k");
  f.dev().SetPinComment(1, "c");
  const std::string saved = f.SavedText();
  struct Case {
    const char* what;
    std::string text;
    int unread;
  } cases[] = {
      {"as written", saved, 0},
      {"a hexadecimal integer", ReplacedOnce(saved, "PORT002 -1 1 0 0 0", "PORT002 -1 1 0 0 0x10"), 1},
      {"a hexadecimal real", ReplacedOnce(saved, "8000000.000000", "0x10"), 1},
      {"a real with thousands separators", ReplacedOnce(saved, "8000000.000000", "8,000,000"), 1},
      {"a real with a decimal comma", ReplacedOnce(saved, "8000000.000000", "8000000,5"), 1},
      {"a real where an integer is", ReplacedOnce(saved, " 0\nCLK", " 1.5\nCLK"), 1},
      {"a unit after the number", ReplacedOnce(saved, "PORT002 -1 1 0 0 0", "PORT002 -1 1 0 0 0V"), 1},
      {"a flag with a letter", ReplacedOnce(saved, "B_isSingle 1", "B_isSingle 1a"), 1},
      {"a real in exponent form", ReplacedOnce(saved, "8000000.000000", "8e6"), 0},
      {"a real without decimals", ReplacedOnce(saved, "8000000.000000", "8000000"), 0},
      {"signs and a tab", ReplacedOnce(saved, "PORT002 -1 1", "PORT002\t-1\t+1"), 0},
      {"texts that start with digits", ReplacedOnce(ReplacedOnce(saved, "/k", "/2nd/3rd"), "PCOM001 c", "PCOM001 4th pin"),
       0},
  };
  for (const Case& c : cases) {
    WriteFile(f.workFile(), c.text);
    f.dev().LoadProject();
    EXPECT_EQ(f.dev().lastLoad.state, LoadOutcome::kRead) << c.what;
    EXPECT_EQ(f.dev().lastLoad.unread, c.unread) << c.what;
    EXPECT_EQ(f.dev().lastLoad.missing, 0) << c.what;
  }
  // Outside a load nothing listens: the readers' results are what they were (a typed value reads
  // as before).
  double real = 0;
  EXPECT_EQ(ScanRecord("8,000,000", "%lf", {real}), 1);
  EXPECT_EQ(real, 8.0);
}

}  // namespace

// A used value as a failed expectation shows it.
inline void PrintTo(const LoadOutcome::UsedValue& v, std::ostream* os) {
  *os << "{" << v.position << ", \"" << v.taken << "\" of \"" << v.word << "\"}";
}

namespace {

// A record the damage message names as not read is used in part only where the message says so:
// each named record tells which of its values were used, as read (the values before one that is no
// number, those of a line with fewer values, those of a last line cut off, a number read before
// other text, a comment cut where the pin keeps no more), or that nothing of it was (its first
// value no number, one that only repeats a record read before, a pin the part does not have). The
// pin a port or comment record names in its name is no value of it.
TEST(WorkData, ARecordToldAsNotReadSaysWhatOfItWasUsed) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  f.dev().GetPin(1)->selectedFunction = 1;
  const std::string saved = f.SavedText();
  const std::string port1 = "PORT001 1 1 0 0 0";
  using Values = std::vector<LoadOutcome::UsedValue>;
  const struct {
    const char* what;
    std::string text;
    std::string tag;
    Values used;
  } cases[] = {
      {"a selection read in part", ReplacedOnce(saved, port1, "PORT001 0.5.5 0 1 1 1"), "PORT001", {{1, "0", "0.5.5"}}},
      {"a later value that is a word", ReplacedOnce(saved, port1, "PORT001 0 0 1 x 1"), "PORT001",
       {{1, "0", "0"}, {2, "0", "0"}, {3, "1", "1"}}},
      {"a unit after the last value", ReplacedOnce(saved, port1, "PORT001 0 0 1 1 1V"), "PORT001",
       {{1, "0", "0"}, {2, "0", "0"}, {3, "1", "1"}, {4, "1", "1"}, {5, "1", "1V"}}},
      {"fewer values", ReplacedOnce(saved, port1, "PORT001 0"), "PORT001", {{1, "0", "0"}}},
      {"blanks and tabs between them", ReplacedOnce(saved, port1, "PORT001\t 0 \t1  x"), "PORT001",
       {{1, "0", "0"}, {2, "1", "1"}}},
      {"the last line cut off", saved + "PORT001 0 0 1", "PORT001", {{1, "0", "0"}, {2, "0", "0"}, {3, "1", "1"}}},
      {"the first value a word", ReplacedOnce(saved, port1, "PORT001 x"), "PORT001", {}},
      {"a pin the part does not have", saved + "PORT009 1 x\n", "PORT009", {}},
      {"the clock's first value a word", ReplacedOnce(saved, "CLK 0 0", "CLK x 0"), "CLK", {}},
      {"a comment longer than a pin keeps", saved + "PCOM001 " + std::string(200, 'c') + "\n", "PCOM001",
       {{1, std::string(127, 'c'), std::string(200, 'c')}}},
      {"a record the file holds twice", saved + "CLK 1 1 1.0\n", "CLK", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(f.workFile(), c.text);
    f.dev().GetPin(1)->selectedFunction = 1;
    f.dev().LoadProject();
    EXPECT_EQ(f.dev().lastLoad.unread, 1);
    ASSERT_EQ(f.dev().lastLoad.unreadLines.size(), 1u);
    EXPECT_EQ(f.dev().lastLoad.unreadLines[0].tag, c.tag);
    EXPECT_EQ(f.dev().lastLoad.unreadLines[0].used, c.used);
  }
}

// The program never writes a file without records: an empty one (or one of blank lines) is told
// apart from a file it read, and the device keeps its defaults.
TEST(WorkData, AFileWithoutAnyRecordIsEmpty) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  for (const char* text : {"", "\n", "  \r\n\t\n"}) {
    WriteFile(f.workFile(), text);
    f.dev().LoadProject();
    EXPECT_EQ(f.dev().lastLoad.state, LoadOutcome::kEmpty) << testing::PrintToString(text);
    EXPECT_EQ(f.dev().GetPin(1)->selectedFunction, -1);
  }
}

// A text record never ends with, nor holds, a line end: what was read is what the next save writes
// and what the save after it writes again (a carriage return alone, before a NUL, inside a text; in
// a comment each is a blank).
TEST(WorkData, TextValuesReadBackTheSameEverySave) {
  struct Case {
    const char* what;
    std::string text;
    std::string path, file, comment;
  } cases[] = {
      {"a lone carriage return", "KEIL_prjPath \r\r\nKEIL_prjFile \r\nPCOM001 \r\r\n", "", "", ""},
      {"a carriage return before a NUL", std::string("KEIL_prjPath \r\0x\nPCOM001 \r\0\n", 28), "", "", ""},
      {"carriage returns in and after texts", "KEIL_prjPath /a\rb\r\r\nKEIL_prjFile p\r\r\nPCOM001 c\rd\r\r\n",
       "/ab", "p", "c d "},
      {"a carriage return as the last byte", "KEIL_prjFile q\r", "", "q", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
    WriteFile(f.workFile(), c.text);
    f.dev().LoadProject();
    EXPECT_EQ(f.dev().GetKeilProjectPath(), c.path);
    EXPECT_EQ(f.dev().GetKeilProjectFile(), c.file);
    EXPECT_EQ(std::string(f.dev().GetPin(1)->comment), c.comment);
    const std::string first = f.SavedText();
    auto again = std::make_unique<CommonDevice>();
    again->SetDeviceInfo("Dev", "DIP", 4);
    for (int i = 1; i <= 4; ++i) again->SetPinNames(i, FourPins()[static_cast<size_t>(i - 1)]);
    again->LoadProject();
    ASSERT_TRUE(again->SaveProject());
    std::ifstream in(f.workFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), first);
  }
}

// A failed save keeps the system's reason for the shell to show; the next good save clears it.
TEST(WorkData, FailedSaveKeepsItsReason) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  std::filesystem::create_directory(f.workFile());
  EXPECT_FALSE(f.dev().SaveProject());
  EXPECT_EQ(f.dev().lastSaveFailure, SystemText(EISDIR));
  std::filesystem::remove(f.workFile());
  EXPECT_TRUE(f.dev().SaveProject());
  EXPECT_EQ(f.dev().lastSaveFailure, "");
}

}  // namespace
