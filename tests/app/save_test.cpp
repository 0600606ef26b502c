// The engineer's files: a failed save says which file and why and loses nothing; a project is
// its own two files, in their own letter case; a file that cannot be read is kept, and the
// project opens at the device's defaults, never with another project's settings.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>
#include <typeinfo>

#include "app/DeviceFactory.h"
#include "app/Generate.h"
#include "app/Library.h"
#include "app/Project.h"
#include "app/Shell.h"
#include "app/StartDialog.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/WorkData.h"
#include "platform/SaveInPlace.h"
#include "platform/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LibraryFixture.h"

namespace fs = std::filesystem;

namespace {

std::string SystemText(int e) { return std::generic_category().message(e); }

std::string Joined(const std::vector<ScriptedHost::Shown>& shown) {
  std::string out;
  for (const auto& s : shown) out += (out.empty() ? "" : "#") + s.text;
  return out;
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

std::string WriteFailed(const std::string& path, int error) {
  return "Could not write file.\n" + path + "\n" + SystemText(error);
}

// Two device lines of one class in a fixture library, and an empty project folder.
class SaveFlows : public ::testing::Test {
 protected:
  void SetUp() override {
    lib.Write("Library/dev_A/Package.txt",
              "*Tavel01.h Tavel01 4 DIP\n1 P00/INT0\n2 VDD\n3 VSS\n4 P01\n"
              "*Tavel01.h Tavel02 4 DIP\n1 P00/INT0\n2 VDD\n3 VSS\n4 P01\n");
    lib.Write("Library/dev_A/Tavel01.h", "// header\n");
    lib.Scan();
    folder = GetProjectFolder();
    fs::create_directories(folder);
  }
  void TearDown() override { SetStartDialogRunner({}); }

  std::string P(const std::string& name) const { return (fs::path(folder) / name).string(); }
  std::string Text(const std::string& name) const { return ReadWholeFile(P(name)).value_or("<missing>"); }
  void Put(const std::string& name, const std::string& text) {
    lib.Write(fs::relative(P(name), lib.start()).string(), text);
  }
  void Header(const std::string& name, const std::string& device) { Put(name, ProjectFileText({device, "DIP", 4})); }
  ScriptedHost& host() { return lib.host(); }
  // A damaged working data file whose first record is `first`, last written `hoursAgo` hours ago
  // (so its kept copies have an order).
  void PutDamaged(const std::string& file, const std::string& first, int hoursAgo) {
    fs::remove(P(file));
    Put(file, first + "\n\x01 junk\n");
    fs::last_write_time(P(file), fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
  }
  // The first lines of the regular files of the folder that `pick` names: the kept copies' records.
  std::set<std::string> FirstLines(const std::function<bool(const std::string&)>& pick) const {
    std::set<std::string> out;
    for (const std::string& e : Entries(folder)) {
      struct stat st {};
      if (pick(e) && lstat(P(e).c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.insert(Text(e).substr(0, Text(e).find('\n')));
    }
    return out;
  }
  static bool IsKeptCopyOfB(const std::string& e) { return e.rfind("b.QGW.bak", 0) == 0; }
  std::string LastMessage() { return host().messages.empty() ? "<none>" : host().messages.back().text; }
  static std::string Comment() { return CurrentDevice() ? CurrentDevice()->GetPin(1)->comment : "<no device>"; }
  // The working data of b.QGX, a Tavel01 project the program opened and saved with `comment` on
  // pin 1.
  std::string SavedWithComment(const std::string& comment) {
    Header("b.QGX", "Tavel01");
    EXPECT_TRUE(Load("b.QGX"));
    Shell shell(nullptr);
    shell.CreateFrame();
    CurrentDevice()->SetPinComment(1, comment);
    EXPECT_TRUE(shell.Shutdown());
    return Text("b.QGW");
  }

  // "Load project" on a listed project file; true when it opened.
  static bool Load(const std::string& fileName) {
    StartDialogModel m;
    m.Init();
    for (size_t i = 0; i < m.projects.size(); ++i)
      if (m.projects[i] == fileName) m.SelectProject(static_cast<int>(i));
    if (m.projectIndex < 0 || m.projects[static_cast<size_t>(m.projectIndex)] != fileName) return false;
    m.ClickLoad();
    return m.done;
  }
  // "New or Load Project" choosing a listed project, or a new one.
  static bool SwitchTo(Shell& shell, const std::string& fileName) {
    SetStartDialogRunner([fileName](StartDialogModel& m) {
      for (size_t i = 0; i < m.projects.size(); ++i)
        if (m.projects[i] == fileName) m.SelectProject(static_cast<int>(i));
      m.ClickLoad();
    });
    warningCount = 0;
    return shell.OnNewOrLoadProject();
  }
  static bool SwitchToNew(Shell& shell, const std::string& name) {
    SetStartDialogRunner([name](StartDialogModel& m) {
      m.EditProjectName(name);
      m.ClickNew();
    });
    warningCount = 0;
    return shell.OnNewOrLoadProject();
  }

  LibraryFixture lib;
  std::string folder;
};

// ---- A failed save says so and asks before the settings are dropped ------------------------

TEST_F(SaveFlows, FailedSaveAtExitAsksAndNoKeepsTheSettings) {
  currentDevice = 0;
  ASSERT_TRUE(StartProject("demo", true));
  Shell shell(nullptr);
  shell.CreateFrame();
  CurrentDevice()->SetPinComment(1, "unsaved");
  fs::create_directory(workDataFilePath);  // a directory in the file's place
  EXPECT_FALSE(shell.Shutdown()) << "No: the program stays";
  ASSERT_EQ(host().questions.size(), 1u);
  EXPECT_EQ(host().questions[0].text, WriteFailed(P("demo.QGW"), EISDIR) +
                                          "\n\nThe settings of this project are not saved.\nClose anyway ? (Y/N)");
  EXPECT_EQ(host().questions[0].preset, YesNoDefault::No);
  EXPECT_EQ(Comment(), "unsaved");

  // The engineer clears the way and closes again: now it is written.
  fs::remove(workDataFilePath);
  EXPECT_TRUE(shell.Shutdown());
  EXPECT_EQ(host().questions.size(), 1u);
  EXPECT_NE(Text("demo.QGW").find("PCOM001 unsaved\n"), std::string::npos);

  fs::remove(workDataFilePath);
  fs::create_directory(workDataFilePath);
  host().yesNoAnswers.push_back(true);
  EXPECT_TRUE(shell.Shutdown()) << "Yes: leave without the settings";
}

TEST_F(SaveFlows, FailedSaveAtProjectSwitchAsksFirst) {
  Header("other.QGX", "Tavel02");
  currentDevice = 0;
  ASSERT_TRUE(StartProject("demo", true));
  Shell shell(nullptr);
  shell.CreateFrame();
  CurrentDevice()->SetPinComment(1, "unsaved");
  fs::create_directory(workDataFilePath);
  int dialogs = 0;
  SetStartDialogRunner([&dialogs](StartDialogModel& m) {
    ++dialogs;
    m.Cancel();
  });
  warningCount = 0;
  EXPECT_FALSE(shell.OnNewOrLoadProject());
  EXPECT_EQ(dialogs, 0) << "No: the project stays open, no dialog";
  ASSERT_EQ(host().questions.size(), 1u);
  EXPECT_EQ(host().questions[0].text,
            WriteFailed(P("demo.QGW"), EISDIR) +
                "\n\nThe settings of this project are not saved.\nLeave the project anyway ? (Y/N)");
  EXPECT_EQ(host().questions[0].preset, YesNoDefault::No);
  EXPECT_EQ(projectFilePath, P("demo.QGX"));
  EXPECT_EQ(currentDevice, 0);
  EXPECT_EQ(Comment(), "unsaved");

  host().yesNoAnswers.push_back(true);
  EXPECT_FALSE(shell.OnNewOrLoadProject());
  EXPECT_EQ(dialogs, 1) << "Yes: the dialog opens";
}

TEST_F(SaveFlows, NewProjectThatCannotBeWrittenDoesNotStart) {
  // The project file's place holds a directory; the engineer agrees to replace it.
  fs::create_directory(P("p.QGX"));
  StartDialogModel m;
  m.Init();
  m.EditProjectName("p");
  host().yesNoAnswers.push_back(true);
  m.ClickNew();
  EXPECT_FALSE(m.done);
  EXPECT_EQ(LastMessage(), WriteFailed(P("p.QGX"), EISDIR));
  EXPECT_TRUE(!host().messages.empty() && host().messages.back().icon == MsgIcon::Error);
  EXPECT_EQ(projectFilePath, "");
  EXPECT_EQ(workDataFilePath, "");
  EXPECT_EQ(currentDevice, -1);

  // The project folder cannot be made: a file has its name.
  fs::remove_all(folder);
  lib.Write(fs::relative(folder, lib.start()).string(), "not a folder");
  StartDialogModel n;
  n.Init();
  n.EditProjectName("q");
  n.ClickNew();
  EXPECT_FALSE(n.done);
  EXPECT_EQ(LastMessage(),
            "Can not make the project !\nCould not make folder.\n" + folder + "\n" + SystemText(ENOTDIR));
  EXPECT_EQ(projectFilePath, "");
}

// The same for a user that file permissions apply to (in a child: the tests run as root): a
// project folder it may not write, and a work folder it may not make the project folder in (the
// start folder the work folder falls back to may well be such a one).
TEST_F(SaveFlows, NewProjectWhereItsUserMayNotWriteDoesNotStart) {
  const std::string work = fs::path(folder).parent_path().string();
  struct Case {
    const char* what;
    bool projectFolderThere;
    std::string message;
  };
  const Case cases[] = {
      {"a read-only project folder", true, WriteFailed(P("p.QGX"), EACCES)},
      {"a read-only work folder", false,
       "Can not make the project !\nCould not make folder.\n" + folder + "\n" + SystemText(EACCES)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    if (c.projectFolderThere) fs::create_directories(folder);
    OpenToEveryone(c.projectFolderThere ? folder : work);
    chmod((c.projectFolderThere ? folder : work).c_str(), 0555);
    ChildResult r = RunInChild(
        [&](std::string& out) {
          StartDialogModel m;
          m.Init();
          m.EditProjectName("p");
          m.ClickNew();
          out = std::string(m.done ? "started" : "not started") + "|" + LastMessage() + "|" + projectFilePath;
        },
        10, true);
    chmod(work.c_str(), 0755);
    if (fs::exists(folder)) chmod(folder.c_str(), 0755);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    ASSERT_EQ(r.exitCode, 0) << "the child could not drop its privileges";
    EXPECT_EQ(r.output, "not started|" + c.message + "|");
  }
}

TEST_F(SaveFlows, ProjectNamesTheFileSystemCannotTakeAreRefused) {
  struct Case {
    const char* what;
    std::string name;
    int result;
  };
  const Case cases[] = {
      {"a tab", "tab\tname", -3},
      {"a newline", "two\nlines", -3},
      {"a carriage return", "cr\rx", -3},
      {"a bell", "bell\x07", -3},
      {"DEL", "del\x7f", -3},
      {"256 bytes with the extension", std::string(252, 'n'), -3},
      {"255 bytes with the extension", std::string(251, 'n'), 0},
      {"blanks and letters of other scripts", "my project \xc3\xa9t\xc3\xa9", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareNewProject(c.name), c.result) << c.what;
  // The engineer learns what is wrong with the name.
  const std::pair<std::string, std::string> told[] = {
      {"a\tb", "A project name may not hold control characters."},
      {std::string(253, 'n'), "A project name may have at most 251 bytes here; this one has 253."},
      {"a/b", "A project name may not be \".\" or \"..\", nor hold \"/\" or \"\\\"."},
      {"..", "A project name may not be \".\" or \"..\", nor hold \"/\" or \"\\\"."},
  };
  for (const auto& [name, why] : told) {
    StartDialogModel m;
    m.Init();
    m.EditProjectName(name);
    m.ClickNew();
    EXPECT_FALSE(m.done);
    EXPECT_EQ(LastMessage(), "Can not make the project !\nCheck your project name.\n" + why);
  }
  EXPECT_TRUE(ListProjects().empty());
}

// The fault injection the save must survive. Each condition is made for real: the read-only
// folder for an unprivileged user in a child process (the tests run as root), a write stopped
// part-way by the file size limit as a full disk stops it. The save at exit must name the file
// and the system's reason, and nothing may be lost: the old file stays whole, the settings stay
// in memory, and once the condition is gone the next save writes them.
enum class Fault { ReadOnlyFolder, DirectoryInPlace, WriteStopped, NameAtLimit };

struct FaultCase {
  const char* what;
  Fault fault;
  std::string name;
  int error;  // 0: the save must succeed
};

TEST_F(SaveFlows, SaveFailuresAreToldAndLoseNothing) {
  const FaultCase cases[] = {
      {"a read-only project folder", Fault::ReadOnlyFolder, "ro", EACCES},
      {"a directory in the file's place", Fault::DirectoryInPlace, "dir", EISDIR},
      {"a write stopped part-way", Fault::WriteStopped, "full", EFBIG},
      {"a name at the 255-byte limit", Fault::NameAtLimit, std::string(251, 'n'), 0},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    currentDevice = 0;
    ASSERT_TRUE(StartProject(c.name, true));
    const std::string qgw = P(c.name + ".QGW");
    ASSERT_EQ(workDataFilePath, qgw);
    Shell shell(nullptr);
    shell.CreateFrame();
    CurrentDevice()->SetPinComment(1, "first");
    ASSERT_TRUE(shell.Shutdown());
    const std::string before = Text(c.name + ".QGW");
    ASSERT_NE(before.find("PCOM001 first\n"), std::string::npos);

    CurrentDevice()->SetPinComment(1, "second");
    if (c.fault == Fault::ReadOnlyFolder) {
      OpenToEveryone(folder);
      chmod(folder.c_str(), 0555);
    } else if (c.fault == Fault::DirectoryInPlace) {
      fs::remove(qgw);
      fs::create_directory(qgw);
    }
    host().questions.clear();
    ChildResult r = RunInChild(
        [&](std::string& out) {
          if (c.fault == Fault::WriteStopped) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit small {64, 64};
            setrlimit(RLIMIT_FSIZE, &small);
          }
          bool leave = shell.Shutdown();
          out = std::string(leave ? "leave" : "stay") + "|" + Joined(host().questions) + "|" + Comment();
        },
        10, c.fault == Fault::ReadOnlyFolder);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    ASSERT_EQ(r.exitCode, 0) << "the child could not drop its privileges";
    if (c.error == 0) {
      EXPECT_EQ(r.output, "leave||second");
    } else {
      EXPECT_EQ(r.output, "stay|" + WriteFailed(qgw, c.error) +
                              "\n\nThe settings of this project are not saved.\nClose anyway ? (Y/N)|second");
      if (fs::is_regular_file(qgw)) {
        EXPECT_EQ(Text(c.name + ".QGW"), before) << "the old file is whole";
      }
    }
    // The condition goes; the settings, still in memory, are written at the next try.
    if (c.fault == Fault::ReadOnlyFolder) chmod(folder.c_str(), 0755);
    if (c.fault == Fault::DirectoryInPlace) fs::remove(qgw);
    EXPECT_TRUE(shell.Shutdown());
    EXPECT_NE(Text(c.name + ".QGW").find("PCOM001 second\n"), std::string::npos);
    EXPECT_EQ(Entries(folder), (std::set<std::string>{c.name + ".QGX", c.name + ".QGW"})) << "nothing else left";
    fs::remove(P(c.name + ".QGX"));
    fs::remove(qgw);
  }
}

// In a folder its user may not write, an existing project still opens (to look at, to generate
// from) but the engineer is told its project file could not be rewritten; a deletion says which
// file stayed and why.
TEST_F(SaveFlows, ReadOnlyFolderOpenAndDeleteSaySo) {
  Header("a.QGX", "Tavel01");
  Put("a.QGW", "PCOM001 A\n");
  Header("b.QGX", "Tavel01");
  Put("b.QGW", "x");
  OpenToEveryone(folder);
  chmod(folder.c_str(), 0555);
  ChildResult r = RunInChild(
      [&](std::string& out) {
        out = Load("a.QGX") ? "opened" : "not opened";
        out += "|" + Joined(host().messages);
        host().messages.clear();
        out += DeleteProject("b.QGX") ? "|done" : "|refused";
        out += "|" + Joined(host().messages);
      },
      10, true);
  chmod(folder.c_str(), 0755);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  ASSERT_EQ(r.exitCode, 0) << "the child could not drop its privileges";
  EXPECT_EQ(r.output, "opened|" + WriteFailed(P("a.QGX"), EACCES) + "|done|Could not delete file.\n" + P("b.QGX") +
                          "\n" + SystemText(EACCES) + "#Could not delete file.\n" + P("b.QGW") + "\n" +
                          SystemText(EACCES));
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"a.QGX", "a.QGW", "b.QGX", "b.QGW"}));
}

// A working data file its owner cannot read (mode 200, say, after a slip of chmod) is read-only
// no more after the next save: the owner can always read and write what was saved, so the
// settings reach the next start. One without its owner's write bit is left alone and the save
// says so. Run as an unprivileged user, for whom the bits count.
TEST_F(SaveFlows, TheOwnerCanAlwaysReadWhatWasSaved) {
  OpenToEveryone(folder);
  chmod(folder.c_str(), 0777);
  ChildResult r = RunInChild(
      [&](std::string& out) {
        currentDevice = 0;
        if (!StartProject("w", true)) return;
        Shell shell(nullptr);
        shell.CreateFrame();
        CurrentDevice()->SetPinComment(1, "first");
        if (!shell.Shutdown()) return;
        chmod(P("w.QGW").c_str(), 0200);
        // The next start: the device object is new.
        deviceTable[0] = FreshDeviceLike(*deviceTable[0]);
        if (!Load("w.QGX")) return;
        Shell second(nullptr);
        second.CreateFrame();
        out = Comment() + "|" + std::to_string(host().messages.size()) + "|";
        CurrentDevice()->SetPinComment(1, "second");
        out += second.Shutdown() ? "saved|" : "not saved|";
        struct stat st {};
        stat(P("w.QGW").c_str(), &st);
        out += Fmt("%o|", st.st_mode & 07777);
        host().messages.clear();
        deviceTable[0] = FreshDeviceLike(*deviceTable[0]);
        if (!Load("w.QGX")) return;
        Shell third(nullptr);
        third.CreateFrame();
        out += Comment() + "|" + Joined(host().messages) + "|";
        chmod(P("w.QGW").c_str(), 0444);
        out += third.Shutdown() ? "saved" : Joined(host().questions);
      },
      10, true);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  ASSERT_EQ(r.exitCode, 0) << "the child could not drop its privileges";
  EXPECT_EQ(r.output, "|1|saved|600|second||Could not write file.\n" + P("w.QGW") + "\n" + kReadOnlyReason +
                          "\n\nThe settings of this project are not saved.\nClose anyway ? (Y/N)");
}

// ---- A project is its own two files ---------------------------------------------------------

bool IsProjectFileName(const std::string& f) {
  std::string ext = f.substr(f.size() - 4);
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return ext == ".qgx";
}

TEST_F(SaveFlows, WorkingDataFileBesideEachProjectFile) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string open, workData;
  };
  const Case cases[] = {
      {"as this program writes them", {"a.QGX", "a.QGW"}, "a.QGX", "a.QGW"},
      {"letter-case twins", {"b.QGX", "b.QGW", "b.qgx", "b.qgw"}, "b.qgx", "b.qgw"},
      {"letter-case twins, the other one", {"c.QGX", "c.QGW", "c.qgx", "c.qgw"}, "c.QGX", "c.QGW"},
      {"lower case alone", {"d.qgx", "d.qgw"}, "d.qgx", "d.qgw"},
      {"mixed, one match", {"e.qgx", "e.QGW"}, "e.qgx", "e.QGW"},
      {"mixed, the match belongs to a twin", {"f.qgx", "f.QGX", "f.QGW"}, "f.qgx", "f.qgw"},
      {"mixed, two matches", {"g.qgx", "g.Qgw", "g.qGw"}, "g.qgx", "g.qgw"},
      {"no working data file yet", {"h.QGX"}, "h.QGX", "h.QGW"},
      {"odd letter case", {"i.Qgx", "i.Qgw"}, "i.Qgx", "i.Qgw"},
      // Two project files without their own working data file: the third spelling is neither's.
      {"two claim one other spelling", {"j.QGX", "j.Qgx", "j.qgw"}, "j.QGX", "j.QGW"},
      {"two claim one other spelling, the other one", {"k.QGX", "k.Qgx", "k.qgw"}, "k.Qgx", "k.Qgw"},
  };
  for (const Case& c : cases)
    for (const std::string& f : c.files) {
      if (IsProjectFileName(f)) Header(f, "Tavel01");
      else Put(f, "PCOM001 " + f + "\n");
    }
  for (const Case& c : cases) {
    ASSERT_TRUE(Load(c.open)) << c.what;
    EXPECT_EQ(projectFilePath, P(c.open)) << c.what;
    EXPECT_EQ(workDataFilePath, P(c.workData)) << c.what;
  }
}

TEST_F(SaveFlows, OpeningOneLetterCaseTwinLeavesTheOtherAlone) {
  Header("x.QGX", "Tavel01");
  Put("x.QGW", "PCOM001 A\n");
  Header("x.qgx", "Tavel02");
  Put("x.qgw", "PCOM001 B\n");
  const std::string upperX = Text("x.QGX"), upperW = Text("x.QGW");
  ASSERT_TRUE(Load("x.qgx"));
  EXPECT_EQ(CurrentDevice()->deviceName, "Tavel02");
  EXPECT_TRUE(IsOpenProject("x.qgx"));
  EXPECT_FALSE(IsOpenProject("x.QGX"));
  Shell shell(nullptr);
  shell.CreateFrame();
  EXPECT_EQ(Comment(), "B");
  CurrentDevice()->SetPinComment(1, "B2");
  EXPECT_TRUE(shell.Shutdown());
  EXPECT_NE(Text("x.qgw").find("PCOM001 B2\n"), std::string::npos);
  EXPECT_EQ(Text("x.qgx"), ProjectFileText({"Tavel02", "DIP", 4}));
  EXPECT_EQ(Text("x.QGX"), upperX);
  EXPECT_EQ(Text("x.QGW"), upperW);
  EXPECT_FALSE(DeleteProject("x.qgx")) << "the open project";
  EXPECT_TRUE(DeleteProject("x.QGX")) << "its twin is another project";
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"x.qgx", "x.qgw"}));
}

// A project never touches a file another listed project could open: of two project files that
// both lack their own working data file, neither takes the third spelling, and deleting one
// leaves it.
TEST_F(SaveFlows, NoProjectTouchesAWorkingDataFileTwoCouldClaim) {
  Header("a.QGX", "Tavel01");
  Header("a.Qgx", "Tavel01");
  Put("a.qgw", "PCOM001 whose\n");
  ASSERT_TRUE(Load("a.Qgx"));
  EXPECT_EQ(workDataFilePath, P("a.Qgw"));
  Shell shell(nullptr);
  shell.CreateFrame();
  EXPECT_EQ(Comment(), "");
  EXPECT_TRUE(shell.Shutdown());
  ASSERT_TRUE(SwitchTo(shell, "a.QGX"));
  EXPECT_TRUE(DeleteProject("a.Qgx"));
  EXPECT_EQ(Text("a.qgw"), "PCOM001 whose\n");
  EXPECT_FALSE(fs::exists(P("a.Qgw")));
  EXPECT_FALSE(fs::exists(P("a.Qgx")));
}

TEST_F(SaveFlows, DeleteRemovesOnlyThatProjectsFiles) {
  Header("x.QGX", "Tavel01");
  Put("x.QGW", "A");
  Header("x.qgx", "Tavel01");
  Put("x.qgw", "B");
  Header("y.qgx", "Tavel01");
  Put("y.qgw", "C");
  Header("z.qgx", "Tavel01");
  Put("z.QGW", "D");
  EXPECT_TRUE(DeleteProject("x.qgx"));
  EXPECT_TRUE(DeleteProject("y.qgx"));
  EXPECT_TRUE(DeleteProject("z.qgx"));
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"x.QGX", "x.QGW"}));
  StartDialogModel m;
  m.Init();
  EXPECT_EQ(m.projects, std::vector<std::string>{"x.QGX"});
}

// ---- A file that cannot be read: defaults, a message, a kept copy ----------------------------

// Project "a" is open with a pin comment and multi-file mode; the engineer switches to project
// "b" of the same device, whose working data file cannot be read. Each case runs in a child: a
// FIFO must not hang the suite, and the permission case needs an unprivileged user.
enum class Unreadable { Fifo, Directory, OverLimit, NoPermission };

struct UnreadableCase {
  const char* what;
  Unreadable kind;
  std::string said;  // what the message says of the file, after its path
  bool keeps;        // a directory cannot be overwritten, so it is not copied either
  bool saves;        // only a regular file is replaced: a FIFO stays, and the save says so
  std::string unkept = {};  // why a copy can't be made: the file then stays where it is, not saved over
};

TEST_F(SaveFlows, UnreadableWorkingDataOpensAtDefaultsAndIsKept) {
  const std::string b = P("b.QGW");
  const UnreadableCase cases[] = {
      {"a FIFO", Unreadable::Fifo, "Could not read file.\n" + b + "\nnot a regular file", true, false},
      {"a directory", Unreadable::Directory, "Could not read file.\n" + b + "\n" + SystemText(EISDIR), false, false},
      {"a file of 64 MiB", Unreadable::OverLimit, b + " is too large to be a working data file (64 MiB).", true, true},
      // Another user's file, which the user can't read to copy it: moving it out of the way would
      // leave its owner's next opening without it.
      {"a file its user may not read", Unreadable::NoPermission,
       "Could not read file.\n" + b + "\n" + SystemText(EACCES), true, false, SystemText(EACCES)},
  };
  for (const UnreadableCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    Header("a.QGX", "Tavel01");
    Put("a.QGW", "PCOM001 from A\nB_isSingle 0\n");
    Header("b.QGX", "Tavel01");
    switch (c.kind) {
      case Unreadable::Fifo: ASSERT_EQ(mkfifo(b.c_str(), 0644), 0); break;
      case Unreadable::Directory: fs::create_directory(b); break;
      case Unreadable::OverLimit:
        Put("b.QGW", "");
        fs::resize_file(b, 64u << 20);
        break;
      case Unreadable::NoPermission:
        Put("b.QGW", "PCOM001 secret\n");
        chmod(b.c_str(), 0000);
        // The project files are the child's to rewrite, as its own would be.
        chmod(P("a.QGX").c_str(), 0666);
        chmod(P("b.QGX").c_str(), 0666);
        OpenToEveryone(folder);
        chmod(folder.c_str(), 0777);
        break;
    }
    ChildResult r = RunInChild(
        [&](std::string& out) {
          host().noAnswerDefault = true;
          if (!Load("a.QGX")) return;
          Shell shell(nullptr);
          shell.CreateFrame();
          out = Comment() + "|";
          if (!SwitchTo(shell, "b.QGX")) return;
          out += Comment() + "|" + (B_isSingle ? "single" : "multi") + "|" + Joined(host().messages) + "|" +
                 (fs::exists(fs::symlink_status(P("b.QGW.bak"))) ? "kept" : "not kept");
          // Saved: the program ended without asking whether to drop what could not be saved.
          if (c.keeps)
            out += shell.Shutdown() && host().questions.empty() && fs::is_regular_file(b) ? "|saved" : "|not saved";
        },
        20, c.kind == Unreadable::NoPermission);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    const std::string keptSays =
        !c.unkept.empty()
            ? "\nIt could not be kept beside it now (" + c.unkept + "); it is not saved over until it can be.|not kept"
        : c.keeps ? "\nThe file is kept as \"b.QGW.bak\".|kept"
                  : "|not kept";
    EXPECT_EQ(r.output, "from A||single|" + c.said + "\n\nThe project starts with the device's default settings." +
                            keptSays + (!c.keeps ? "" : c.saves ? "|saved" : "|not saved"));
    if (!c.unkept.empty()) {
      EXPECT_EQ(ReadWholeFile(b), "PCOM001 secret\n") << "the file stays at its name, whole";
    }
    if (c.kind == Unreadable::Fifo) {
      EXPECT_TRUE(fs::is_fifo(b)) << "left as it is";
    }
  }
}

// A file far larger than anything the program writes is no working data file: it is refused by its
// size alone, at once and without being read (a sparse file of terabytes would take hours), and
// kept like any damaged file. Its size is told in the unit that reads best.
TEST_F(SaveFlows, AFileFarLargerThanAnyWorkingDataIsRefusedAtOnce) {
  struct Case {
    uint64_t size;
    const char* told;
  } cases[] = {
      {(1u << 20) + 1, "1.1 MiB"},
      {uint64_t{64} << 20, "64 MiB"},
      {(uint64_t{5} << 30) + (uint64_t{1} << 29), "5.5 GiB"},
      {uint64_t{2} << 40, "2 TiB"},
  };
  Header("b.QGX", "Tavel01");
  const std::string b = P("b.QGW");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    for (const char* kept : {"b.QGW.bak", "b.QGW.bak2", "b.QGW.bak3", "b.QGW.bak4", "b.QGW.bak5"})
      fs::remove(P(kept));
    Put("b.QGW", "PCOM001 from b\n");
    std::error_code ec;
    fs::resize_file(b, c.size, ec);
    if (ec) GTEST_SKIP() << "the file system takes no sparse file of " << c.told << ": " << ec.message();
    host().messages.clear();
    ASSERT_TRUE(Load("b.QGX"));
    Shell shell(nullptr);
    shell.CreateFrame();
    EXPECT_EQ(Comment(), "");
    EXPECT_EQ(lib.Messages(), std::vector<std::string>{b + " is too large to be a working data file (" + c.told +
                                                       ").\n\nThe project starts with the device's default "
                                                       "settings.\nThe file is kept as \"b.QGW.bak\"."});
    EXPECT_EQ(fs::file_size(P("b.QGW.bak")), c.size);
    // Gone only by its own name: the save writes a file of the settings beside the kept one.
    EXPECT_TRUE(shell.Shutdown());
    EXPECT_LT(fs::file_size(b), 4096u);
  }
}

// A project file is two short lines: one far larger (a sparse file of terabytes, which would take
// hours to read) is refused by its size at once, as any project file it can't read.
TEST_F(SaveFlows, AProjectFileFarLargerThanAnyIsRefusedAtOnce) {
  Header("b.QGX", "Tavel01");
  std::error_code ec;
  fs::resize_file(P("b.QGX"), uint64_t{2} << 40, ec);
  if (ec) GTEST_SKIP() << "the file system takes no sparse file of 2 TiB: " << ec.message();
  ProjectHeader h;
  EXPECT_FALSE(ReadProjectHeader(P("b.QGX"), h));
  EXPECT_FALSE(Load("b.QGX"));
  EXPECT_EQ(LastMessage(), "Project file format error !");
}

// The program never writes an empty working data file: one cut to nothing beside its project file
// is told, and the project opens at the device's defaults. It holds nothing to keep.
TEST_F(SaveFlows, AnEmptyWorkingDataFileIsToldAndOpensAtDefaults) {
  Header("a.QGX", "Tavel01");
  Put("a.QGW", "PCOM001 from A\n");
  for (const char* text : {"", "\n", "  \r\n\n"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    Header("b.QGX", "Tavel01");
    Put("b.QGW", text);
    host().messages.clear();
    ASSERT_TRUE(Load("a.QGX"));
    Shell shell(nullptr);
    shell.CreateFrame();
    ASSERT_TRUE(SwitchTo(shell, "b.QGX"));
    EXPECT_EQ(Comment(), "");
    EXPECT_EQ(lib.Messages(), std::vector<std::string>{"The working data file is empty.\n" + P("b.QGW") +
                                                       "\n\nThe project starts with the device's default settings."});
    EXPECT_TRUE(!host().messages.empty() && host().messages.back().icon == MsgIcon::Warning);
    EXPECT_FALSE(fs::exists(P("b.QGW.bak")));
    EXPECT_TRUE(shell.Shutdown());
    EXPECT_NE(Text("b.QGW").find("PORT001"), std::string::npos);
  }
}

TEST_F(SaveFlows, DamagedWorkingDataGetsOneMessageAndAKeptCopy) {
  static const char kDamaged[] = "PCOM001 kept\n\x01\x02 garbage\nCLK 1 0 4000000.0\0junk\nPORT002 1 1";
  const std::string damaged(kDamaged, sizeof kDamaged - 1);
  Header("a.QGX", "Tavel01");
  Put("a.QGW", "PCOM001 from A\n");
  Header("b.QGX", "Tavel01");
  Put("b.QGW", damaged);
  // The three lines that could not be read, named with what was used of them (the values of the
  // cut last one, nothing of the others), and every other record of the part, which the cut file
  // lacks.
  const std::string message =
      "The working data file is damaged: 3 records could not be read (\\x{01}\\x{02} on line 2: nothing of it was "
      "used, CLK on line 3: nothing of it was used, PORT002 on line 4: what could be read of it was used (values 1 "
      "to 2 as 1 1)) and 15 are missing.\n" +
      P("b.QGW") + "\n\nThe project starts with what could be read.\nThe file is kept as \"b.QGW.bak\".";
  // At a project switch.
  ASSERT_TRUE(Load("a.QGX"));
  Shell shell(nullptr);
  shell.CreateFrame();
  ASSERT_TRUE(SwitchTo(shell, "b.QGX"));
  EXPECT_EQ(lib.Messages(), std::vector<std::string>{message});
  EXPECT_TRUE(!host().messages.empty() && host().messages.back().icon == MsgIcon::Warning);
  EXPECT_EQ(Comment(), "kept");
  EXPECT_EQ(Text("b.QGW.bak"), damaged);
  EXPECT_TRUE(shell.Shutdown());
  EXPECT_NE(Text("b.QGW").find("PCOM001 kept\n"), std::string::npos);
  EXPECT_EQ(Text("b.QGW").find("garbage"), std::string::npos);
  EXPECT_EQ(Text("b.QGW.bak"), damaged);

  // At start-up, with an older kept copy already there: a second one beside it.
  Put("b.QGW", damaged);
  host().messages.clear();
  ASSERT_TRUE(Load("b.QGX"));
  Shell again(nullptr);
  again.CreateFrame();
  ASSERT_EQ(lib.Messages().size(), 1u);
  EXPECT_NE(lib.Messages()[0].find("kept as \"b.QGW.bak2\""), std::string::npos) << lib.Messages()[0];
  EXPECT_EQ(Text("b.QGW.bak2"), damaged);
}

// A comment with control characters inside (a NUL, a carriage return) follows the comment rule: they
// are blanks, the file is read whole, and nothing is told or kept.
TEST_F(SaveFlows, AControlCharacterInAPinCommentIsABlankAndNoDamage) {
  std::string text = SavedWithComment("placeholder");
  const std::string withControls("nul\0inside\rand cr", 17);
  text.replace(text.find("placeholder"), std::string("placeholder").size(), withControls);
  Put("b.QGW", text);
  lib.Scan();
  host().messages.clear();
  ASSERT_TRUE(Load("b.QGX"));
  Shell shell(nullptr);
  shell.CreateFrame();
  EXPECT_EQ(lib.Messages(), std::vector<std::string>{});
  EXPECT_EQ(Comment(), "nul inside and cr");
  EXPECT_FALSE(fs::exists(P("b.QGW.bak")));
  EXPECT_TRUE(shell.Shutdown());
  EXPECT_NE(Text("b.QGW").find("\nPCOM001 nul inside and cr\n"), std::string::npos) << Text("b.QGW");
}

// A pin's comment joined to its port line by a tab reads as no comment: the file is told damaged
// and kept before the save at exit writes the project without the comment.
TEST_F(SaveFlows, APinCommentJoinedToItsPortLineIsKeptBeforeTheNextSave) {
  std::string damaged = SavedWithComment("kept");
  const size_t lineEnd = damaged.find("\nPCOM001 kept\n");
  ASSERT_NE(lineEnd, std::string::npos) << damaged;
  damaged[lineEnd] = '\t';
  Put("b.QGW", damaged);
  // The program's next start: its devices hold no comment.
  lib.Scan();
  host().messages.clear();
  ASSERT_TRUE(Load("b.QGX"));
  Shell shell(nullptr);
  shell.CreateFrame();
  EXPECT_EQ(lib.Messages(), std::vector<std::string>{"The working data file is damaged: 1 record is missing.\n" +
                                                     P("b.QGW") +
                                                     "\n\nThe project starts with what could be read.\nThe file is "
                                                     "kept as \"b.QGW.bak\"."});
  EXPECT_EQ(Comment(), "");
  EXPECT_EQ(Text("b.QGW.bak"), damaged);
  EXPECT_TRUE(shell.Shutdown());
  EXPECT_EQ(Text("b.QGW").find("PCOM001"), std::string::npos);
  EXPECT_EQ(Text("b.QGW.bak"), damaged);
}

TEST_F(SaveFlows, NoProjectOpensWithAnotherProjectsSettings) {
  Header("a.QGX", "Tavel01");
  Put("a.QGW", "PCOM001 from A\nB_isSingle 0\n");
  Header("c.QGX", "Tavel01");
  Put("c.QGW", "CLK 0 0 8000000.000000\n");
  ASSERT_TRUE(Load("a.QGX"));
  Shell shell(nullptr);
  shell.CreateFrame();
  ASSERT_EQ(Comment(), "from A");
  ASSERT_FALSE(B_isSingle);
  ASSERT_TRUE(SwitchTo(shell, "c.QGX"));
  EXPECT_EQ(Comment(), "") << "a record c's file does not hold";
  EXPECT_TRUE(B_isSingle);
  ASSERT_TRUE(SwitchTo(shell, "a.QGX"));
  ASSERT_EQ(Comment(), "from A");
  ASSERT_TRUE(SwitchToNew(shell, "n"));
  EXPECT_EQ(Comment(), "") << "a new project";
  EXPECT_TRUE(lib.Messages().empty());
}

// A project file or working data file that is a symbolic link keeps its link: the file it points
// to is written, and a damaged one is kept as it was before the save wrote through the link.
TEST_F(SaveFlows, LinkedProjectFilesKeepTheirLinks) {
  const std::string elsewhere = lib.Path("elsewhere");
  fs::create_directories(elsewhere);
  lib.Write("elsewhere/b.QGX", ProjectFileText({"Tavel01", "DIP", 4}));
  lib.Write("elsewhere/b.QGW", "PCOM001 linked\n\x01 junk\n");
  fs::create_symlink(elsewhere + "/b.QGX", P("b.QGX"));
  fs::create_symlink("../../../../elsewhere/b.QGW", P("b.QGW"));
  ASSERT_EQ(Text("b.QGW"), "PCOM001 linked\n\x01 junk\n") << "the relative link reaches its file";
  ASSERT_TRUE(Load("b.QGX"));
  Shell shell(nullptr);
  shell.CreateFrame();
  ASSERT_EQ(Comment(), "linked");
  CurrentDevice()->SetPinComment(1, "through");
  ASSERT_TRUE(shell.Shutdown());
  EXPECT_TRUE(fs::is_symlink(P("b.QGX")));
  EXPECT_TRUE(fs::is_symlink(P("b.QGW")));
  EXPECT_NE(lib.Read("elsewhere/b.QGW").find("PCOM001 through\n"), std::string::npos);
  EXPECT_EQ(Text("b.QGW.bak"), "PCOM001 linked\n\x01 junk\n");
}

// ---- A new project and the files already there -------------------------------------------------

TEST_F(SaveFlows, NewProjectKeepsAnOrphanWorkingDataFile) {
  Put("o.QGW", "PCOM001 orphan\n");
  StartDialogModel m;
  m.Init();
  m.EditProjectName("o");
  m.ClickNew();
  ASSERT_TRUE(m.done);
  EXPECT_TRUE(host().questions.empty());
  EXPECT_EQ(lib.Messages(), std::vector<std::string>{"A working data file without project file was found.\n" +
                                                     P("o.QGW") +
                                                     "\n\nThe new project starts with the device's default "
                                                     "settings.\nThe file is kept as \"o.QGW.bak\"."});
  EXPECT_EQ(Text("o.QGW.bak"), "PCOM001 orphan\n");
  Shell shell(nullptr);
  shell.CreateFrame();
  EXPECT_EQ(Comment(), "");

  // Replacing a project the engineer chose to overwrite keeps its working data beside it.
  Header("e.QGX", "Tavel01");
  Put("e.QGW", "PCOM001 replaced\n");
  StartDialogModel n;
  n.Init();
  n.EditProjectName("e");
  host().yesNoAnswers.push_back(true);
  n.ClickNew();
  ASSERT_TRUE(n.done);
  EXPECT_FALSE(fs::exists(P("e.QGW")));
  EXPECT_EQ(Text("e.QGW.bak"), "PCOM001 replaced\n");
}

// Overwriting a project is a destructive answer: Enter says No. With Yes, the new project starts
// at the device's defaults, even when it replaces the open project of the same device under the
// same name, and the replaced settings are kept beside it.
TEST_F(SaveFlows, OverwritingAProjectAsksWithNoPresetAndStartsAtDefaults) {
  Header("p.QGX", "Tavel01");
  Put("p.QGW", "PCOM001 old\n");
  ASSERT_TRUE(Load("p.QGX"));
  Shell shell(nullptr);
  shell.CreateFrame();
  ASSERT_EQ(Comment(), "old");
  CurrentDevice()->SetPinComment(1, "newer");

  // No: the dialog stays, and the engineer cancels it; the project is as it was.
  SetStartDialogRunner([](StartDialogModel& m) {
    m.EditProjectName("p");
    m.ClickNew();
    if (!m.done) m.Cancel();
  });
  host().yesNoAnswers.push_back(false);
  EXPECT_FALSE(shell.OnNewOrLoadProject());
  ASSERT_EQ(host().questions.size(), 1u);
  EXPECT_EQ(host().questions[0].text, "Project file exist.\nOver write this ? (Y/N)");
  EXPECT_EQ(host().questions[0].preset, YesNoDefault::No);
  EXPECT_EQ(Comment(), "newer");

  host().yesNoAnswers.push_back(true);
  ASSERT_TRUE(SwitchToNew(shell, "p"));
  EXPECT_EQ(projectFilePath, P("p.QGX"));
  EXPECT_EQ(Comment(), "") << "the replaced project's settings stay behind";
  EXPECT_NE(Text("p.QGW.bak").find("PCOM001 newer\n"), std::string::npos) << "and are kept";
  EXPECT_TRUE(shell.Shutdown());
  EXPECT_EQ(Text("p.QGW").find("newer"), std::string::npos);
}

// A new name that is a listed project's in another letter case (Unicode's, not ASCII's alone) is
// that project: the question, then its own files, never a second project beside it.
TEST_F(SaveFlows, ANewNameInAnotherLetterCaseIsThatProject) {
  const std::string project = "\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82\xe2\x82\xac" "1";  // Проект€1
  const std::string capitals = "\xd0\x9f\xd0\xa0\xd0\x9e\xd0\x95\xd0\x9a\xd0\xa2\xe2\x82\xac" "1";  // ПРОЕКТ€1
  struct Case {
    std::string stem, extension;
    std::vector<std::string> typed;
  } cases[] = {
      {"a", ".qgx", {"a", "A"}},
      {project, ".QGX", {capitals, capitals + ".qgx"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    for (const std::string& e : Entries(folder)) fs::remove(P(e));
    const std::string listed = c.stem + c.extension, workData = c.stem + ".QGW";
    Header(listed, "Tavel02");
    Put(workData, "PCOM001 listed\n");
    for (const std::string& typed : c.typed) {
      SCOPED_TRACE(typed);
      StartDialogModel m;
      m.Init();
      m.EditProjectName(typed);
      host().yesNoAnswers.push_back(false);
      m.ClickNew();
      EXPECT_FALSE(m.done);
      ASSERT_FALSE(host().questions.empty());
      EXPECT_EQ(host().questions.back().text, "Project file exist.\nOver write this ? (Y/N)");
      EXPECT_EQ(Entries(folder), (std::set<std::string>{listed, workData}));
    }
    host().messages.clear();
    StartDialogModel m;
    m.Init();
    m.EditProjectName(c.typed.back());
    host().yesNoAnswers.push_back(true);
    m.ClickNew();
    ASSERT_TRUE(m.done);
    EXPECT_EQ(projectFilePath, P(listed));
    EXPECT_EQ(workDataFilePath, P(workData));
    EXPECT_EQ(Text(listed), ProjectFileText({"Tavel01", "DIP", 4}));
    EXPECT_EQ(Text(workData + ".bak"), "PCOM001 listed\n");
    EXPECT_EQ(Entries(folder), (std::set<std::string>{listed, workData + ".bak"}));
    EXPECT_TRUE(lib.Messages().empty()) << "no working data file without project file";
  }
}

// Which listed project a name is, in any letter case, and only then.
TEST_F(SaveFlows, AListedProjectIsFoundInAnyUnicodeLetterCase) {
  const std::string listed = "\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82\xe2\x82\xac" "1";  // Проект€1
  Header(listed + ".QGX", "Tavel01");
  Header("NEU1.QGX", "Tavel01");
  Header("\xce\x9f\xce\x94\xce\x9f\xce\xa3.qgx", "Tavel01");  // ΟΔΟΣ
  Header("x\xff.QGX", "Tavel01");
  struct Case {
    std::string name, project;
  } cases[] = {
      {"\xd0\x9f\xd0\xa0\xd0\x9e\xd0\x95\xd0\x9a\xd0\xa2\xe2\x82\xac" "1", listed + ".QGX"},  // ПРОЕКТ€1
      {"\xd0\xbf\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82\xe2\x82\xac" "1.qgw", listed + ".QGX"},
      {listed, listed + ".QGX"},
      {"\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82" "1", ""},  // without the euro sign
      {"neu1", "NEU1.QGX"},
      {"NE\xc3\x9c" "1", ""},                                                    // NEÜ1
      {"\xce\xbf\xce\xb4\xce\xbf\xcf\x82", "\xce\x9f\xce\x94\xce\x9f\xce\xa3.qgx"},  // οδος, final sigma
      {"X\xff", "x\xff.QGX"},
      {"x\xfe", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ListedProjectNamed(StripProjectExtension(c.name)), c.project) << c.name;
}

// Kept copies are few: the newest replace the oldest, a file kept already is not kept again, and
// a save never fails because of them.
TEST_F(SaveFlows, KeptCopiesStayFewAndNeverStopASave) {
  Header("b.QGX", "Tavel01");
  for (int i = 0; i < 12; ++i) {
    PutDamaged("b.QGW", "PCOM001 copy" + std::to_string(i), 100 - i);
    for (int again = 0; again < (i == 11 ? 3 : 1); ++again) {
      ASSERT_TRUE(Load("b.QGX"));
      Shell shell(nullptr);
      shell.CreateFrame();
    }
  }
  EXPECT_EQ(FirstLines(IsKeptCopyOfB), (std::set<std::string>{"PCOM001 copy7", "PCOM001 copy8", "PCOM001 copy9", "PCOM001 copy10",
                                         "PCOM001 copy11"}))
      << "the newest five";
  EXPECT_EQ(Entries(folder).size(), 2u + 5u);
  ASSERT_TRUE(Load("b.QGX"));
  Shell shell(nullptr);
  shell.CreateFrame();
  EXPECT_TRUE(shell.Shutdown()) << Joined(host().questions);
  EXPECT_NE(Text("b.QGW").find("PCOM001 copy11\n"), std::string::npos);
}

// A kept-copy name held by something that is not a regular file (a folder, a FIFO) is passed
// over for a free name further on, and such things are left as they are; among the regular
// copies, still only the newest five stay.
TEST_F(SaveFlows, KeptCopiesPassOverNamesThatAreNotRegularFiles) {
  Header("b.QGX", "Tavel01");
  for (const char* name : {"b.QGW.bak", "b.QGW.bak2", "b.QGW.bak3", "b.QGW.bak4", "b.QGW.bak5"})
    fs::create_directory(P(name));
  Put("b.QGW.bak4/inside", "mine\n");
  ASSERT_EQ(mkfifo(P("b.QGW.bak6").c_str(), 0644), 0);
  fs::create_symlink("b.QGX", P("b.QGW.bak7"));
  for (int i = 0; i < 8; ++i) {
    PutDamaged("b.QGW", "PCOM001 copy" + std::to_string(i), 100 - i);
    host().messages.clear();
    ASSERT_TRUE(Load("b.QGX"));
    Shell shell(nullptr);
    shell.CreateFrame();
    ASSERT_EQ(lib.Messages().size(), 1u);
    EXPECT_NE(lib.Messages()[0].find("The file is kept as"), std::string::npos) << lib.Messages()[0];
    CurrentDevice()->SetPinComment(1, "saved" + std::to_string(i));
    EXPECT_TRUE(shell.Shutdown()) << Joined(host().questions);
    EXPECT_NE(Text("b.QGW").find("PCOM001 saved" + std::to_string(i) + "\n"), std::string::npos);
  }
  EXPECT_EQ(FirstLines(IsKeptCopyOfB), (std::set<std::string>{"PCOM001 copy3", "PCOM001 copy4", "PCOM001 copy5", "PCOM001 copy6",
                                         "PCOM001 copy7"}))
      << "the newest five";
  EXPECT_EQ(Entries(folder).size(), 2u + 7u + 5u);
  EXPECT_TRUE(fs::is_directory(P("b.QGW.bak")));
  EXPECT_EQ(Text("b.QGW.bak4/inside"), "mine\n");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(P("b.QGW.bak6"))));
  EXPECT_TRUE(fs::is_symlink(P("b.QGW.bak7")));
  EXPECT_EQ(Text("b.QGX"), ProjectFileText({"Tavel01", "DIP", 4}));
}

// A damaged working data file that is a link to another file system: the kept copy holds the
// target's bytes (no second name can be made there), and the link stays, so the save still writes
// the file it points to.
TEST_F(SaveFlows, ALinkToAnotherFileSystemStaysWhenItsFileIsKept) {
  struct stat here {};
  ASSERT_EQ(stat(folder.c_str(), &here), 0);
  std::string other;
  for (const char* top : {"/dev/shm", "/tmp", "/var/tmp", "/run"}) {
    struct stat st {};
    if (stat(top, &st) == 0 && st.st_dev != here.st_dev && access(top, W_OK) == 0) {
      other = top;
      break;
    }
  }
  if (other.empty()) GTEST_SKIP() << "no second file system to link to";
  std::string made = other + "/brenlo-link-XXXXXX";
  ASSERT_NE(mkdtemp(made.data()), nullptr);
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{made};
  const std::string target = made + "/b.QGW";
  const std::string damaged = "PCOM001 linked\n\x01 junk\n";
  {
    FILE* f = fopen(target.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(damaged.c_str(), f);
    fclose(f);
  }
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  Header("b.QGX", "Tavel01");
  fs::create_symlink(target, P("b.QGW"));
  // Opened and left without a save: the copy is made once, not again at the next opening.
  for (int again = 0; again < 2; ++again) {
    host().messages.clear();
    ASSERT_TRUE(Load("b.QGX"));
    Shell first(nullptr);
    first.CreateFrame();
    ASSERT_EQ(lib.Messages().size(), 1u);
    EXPECT_NE(lib.Messages()[0].find("The file is kept as \"b.QGW.bak\"."), std::string::npos) << lib.Messages()[0];
  }
  ASSERT_EQ(Entries(folder), (std::set<std::string>{"b.QGX", "b.QGW", "b.QGW.bak"}));
  host().messages.clear();
  ASSERT_TRUE(Load("b.QGX"));
  Shell shell(nullptr);
  shell.CreateFrame();
  ASSERT_EQ(Comment(), "linked");
  ASSERT_EQ(lib.Messages().size(), 1u);
  EXPECT_NE(lib.Messages()[0].find("The file is kept as \"b.QGW.bak\"."), std::string::npos) << lib.Messages()[0];
  EXPECT_TRUE(fs::is_symlink(P("b.QGW")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(P("b.QGW.bak"))));
  EXPECT_EQ(Text("b.QGW.bak"), damaged);
  EXPECT_EQ(fs::status(P("b.QGW.bak")).permissions(), fs::perms(0640));
  CurrentDevice()->SetPinComment(1, "through");
  ASSERT_TRUE(shell.Shutdown()) << Joined(host().questions);
  EXPECT_TRUE(fs::is_symlink(P("b.QGW")));
  EXPECT_EQ(fs::read_symlink(P("b.QGW")), target);
  EXPECT_NE(ReadWholeFile(target).value_or("").find("PCOM001 through\n"), std::string::npos);
  EXPECT_EQ(Text("b.QGW.bak"), damaged);

  // Opened again without damage: nothing more is kept.
  host().messages.clear();
  ASSERT_TRUE(Load("b.QGX"));
  Shell again(nullptr);
  again.CreateFrame();
  EXPECT_TRUE(lib.Messages().empty());
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"b.QGX", "b.QGW", "b.QGW.bak"}));
}

// Two projects whose names only fit the folder without a kept-copy ending, and differ only in
// their last byte, keep their copies apart: neither replaces the other's.
TEST_F(SaveFlows, KeptCopiesOfLongNamesNeverMeet) {
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 20);
  const std::string stems[] = {std::string(static_cast<size_t>(limit) - 5, 'x') + "a",
                               std::string(static_cast<size_t>(limit) - 5, 'x') + "b"};
  for (const std::string& stem : stems) {
    ASSERT_EQ(ProjectNameProblem(stem), "");
    Header(stem + ".QGX", "Tavel01");
  }
  // Five damaged openings of the first, then two of the second.
  for (int round = 0; round < 7; ++round) {
    const std::string& stem = stems[round < 5 ? 0 : 1];
    PutDamaged(stem + ".QGW", "PCOM001 " + stem.substr(stem.size() - 1) + std::to_string(round), 100 - round);
    host().messages.clear();
    ASSERT_TRUE(Load(stem + ".QGX"));
    Shell shell(nullptr);
    shell.CreateFrame();
    ASSERT_EQ(lib.Messages().size(), 1u);
    EXPECT_NE(lib.Messages()[0].find("The file is kept as"), std::string::npos) << lib.Messages()[0];
    EXPECT_TRUE(shell.Shutdown()) << Joined(host().questions);
  }
  for (const std::string& e : Entries(folder)) EXPECT_LE(e.size(), static_cast<size_t>(limit));
  const auto isKept = [](const std::string& e) { return e.find(".bak") != std::string::npos; };
  EXPECT_EQ(FirstLines(isKept), (std::set<std::string>{"PCOM001 a0", "PCOM001 a1", "PCOM001 a2", "PCOM001 a3", "PCOM001 a4",
                                         "PCOM001 b5", "PCOM001 b6"}));
  EXPECT_EQ(Entries(folder).size(), 4u + 7u);
}

// Names outside plain ASCII are the names as typed, in UTF-8: listed, opened, saved, proposed for
// the Keil project and deleted under the same bytes, and two of them never become one file.
TEST_F(SaveFlows, NamesOutsideAsciiAreKeptAsTyped) {
  const std::string names[] = {"\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82\xe2\x82\xac" "1",
                               "\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82\xe2\x82\xac" "2",
                               "Pr\xc3\xbc" "fung"};
  for (const std::string& name : names) {
    StartDialogModel m;
    m.Init();
    m.EditProjectName(name);
    m.ClickNew();
    ASSERT_TRUE(m.done) << name;
    EXPECT_EQ(projectFilePath, P(name + ".QGX"));
    Shell shell(nullptr);
    shell.CreateFrame();
    CurrentDevice()->SetPinComment(1, name);
    EXPECT_EQ(SaveOpenProject(), "");
  }
  StartDialogModel m;
  m.Init();
  EXPECT_EQ(std::set<std::string>(m.projects.begin(), m.projects.end()),
            (std::set<std::string>{names[0] + ".QGX", names[1] + ".QGX", names[2] + ".QGX"}));
  ASSERT_TRUE(Load(names[0] + ".QGX"));
  Shell shell(nullptr);
  shell.CreateFrame();
  EXPECT_EQ(Comment(), names[0]);
  host().saveAnswers.push_back(std::nullopt);
  EXPECT_FALSE(GenerateProject());
  ASSERT_EQ(host().saveRequests.size(), 1u);
  EXPECT_EQ(host().saveRequests[0].fileName, names[0] + ".Uv2");
  EXPECT_TRUE(DeleteProject(names[2] + ".QGX"));
  EXPECT_EQ(Entries(folder).count(names[2] + ".QGX") + Entries(folder).count(names[2] + ".QGW"), 0u);
  EXPECT_EQ(Entries(folder).size(), 4u);
}

// A listed project is a file of the folder whatever its name holds: a backslash is an ordinary
// character here, so the project opens and deletes like any other.
TEST_F(SaveFlows, AListedProjectWithABackslashOpensAndDeletes) {
  Header("a\\b.QGX", "Tavel01");
  Put("a\\b.QGW", "PCOM001 slash\n");
  Header("c.QGX", "Tavel01");
  ASSERT_TRUE(Load("a\\b.QGX"));
  Shell shell(nullptr);
  shell.CreateFrame();
  EXPECT_EQ(Comment(), "slash");
  ASSERT_TRUE(SwitchTo(shell, "c.QGX"));
  StartDialogModel m;
  m.Init();
  for (size_t i = 0; i < m.projects.size(); ++i)
    if (m.projects[i] == "a\\b.QGX") m.SelectProject(static_cast<int>(i));
  host().yesNoAnswers.push_back(true);
  m.ClickDelete();
  EXPECT_EQ(m.projects, std::vector<std::string>{"c.QGX"});
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"c.QGX"}));
}

// The dialog lists the folder when it opens and after a deletion, not at every selection: the
// date beside the list is the one the list was ordered by.
TEST_F(SaveFlows, SelectionListsTheFolderOncePerRefresh) {
  Header("a.QGX", "Tavel01");
  Header("b.QGX", "Tavel01");
  Header("c.QGX", "Tavel01");
  auto now = fs::file_time_type::clock::now();
  fs::last_write_time(P("a.QGX"), now - std::chrono::hours(3));
  fs::last_write_time(P("b.QGX"), now - std::chrono::hours(2));
  fs::last_write_time(P("c.QGX"), now - std::chrono::hours(1));
  StartDialogModel m;
  m.Init();
  ASSERT_EQ(m.projects, (std::vector<std::string>{"c.QGX", "b.QGX", "a.QGX"}));
  m.SelectProject(1);
  const std::string bDate = m.infoDate;
  fs::last_write_time(P("b.QGX"), now - std::chrono::hours(30));
  m.SelectProject(0);
  m.SelectProject(1);
  EXPECT_EQ(m.infoDate, bDate);
  m.projectIndex = 0;
  host().yesNoAnswers.push_back(true);
  m.ClickDelete();
  ASSERT_EQ(m.projects, (std::vector<std::string>{"a.QGX", "b.QGX"})) << "listed again";
  m.SelectProject(1);
  EXPECT_NE(m.infoDate, bDate);
}

// ---- A save in place: a file the user may write but could not give a new file's place ---------

constexpr uid_t kNobody = 65534;
constexpr gid_t kTeam = 4242;

// Drops a child to the unprivileged user with `groups` as its only supplementary groups; exit
// code 77 when the machine refuses.
void DropTo(const std::vector<gid_t>& groups) {
  if (setgroups(groups.size(), groups.empty() ? nullptr : groups.data()) != 0 || setgid(kNobody) != 0 ||
      setuid(kNobody) != 0)
    _exit(77);
  UseOwnStateFolder();
}

struct stat LStat(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

// Every message shown, with whether it came as a warning.
std::string JoinedWithIcons(const std::vector<ScriptedHost::Shown>& shown) {
  std::string out;
  for (const auto& s : shown)
    out += (out.empty() ? "" : "#") + std::string(s.icon == MsgIcon::Warning ? "W:" : "?:") + s.text;
  return out;
}

// A damaged working data file that the save can only write in place (a new file could not be
// given its group, or its owner): the copy kept at the opening is a file of its own, so after the
// save rewrote the file it still holds the damaged bytes. The user's own file of a group she is
// not in, in her own folder, and a colleague's file she writes through their shared group.
TEST_F(SaveFlows, ADamagedFileKeptAtTheOpeningStaysWhenTheSaveGoesInPlace) {
  struct Case {
    const char* what;
    uid_t owner;        // of the folder and both files
    gid_t group;        // of the folder and the project file
    gid_t workDataGroup;
    mode_t folderMode;
    std::vector<gid_t> groups;  // the saving user's supplementary groups
  };
  const Case cases[] = {
      {"the user's own file of group root", kNobody, kNobody, 0, 0755, {}},
      {"a colleague's file through a shared group", 0, kTeam, kTeam, 0775, {kTeam}},
  };
  const std::string damaged = "PCOM001 damaged\n\x01 junk\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    OpenToEveryone(folder);
    ASSERT_EQ(chown(folder.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    Header("t5.QGX", "Tavel01");
    ASSERT_EQ(chown(P("t5.QGX").c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(P("t5.QGX").c_str(), 0664), 0);
    Put("t5.QGW", damaged);
    ASSERT_EQ(chown(P("t5.QGW").c_str(), c.owner, c.workDataGroup), 0);
    ASSERT_EQ(chmod(P("t5.QGW").c_str(), 0664), 0);
    const struct stat before = LStat(P("t5.QGW"));
    host().messages.clear();
    host().questions.clear();
    ChildResult r = RunInChild([&](std::string& out) {
      DropTo(c.groups);
      if (!Load("t5.QGX")) {
        out = "not opened|" + Joined(host().messages);
        return;
      }
      Shell shell(nullptr);
      shell.CreateFrame();
      out = Comment() + "|" + JoinedWithIcons(host().messages) + "|";
      CurrentDevice()->SetPinComment(1, "saved in place");
      out += shell.Shutdown() ? "saved" : Joined(host().questions);
    });
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    if (r.exitCode == 77 && !c.groups.empty()) GTEST_SKIP() << "the machine refuses the child a supplementary group";
    ASSERT_EQ(r.exitCode, 0) << "the child could not drop its privileges";
    const std::string told = "\n" + P("t5.QGW") +
                             "\n\nThe project starts with what could be read.\nThe file is kept as \"t5.QGW.bak\".";
    EXPECT_EQ(r.output.rfind("damaged|W:The working data file is damaged: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(told + "|saved"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find('#'), std::string::npos) << "one message: " << r.output;

    const struct stat after = LStat(P("t5.QGW"));
    EXPECT_EQ(after.st_ino, before.st_ino) << "the save went in place";
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.workDataGroup);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_NE(Text("t5.QGW").find("PCOM001 saved in place\n"), std::string::npos) << Text("t5.QGW");
    EXPECT_EQ(Text("t5.QGW").find("junk"), std::string::npos);
    EXPECT_EQ(Text("t5.QGW.bak"), damaged) << "the kept copy holds the damaged original";
    EXPECT_NE(LStat(P("t5.QGW.bak")).st_ino, after.st_ino);
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"t5.QGX", "t5.QGW", "t5.QGW.bak"}));
  }
}

// A save in place cut off by a crash, and the opening that follows. Once the journal of the new
// contents is whole (among the user's own records), the opening finishes a write that had begun
// and tells the engineer which file holds what (the copy of the old contents joins the kept
// copies); one that had not touched the file yet leaves it as it is, and the engineer is told
// where the text that save was writing is kept; killed before the journal was whole, the file
// still holds its old contents whole and nothing is claimed. Either way the project opens with whole contents, and
// the next save leaves nothing of the crashed one's beside the file. The user's own file of group
// root in her own folder, saved and opened as that user.
TEST_F(SaveFlows, ASaveInPlaceCutOffByACrashIsFinishedAndToldAtTheNextOpening) {
  enum class At { JournalRename, FileWrite, FileTruncate };
  struct Case {
    const char* what;
    At at;
    bool finished;  // the opening finds a whole journal
  };
  const Case cases[] = {
      {"killed before the journal has its name", At::JournalRename, false},
      {"killed with the journal whole, before the file is written", At::FileWrite, true},
      {"killed with the file written, before it is cut to length", At::FileTruncate, true},
  };
  const std::string oldComment = "old contents, longer than the new ones";
  const std::string qgw = P("t6.QGW"), oldCopy = P("t6.QGW.old~"), kept = P("t6.QGW.bak");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    OpenToEveryone(folder);
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    currentDevice = 0;
    deviceTable[0] = FreshDeviceLike(*deviceTable[0]);
    ASSERT_TRUE(StartProject("t6", true));
    Shell opened(nullptr);
    opened.CreateFrame();
    CurrentDevice()->SetPinComment(1, oldComment);
    ASSERT_EQ(SaveOpenProject(), "");
    const std::string old = Text("t6.QGW");
    ASSERT_NE(old.find("PCOM001 " + oldComment + "\n"), std::string::npos);
    ASSERT_EQ(chown(P("t6.QGX").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(qgw.c_str(), kNobody, 0), 0);
    ASSERT_EQ(chmod(qgw.c_str(), 0664), 0);
    const struct stat before = LStat(qgw);
    const std::string journal = RecordOf(kNobody, qgw);
    ASSERT_NE(journal, "");

    std::string atKill;
    ChildResult r = RunTraced([] { DropTo({}); },
                              [&](std::string& out) {
                                CurrentDevice()->SetPinComment(1, "new");
                                out = SaveOpenProject();
                              },
                              [&](int, long number) {
                                const bool journalThere = fs::exists(journal), oldThere = fs::exists(oldCopy);
                                bool now = false;
                                switch (c.at) {
                                  case At::JournalRename:
                                    now = !oldThere && !journalThere &&
                                          (number == SYS_rename || number == SYS_renameat || number == SYS_renameat2);
                                    break;
                                  case At::FileWrite: now = journalThere && number == SYS_write; break;
                                  case At::FileTruncate: now = journalThere && number == SYS_ftruncate; break;
                                }
                                if (!now) return CallFate{};
                                atKill = Text("t6.QGW");
                                return CallFate{CallFate::kKill, 0};
                              });
    if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
    ASSERT_NE(r.exitCode, 77) << "the child could not drop its privileges";
    ASSERT_FALSE(r.exited) << "the save ran to its end: " << r.output;
    ASSERT_EQ(r.signal, SIGKILL);
    ASSERT_EQ(fs::exists(journal), c.finished);
    if (c.at == At::FileTruncate) {
      // The new contents are shorter: over the old ones, not yet cut to their length, they are a mix.
      ASSERT_NE(atKill.find("PCOM001 new\n"), std::string::npos) << "the file was written";
      ASSERT_EQ(atKill.size(), old.size()) << "and not cut to length";
    } else {
      ASSERT_EQ(atKill, old);
    }

    // The next start, as the same user: a fresh device object, the project chosen in the dialog.
    host().messages.clear();
    host().questions.clear();
    ChildResult next = RunInChild(
        [&](std::string& out) {
          deviceTable[0] = FreshDeviceLike(*deviceTable[0]);
          if (!Load("t6.QGX")) {
            out = "not opened|" + Joined(host().messages);
            return;
          }
          Shell shell(nullptr);
          shell.CreateFrame();
          out = Comment() + "|" + JoinedWithIcons(host().messages) + "|";
          out += fs::exists(journal) ? "journal left|" : "no journal|";
          out += fs::exists(oldCopy) ? "copy left|" : "";
          out += ReadWholeFile(kept) == old ? "old copy|" : "no old copy|";
          CurrentDevice()->SetPinComment(1, "after");
          out += shell.Shutdown() ? "saved" : Joined(host().questions);
        },
        10, true);
    ASSERT_TRUE(next.exited) << "signal " << next.signal;
    ASSERT_EQ(next.exitCode, 0) << "the child could not drop its privileges";
    if (c.at == At::FileWrite) {
      // The file still held its old contents whole: never written from the journal, which retires;
      // what the save was writing is kept among the user's records, where she is told.
      const std::string mark = "What that save was writing is in ";
      const size_t at = next.output.find(mark);
      ASSERT_NE(at, std::string::npos) << next.output;
      const std::string unsaved = next.output.substr(at + mark.size(), next.output.find(".\n", at) - at - mark.size());
      EXPECT_EQ(next.output, oldComment + "|W:The last save of " + qgw +
                                 " was cut off before it had changed the file: the file holds what it held before "
                                 "that save, and is not written from it.\nNothing was changed: the file opens as it "
                                 "is.\n" + mark + unsaved + ".\nWhat the file held before that save is kept in " +
                                 kept + ".|no journal|old copy|saved");
      EXPECT_NE(ReadWholeFile(unsaved).value_or("").find("PCOM001 new\n"), std::string::npos);
    } else if (c.finished) {
      EXPECT_EQ(next.output, "new|W:The last save of " + qgw +
                                 " was cut off before it was done (the program stopped during it). It has now been "
                                 "finished: the file holds what was saved.\nWhat the file held before that save is "
                                 "kept in " + kept + ".|no journal|old copy|saved");
    } else {
      // Nothing is claimed.
      EXPECT_EQ(next.output, oldComment + "||no journal|no old copy|saved");
    }
    const struct stat after = LStat(qgw);
    EXPECT_EQ(after.st_ino, before.st_ino) << "every save went in place";
    EXPECT_EQ(after.st_gid, 0u);
    EXPECT_NE(Text("t6.QGW").find("PCOM001 after\n"), std::string::npos);
    for (const std::string& e : Entries(folder))
      EXPECT_TRUE(e == "t6.QGX" || e == "t6.QGW" || (c.finished && e == "t6.QGW.bak") || e.rfind(".~brenlo", 0) == 0)
          << e << " left beside the file";
  }
}

// A save in place cut off by a crash, of a file removed since: the next start tells the engineer,
// once, where the text that save was writing is kept, and nothing of that save is left to tell.
TEST_F(SaveFlows, TheNextStartTellsOnceOfACutOffSaveOfAFileRemovedSince) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  OpenToEveryone(folder);
  ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  const std::string file = P("t7.QGW");
  Put("t7.QGW", "PCOM001 old\n");
  ASSERT_EQ(chown(file.c_str(), kNobody, 0), 0);
  ASSERT_EQ(chmod(file.c_str(), 0664), 0);
  const std::string journal = RecordOf(kNobody, file);
  ChildResult r = RunTraced([] { DropTo({}); },
                            [&](std::string& out) { out = WriteFileAtomically(file, "PCOM001 new\n") ? "written" : "not"; },
                            [&](int, long number) {
                              return fs::exists(journal) && number == SYS_ftruncate ? CallFate{CallFate::kKill, 0}
                                                                                    : CallFate{};
                            });
  if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
  ASSERT_FALSE(r.exited) << r.output;
  ASSERT_TRUE(fs::exists(journal));
  fs::remove(file);
  // A start as that user, cancelled at the project selection.
  auto start = [&] {
    host().messages.clear();
    ChildResult s = RunInChild(
        [&](std::string& out) {
          out = Shell::StartUp() ? "started|" : "ended|";
          out += JoinedWithIcons(host().messages);
        },
        10, true);
    EXPECT_EQ(s.exitCode, 0) << "the child could not drop its privileges";
    return s.output;
  };
  const std::string first = start();
  const std::string told = "ended|W:The last save of " + file +
                           " was cut off before it was done, and the file is no longer there.\nWhat that save was "
                           "writing is in ";
  ASSERT_EQ(first.rfind(told, 0), 0u) << first;
  const std::string unsaved = first.substr(told.size(), first.find(".\n", told.size()) - told.size());
  EXPECT_EQ(ReadWholeFile(unsaved).value_or(""), "PCOM001 new\n");
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(start(), "ended|");
}

// A second instance of hers saves the file before any opening looked at the journal of her save
// that was cut off (before it changed the file, or part-way through its write): that save puts the
// journal away, and the next start tells her once where what the cut-off save was writing is kept;
// neither her next opening nor a later start tells it again.
TEST_F(SaveFlows, ASaveThatPutsAwayACutOffSaveHasHerToldWhereItsTextIs) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  OpenToEveryone(folder);
  ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  const std::string file = P("t8.QGW");
  for (const long cutAt : {long{SYS_write}, long{SYS_ftruncate}}) {
    SCOPED_TRACE(cutAt == SYS_write ? "cut off before the file changed" : "cut off part-way");
    Put("t8.QGW", "PCOM001 old, and longer than the new\n");
    ASSERT_EQ(chown(file.c_str(), kNobody, 0), 0);
    ASSERT_EQ(chmod(file.c_str(), 0664), 0);
    const std::string journal = RecordOf(kNobody, file);
    ChildResult r = RunTraced([] { DropTo({}); },
                              [&](std::string& out) { out = WriteFileAtomically(file, "PCOM001 new\n") ? "written" : "not"; },
                              [&](int, long number) {
                                return fs::exists(journal) && number == cutAt ? CallFate{CallFate::kKill, 0} : CallFate{};
                              });
    if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
    ASSERT_FALSE(r.exited) << r.output;
    ASSERT_TRUE(fs::exists(journal));
    ChildResult again = RunInChild(
        [&](std::string& out) {
          UseOwnStateFolder();
          std::string reason;
          out = WriteFileAtomically(file, "PCOM001 again\n", &reason) ? "written" : reason;
        },
        10, true);
    ASSERT_EQ(again.output, "written");
    EXPECT_FALSE(fs::exists(journal));
    auto start = [&] {
      host().messages.clear();
      ChildResult s = RunInChild(
          [&](std::string& out) {
            out = Shell::StartUp() ? "started|" : "ended|";
            FinishInterruptedSave(file, [](const std::string& told) { Host().ShowMessage(told, MsgIcon::Warning); });
            out += JoinedWithIcons(host().messages);
          },
          10, true);
      EXPECT_EQ(s.exitCode, 0) << "the child could not drop its privileges";
      return s.output;
    };
    const std::string first = start();
    const std::string mark = "What the earlier save was writing is in ";
    const size_t at = first.find(mark);
    ASSERT_NE(at, std::string::npos) << first;
    EXPECT_EQ(first.find(mark, at + 1), std::string::npos) << "told twice: " << first;
    EXPECT_NE(first.find(file), std::string::npos) << first;
    EXPECT_NE(first.find("a later save of that file put it away: the file holds the later save."), std::string::npos)
        << first;
    const std::string unsaved = first.substr(at + mark.size(), first.find(".\n", at) - at - mark.size());
    EXPECT_EQ(ReadWholeFile(unsaved).value_or(""), "PCOM001 new\n") << first;
    EXPECT_EQ(ReadWholeFile(file).value_or(""), "PCOM001 again\n");
    EXPECT_EQ(start(), "ended|");
  }
}

// ---- Special files in a file's place ----------------------------------------------------------

TEST_F(SaveFlows, SpecialFilesAreNeverWaitedOn) {
  ASSERT_EQ(mkfifo(P("f.QGX").c_str(), 0644), 0);
  fs::create_directory(P("d.QGX"));
  Header("ok.QGX", "Tavel01");
  fs::create_directories(lib.Path("Library/dev_B"));
  ASSERT_EQ(mkfifo(lib.Path("Library/dev_B/Package.txt").c_str(), 0644), 0);
  ChildResult r = RunInChild(
      [&](std::string& out) {
        for (const ProjectFileInfo& f : ListProjects()) out += f.fileName + " ";
        ProjectHeader h;
        out += ReadProjectHeader(P("f.QGX"), h) ? "read|" : "refused|";
        out += OpenProject("f.QGX") ? "opened|" : "not opened|";
        ScanDeviceLibrary();
        out += std::to_string(DeviceCount());
      },
      5);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.output, "ok.QGX refused|not opened|2");
}

// ---- Every part's own file reads back whole, and a fresh device is the scan's --------------------

TEST(SampleLibrary, EverySavedFileReadsBackWholeAndAFreshDeviceIsTheScans) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  ASSERT_GT(DeviceCount(), 70);
  workDataFilePath = lib.Path("w.QGW");
  for (int i = 0; i < DeviceCount(); ++i) {
    CDev_Parent& d = *deviceTable[static_cast<size_t>(i)];
    SCOPED_TRACE(d.deviceName + " " + d.packageName);
    currentDevice = i;
    std::unique_ptr<CDev_Parent> fresh = FreshDeviceLike(d);
    const CDev_Parent& made = *fresh;
    EXPECT_EQ(typeid(made), typeid(d));
    EXPECT_EQ(fresh->GetPartVariant(), d.GetPartVariant());
    EXPECT_EQ(fresh->libraryFolder, d.libraryFolder);
    fs::remove(workDataFilePath);
    d.SaveProject();
    ASSERT_EQ(d.lastSaveFailure, "");
    const std::string scanned = lib.Read("w.QGW");
    if (scanned == "<missing>") continue;  // a plain device keeps no settings
    d.LoadProject();
    EXPECT_EQ(d.lastLoad.state, LoadOutcome::kRead);
    EXPECT_EQ(d.lastLoad.unread, 0) << scanned;
    EXPECT_EQ(d.lastLoad.missing, 0) << scanned;
    fresh->SaveProject();
    EXPECT_EQ(lib.Read("w.QGW"), scanned);
  }
  EXPECT_TRUE(lib.Messages().empty());
}

}  // namespace
