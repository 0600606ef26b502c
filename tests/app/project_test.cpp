/*
 * Checks how projects are parsed, started, opened, prepared and deleted, first through the free
 * functions and then through the start dialog's model. The fixture sets up a small device library
 * and a project folder; a test puts files there, makes a call or presses a button, then looks at
 * the disk, at the globals currentDevice, projectFilePath and workDataFilePath, and at the
 * messages and questions the scripted host recorded. Yes/no answers have to be queued before the
 * call that asks. Device numbers are positions in the scanned table, so they depend on the rows
 * SetUp writes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Project.h"
#include "app/StartDialog.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "tests/support/LibraryFixture.h"

namespace fs = std::filesystem;

namespace {

// One text for the header parser. The expected header h counts only where ok is true; refused
// texts leave it empty.
struct HeaderCase {
  const char* what;
  std::string text;
  bool ok;
  ProjectHeader h;
};

TEST(ProjectFile, HeaderRules) {
  // The rest of the first line is free: a version and date, "V1" or nothing at all pass, but 600
  // extra characters do not. The NUL case gives its length, 28, because a string built from the
  // bare literal would stop at the NUL and lose the " 9" and line end after it.
  const HeaderCase cases[] = {
      {"written form", "Yvor-ZRG-Tolq V1.070.00 20210108\nTavel01 LQFP 32\n", true, {"Tavel01", "LQFP", 32}},
      {"commas and tabs", "Yvor-ZRG-Tolq\nTavel01,\tLQFP,32\n", true, {"Tavel01", "LQFP", 32}},
      {"CR LF", "Yvor-ZRG-Tolq V1\r\nTavel01 LQFP 32\r\n", true, {"Tavel01", "LQFP", 32}},
      {"magic in other letter case", "yvor-zrg-tolq V1\nTavel01 LQFP 32\n", false, {}},
      {"second line without line end", "Yvor-ZRG-Tolq V1\nTavel01 LQFP 32", false, {}},
      {"pin count missing", "Yvor-ZRG-Tolq V1\nTavel01 LQFP\n", false, {}},
      {"pin count not a number", "Yvor-ZRG-Tolq V1\nTavel01 LQFP many\n", false, {}},
      {"empty second line", "Yvor-ZRG-Tolq V1\n\n", false, {}},
      {"empty file", "", false, {}},
      {"a NUL byte ends the line", std::string("Yvor-ZRG-Tolq\nDev SOP 20\0 9\n", 28), true, {"Dev", "SOP", 20}},
      {"overlong first line", "Yvor-ZRG-Tolq " + std::string(600, 'x') + "\nTavel01 LQFP 32\n", false, {}},
  };
  for (const HeaderCase& c : cases) {
    ProjectHeader h;
    EXPECT_EQ(ParseProjectHeader(c.text, h), c.ok) << c.what;
    // Fields are compared only after a success, so nothing is demanded of what a refused text
    // leaves in the header.
    if (c.ok) {
      EXPECT_EQ(h.deviceName, c.h.deviceName) << c.what;
      EXPECT_EQ(h.packageName, c.h.packageName) << c.what;
      EXPECT_EQ(h.pinCount, c.h.pinCount) << c.what;
    }
  }
  EXPECT_EQ(ProjectFileText({"Tavel01", "LQFP", 32}), "Yvor-ZRG-Tolq V1.070.00 20210108\nTavel01 LQFP 32\n");
  ProjectHeader back;
  EXPECT_TRUE(ParseProjectHeader(ProjectFileText({"Dev", "SOP", 20}), back));
  EXPECT_EQ(back.deviceName, "Dev");
}

// Two devices in the table and a project folder in a temporary documents folder.
class Projects : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests count on this row order: 0 is Tavel01 8 DIP, 1 is Tavel01 20 SOP and 3 is Tavel02
    // 8 DIP. A row added or moved here shifts those numbers and changes the dialog's lists.
    lib.Write("Library/dev_A/Package.txt",
              "*Tavel01.h Tavel01 8 DIP\n*Tavel01.h Tavel01 20 SOP\n*Tavel01.h Tavel01 100 LQFP\n"
              "*Tavel02.h Tavel02 8 DIP\n*Nistra01.h Nis 8 DIP\n");
    lib.Scan();
    folder = GetProjectFolder();
    fs::create_directories(folder);
  }
  // Puts a file in the project folder and dates it age hours back, so that newest-first order
  // doesn't hang on how fast a test writes. The time is set last because writing the file would
  // set it to now again.
  std::string Write(const std::string& name, const std::string& text, int age) {
    std::string p = (fs::path(folder) / name).string();
    lib.Write(fs::relative(p, lib.start()).string(), text);
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(age));
    return p;
  }
  ScriptedHost& host() { return lib.host(); }
  LibraryFixture lib;
  std::string folder;
};

TEST_F(Projects, StartStripsTheExtensionInAnyLetterCase) {
  // Only one extension comes off, .QGX or .QGW alike: "p4.QGX.QGX" keeps the stem "p4.QGX" and its
  // project file is "p4.QGX.QGX" again. A bare ".QGX" leaves an empty stem.
  struct Case {
    const char* name;
    const char* stem;
  } cases[] = {{"p1.QGX", "p1"}, {"p2.qgw", "p2"}, {"p3", "p3"}, {"p4.QGX.QGX", "p4.QGX"}, {".QGX", ""}};
  currentDevice = 0;
  for (const Case& c : cases) {
    StartProject(c.name, false);
    EXPECT_EQ(projectFilePath, (fs::path(folder) / (std::string(c.stem) + ".QGX")).string()) << c.name;
    EXPECT_EQ(workDataFilePath, (fs::path(folder) / (std::string(c.stem) + ".QGW")).string()) << c.name;
    EXPECT_EQ(lib.Read(fs::relative(projectFilePath, lib.start()).string()), ProjectFileText({"Tavel01", "DIP", 8}));
  }
}

TEST_F(Projects, NewProjectLosesItsOldWorkingData) {
  currentDevice = 1;
  Write("n.QGW", "old", 1);
  // The second argument marks a new project: with true the old n.QGW is removed, with false o.QGW
  // below survives.
  StartProject("n", true);
  EXPECT_FALSE(fs::exists(fs::path(folder) / "n.QGW"));
  Write("o.QGW", "old", 1);
  StartProject("o", false);
  EXPECT_TRUE(fs::exists(fs::path(folder) / "o.QGW"));
}

TEST_F(Projects, OpenProjectRules) {
  // Device and package names match the table in any letter case, while the pin count must fit
  // exactly: 21 pins finds no SOP row.
  Write("good.QGX", ProjectFileText({"TAVEL01", "sop", 20}), 1);
  Write("bad.QGX", "Yvor-ZRG-Tolq\n", 1);
  Write("unknown.QGX", ProjectFileText({"Tavel01", "SOP", 21}), 1);
  EXPECT_FALSE(OpenProject("bad.QGX"));
  EXPECT_FALSE(OpenProject("missing.QGX"));
  EXPECT_FALSE(OpenProject("unknown.QGX"));
  EXPECT_EQ(currentDevice, -1);
  std::vector<std::string> shown;
  for (const auto& m : host().messages) shown.push_back(m.text);
  // A missing file is told with the same words as a malformed one; only a readable header without
  // a matching row gets the "Unknown device." text.
  EXPECT_EQ(shown, (std::vector<std::string>{"Project file format error !", "Project file format error !",
                                             "Can not start the project.\nUnknown device."}));
  EXPECT_TRUE(OpenProject("good.QGX"));
  EXPECT_EQ(currentDevice, 1);
  // Opening rewrites the project file with this program's version line.
  EXPECT_EQ(lib.Read(fs::relative(folder + "/good.QGX", lib.start()).string()), ProjectFileText({"Tavel01", "SOP", 20}));
}

TEST_F(Projects, PrepareNewProjectRules) {
  Write("exists.QGX", ProjectFileText({"Tavel01", "DIP", 8}), 1);
  // Results are 0 to go on, -1 for a refused overwrite and -3 for a name that can't be used. Bad
  // names are turned down without a question. "exists.qgx" still asks after the yes before it, so
  // that yes alone doesn't remove the file.
  struct Case {
    const char* name;
    std::optional<bool> answer;
    int result;
  } cases[] = {{"fresh", std::nullopt, 0},  {"exists", false, -1},       {"exists", true, 0},
               {"exists.qgx", false, -1},   {"../escape", std::nullopt, -3}, {"a/b", std::nullopt, -3},
               {".QGX", std::nullopt, -3},  {"..", std::nullopt, -3}};
  for (const Case& c : cases) {
    host().questions.clear();
    // An answer is queued only where a question is due, so none is left over for a later case.
    if (c.answer) host().yesNoAnswers.push_back(*c.answer);
    EXPECT_EQ(PrepareNewProject(c.name), c.result) << c.name;
    EXPECT_EQ(host().questions.size(), c.answer ? 1u : 0u) << c.name;
    if (c.answer) {
      EXPECT_EQ(host().questions[0].text, "Project file exist.\nOver write this ? (Y/N)");
    }
  }
}

TEST_F(Projects, DeleteRemovesBothFilesButNeverTheOpenProject) {
  Write("a.QGX", "x", 1);
  Write("a.QGW", "x", 1);
  Write("b.QGX", "x", 1);
  EXPECT_TRUE(DeleteProject("a.QGX"));
  EXPECT_FALSE(fs::exists(fs::path(folder) / "a.QGX"));
  EXPECT_FALSE(fs::exists(fs::path(folder) / "a.QGW"));
  // The open project is known by projectFilePath alone; no device has to be loaded for the
  // refusal.
  projectFilePath = (fs::path(folder) / "b.QGX").string();
  EXPECT_FALSE(DeleteProject("b.QGX"));
  EXPECT_TRUE(fs::exists(projectFilePath));
  ASSERT_EQ(host().messages.size(), 1u);
  EXPECT_EQ(host().messages[0].text, "Could not delete current working project !");
}

TEST_F(Projects, DialogWithAnEmptyProjectFolder) {
  StartDialogModel m;
  m.Init();
  EXPECT_FALSE(m.lastEnabled);
  EXPECT_EQ(m.lastName, "No project file found");
  EXPECT_EQ(m.lastLine, "");
  EXPECT_TRUE(m.projects.empty());
  EXPECT_FALSE(m.loadEnabled);
  EXPECT_FALSE(m.deleteEnabled);
  EXPECT_EQ(m.infoLine, "");
  EXPECT_EQ(m.infoDate, "");
  EXPECT_FALSE(m.newEnabled);
  EXPECT_EQ(m.versionText, "V1.070.00  (2021. 1. 8)");
}

TEST_F(Projects, DialogListsSeriesDevicesAndPackages) {
  StartDialogModel m;
  m.Init();
  // "Nis" is shorter than six characters: a series of its own, never a device of it.
  EXPECT_EQ(m.series, (std::vector<std::string>{"Nis....", "Tavel0...."}));
  m.SelectSeries(1);
  EXPECT_EQ(m.devices, (std::vector<std::string>{"Tavel01", "Tavel02"}));
  // Packages are sorted as text, not by pin count, which puts "100 LQFP" before "20 SOP" and "8
  // DIP".
  EXPECT_EQ(m.packages, (std::vector<std::string>{"100 LQFP", "20 SOP", "8 DIP"}));
  m.SelectSeries(0);
  EXPECT_TRUE(m.devices.empty());
  EXPECT_TRUE(m.packages.empty());
}

TEST_F(Projects, DialogProjectListNewestFirstAndInfo) {
  Write("old.QGX", ProjectFileText({"Tavel02", "DIP", 8}), 5);
  Write("new.QGX", ProjectFileText({"Tavel01", "SOP", 20}), 1);
  Write("broken.QGX", "nothing", 3);
  StartDialogModel m;
  m.Init();
  // Ages of 1, 3 and 5 hours give this order. A file with an unreadable header is still listed and
  // only its information is missing.
  EXPECT_EQ(m.projects, (std::vector<std::string>{"new.QGX", "broken.QGX", "old.QGX"}));
  EXPECT_TRUE(m.lastEnabled);
  EXPECT_EQ(m.lastName, "new.QGX");
  EXPECT_EQ(m.lastLine, "Tavel01   - 20 SOP");
  EXPECT_EQ(m.infoLine, "Tavel01   - 20 SOP");
  EXPECT_EQ(m.infoDate.rfind("Date = ", 0), 0u);
  m.SelectProject(1);
  EXPECT_EQ(m.infoLine, "No information found");
  EXPECT_EQ(m.infoDate, "");
  m.SelectProject(-1);
  EXPECT_EQ(m.infoLine, "");

  // Index 2 is old.QGX, a Tavel02 8 DIP project, hence device 3 after loading. The load rewrites
  // that file, which makes it the newest for the next dialog.
  m.projectIndex = 2;
  m.ClickLoad();
  EXPECT_TRUE(m.done);
  EXPECT_EQ(currentDevice, 3);
  StartDialogModel again;
  again.Init();
  EXPECT_EQ(again.lastName, "old.QGX") << "opening rewrites the project file";
}

TEST_F(Projects, DialogNewProjectButtonRules) {
  StartDialogModel m;
  m.Init();
  m.EditProjectName("p");
  EXPECT_TRUE(m.newEnabled);
  m.EditProjectName("");
  EXPECT_FALSE(m.newEnabled);
  m.ClickNew();
  EXPECT_EQ(host().messages.back().text, "Fill the project name !");
  EXPECT_EQ(host().messages.back().icon, MsgIcon::Warning);
  m.EditProjectName("../x");
  m.ClickNew();
  EXPECT_EQ(host().messages.back().text, "Can not make the project !\nCheck your project name.\nA project name may "
                                         "not be \".\" or \"..\", nor hold \"/\" or \"\\\".");
  EXPECT_FALSE(m.done);

  m.SelectSeries(1);
  m.SelectDevice(0);
  m.SelectPackage(1);  // "20 SOP"
  // Set to false first so that the true expected below has to come from making the project.
  B_isSingle = false;
  m.EditProjectName("fresh");
  m.ClickNew();
  EXPECT_TRUE(m.done);
  EXPECT_EQ(currentDevice, 1);
  EXPECT_TRUE(B_isSingle);
  EXPECT_EQ(projectFilePath, (fs::path(folder) / "fresh.QGX").string());
}

// No at the overwrite question is the answer Enter gives: the dialog stays as it was, with nothing
// said about the name (it is a good one), and the project on disk is untouched.
TEST_F(Projects, DialogNewProjectOverwriteRefusedSaysNothing) {
  Write("exists.QGX", ProjectFileText({"Tavel02", "DIP", 8}), 1);
  StartDialogModel m;
  m.Init();
  m.SelectSeries(1);
  m.SelectDevice(0);
  // A known value, to show that a refusal leaves the current device alone. The dialog has Tavel01
  // picked while the file on disk names Tavel02, so an unwanted overwrite would show in the file's
  // text.
  currentDevice = 1;
  for (const char* name : {"exists", "EXISTS", "exists.QGX"}) {
    SCOPED_TRACE(name);
    host().messages.clear();
    host().questions.clear();
    host().yesNoAnswers.push_back(false);
    m.EditProjectName(name);
    m.ClickNew();
    ASSERT_EQ(host().questions.size(), 1u);
    EXPECT_EQ(host().questions[0].text, "Project file exist.\nOver write this ? (Y/N)");
    // The streamed text is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(host().messages.empty()) << host().messages.front().text;
    EXPECT_FALSE(m.done);
    EXPECT_EQ(currentDevice, 1);
    EXPECT_EQ(lib.Read(fs::relative(folder + "/exists.QGX", lib.start()).string()),
              ProjectFileText({"Tavel02", "DIP", 8}));
  }
  // Yes goes on to the new project.
  host().yesNoAnswers.push_back(true);
  m.EditProjectName("exists");
  m.ClickNew();
  EXPECT_TRUE(m.done);
  EXPECT_TRUE(host().messages.empty());
}

TEST_F(Projects, DialogCancelAndEnter) {
  currentDevice = 2;
  StartDialogModel m;
  m.Init();
  m.PressEnter();  // nothing to load: the dialog stays
  EXPECT_FALSE(m.done);
  EXPECT_EQ(currentDevice, 2);
  Write("b.QGX", ProjectFileText({"Tavel01", "SOP", 20}), 2);
  Write("a.QGX", ProjectFileText({"Tavel01", "DIP", 8}), 1);
  // A second model is needed because the first filled its list while the folder was empty. Here
  // a.QGX is newer, so index 1 is b.QGX and device 1.
  StartDialogModel e;
  e.Init();
  e.SelectProject(1);
  e.PressEnter();  // Enter is "Load project"
  EXPECT_TRUE(e.done);
  EXPECT_TRUE(e.accepted);
  EXPECT_EQ(currentDevice, 1);
  EXPECT_EQ(projectFilePath, (fs::path(folder) / "b.QGX").string());
  StartDialogModel c;
  c.Init();
  c.Cancel();
  EXPECT_EQ(currentDevice, -1);
  SetStartDialogRunner({});
  currentDevice = 1;
  EXPECT_FALSE(RunStartDialog()) << "headless: cancelled";
  // Picking a series is enough for ClickNew to find a device and package. The runner is global, so
  // it is cleared again afterwards or later tests would run this one.
  SetStartDialogRunner([](StartDialogModel& d) {
    d.SelectSeries(1);
    d.EditProjectName("viaRunner");
    d.ClickNew();
  });
  EXPECT_TRUE(RunStartDialog());
  SetStartDialogRunner({});
}

TEST_F(Projects, DialogDeleteRefillsTheLists) {
  Write("a.QGX", ProjectFileText({"Tavel01", "DIP", 8}), 1);
  StartDialogModel m;
  m.Init();
  host().yesNoAnswers.push_back(true);
  // No project was selected by hand: Init already selects the first entry, and that is the one
  // deleted.
  m.ClickDelete();
  ASSERT_EQ(host().questions.size(), 1u);
  EXPECT_EQ(host().questions[0].preset, YesNoDefault::No);
  EXPECT_TRUE(m.projects.empty());
  EXPECT_FALSE(m.lastEnabled);
  EXPECT_FALSE(m.loadEnabled);
}

}  // namespace
