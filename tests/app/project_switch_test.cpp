// A project switch ended at any step where it waits for the engineer: the program is ended (a
// signal, the display lost, the session's request to save, a close) while one of the switch's
// messages or questions is shown. The end saves the open project's working data there and then;
// whatever step that is, the project that was open keeps its own data in its own file, and no
// file receives another device's records.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/Generate.h"
#include "app/Project.h"
#include "app/Shell.h"
#include "app/StartDialog.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "platform/FileSave.h"
#include "platform/Text.h"
#include "tests/support/LibraryFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr char kOwnData[] = "Folvin05's own setting";

// Two parts of different families and pin counts, as the sample library describes them, and the
// project "f5" of the first open, its edit saved.
class FolvinProjectOpen {
 public:
  FolvinProjectOpen() {
    fs::create_directories(fs::path(lib.start()) / "Library");
    for (const char* part : {"dev_Folvin05", "dev_Ebrel02"})
      fs::copy(fs::path(BRENLO_SOURCE_DIR) / "Library" / part, fs::path(lib.start()) / "Library" / part,
               fs::copy_options::recursive);
    lib.Scan();
    folder = GetProjectFolder();
    fs::create_directories(folder);
    currentDevice = FindDevice("Folvin05", "LQFP", 108);
    EXPECT_GE(currentDevice, 0);
    EXPECT_TRUE(StartProject("f5", true));
    shell.CreateFrame();
    CurrentDevice()->SetPinComment(1, kOwnData);
    B_isSingle = false;  // the file mode is part of the working data too
    EXPECT_EQ(SaveOpenProject(), "");
    ownBytes = ReadWholeFile(P("f5.QGW")).value_or("<missing>");
    EXPECT_NE(ownBytes.find(std::string("\nPCOM001 ") + kOwnData + "\n"), std::string::npos) << ownBytes;
    warningCount = 0;
  }
  ~FolvinProjectOpen() { SetStartDialogRunner({}); }

  std::string P(const std::string& name) const { return (fs::path(folder) / name).string(); }
  void Put(const std::string& name, const std::string& text) const { ASSERT_TRUE(WriteFileAtomically(P(name), text)); }
  // The working data files of the project folder, as they are: what the next start finds.
  std::map<std::string, std::string> WorkingDataFiles() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (name.size() > 4 && ToUpper(name.substr(name.size() - 4)) == ".QGW" && e.is_regular_file())
        out[name] = ReadWholeFile(e.path()).value_or("");
    }
    return out;
  }

  // Every message and question shown, for a failure's text.
  std::string Shown() {
    std::string text;
    for (const auto* list : {&lib.host().messages, &lib.host().questions})
      for (const ScriptedHost::Shown& s : *list) text += "\n# " + s.text;
    return text;
  }

  LibraryFixture lib;
  std::string folder;
  Shell shell{nullptr};
  std::string ownBytes;
};

// The dialog's lists set to a part, as the engineer picks it.
void Choose(StartDialogModel& m, const std::string& device) {
  for (size_t s = 0; s < m.series.size(); ++s)
    if (StartsWithNoCase(m.series[s], device.substr(0, 6))) m.SelectSeries(static_cast<int>(s));
  for (size_t d = 0; d < m.devices.size(); ++d)
    if (m.devices[d] == device) m.SelectDevice(static_cast<int>(d));
}

void New(StartDialogModel& m, const std::string& device, const std::string& name) {
  Choose(m, device);
  m.EditProjectName(name);
  m.ClickNew();
}

void Load(StartDialogModel& m, const std::string& fileName) {
  for (size_t i = 0; i < m.projects.size(); ++i)
    if (m.projects[i] == fileName) m.SelectProject(static_cast<int>(i));
  m.ClickLoad();
}

// A listed Ebrel02 project.
void PutEbrelProject(const FolvinProjectOpen& f, const std::string& name) {
  f.Put(name + ".QGX", ProjectFileText({"Ebrel02", "SOP", 20}));
}

}  // namespace

// Each message and question a switch can show, from the first question to the report of the new
// project's working data, with the program ended while it is shown: by the desktop (the save of
// its end) and by a close (the save, and its question where that fails).
TEST(ProjectSwitch, AnEndAtEveryStepSavesEachDeviceOnlyIntoItsOwnFile) {
  struct Step {
    const char* what;
    std::function<void(FolvinProjectOpen&)> before;  // the files and state the step needs
    std::function<void(StartDialogModel&)> engineer;  // what the engineer does in the dialog
    const char* shown;                                // the start of the text shown at that step
  };
  const auto cancel = [](StartDialogModel& m) { m.Cancel(); };
  const Step steps[] = {
      {"the warnings to correct", [](FolvinProjectOpen&) { warningCount = 1; }, cancel, "There is a warning"},
      {"the open project's save failed",
       [](FolvinProjectOpen& f) { chmod(f.P("f5.QGW").c_str(), 0444); }, cancel, "Could not write file."},
      {"no name for the new project", nullptr, [](StartDialogModel& m) { m.ClickNew(); }, "Fill the project name !"},
      {"a name that can't be a project's", nullptr, [](StartDialogModel& m) { New(m, "Ebrel02", "a\x1b[2Jb"); },
       "Can not make the project !\nCheck your project name."},
      {"overwrite a listed project", [](FolvinProjectOpen& f) { PutEbrelProject(f, "e1"); },
       [](StartDialogModel& m) { New(m, "Ebrel02", "e1"); }, "Project file exist."},
      {"no package chosen",
       nullptr,
       [](StartDialogModel& m) {
         Choose(m, "Ebrel02");
         m.packageIndex = -1;
         m.EditProjectName("e2");
         m.ClickNew();
       },
       "Can not start NEW project."},
      {"working data without its project file", [](FolvinProjectOpen& f) { f.Put("e3.QGW", "B_isSingle 0\n"); },
       [](StartDialogModel& m) { New(m, "Ebrel02", "e3"); }, "A working data file without project file was found."},
      {"the same part, working data without its project file",
       [](FolvinProjectOpen& f) { f.Put("f6.QGW", "B_isSingle 0\n"); },
       [](StartDialogModel& m) { New(m, "Folvin05", "f6"); }, "A working data file without project file was found."},
      {"a new project's file that can't be written",
       [](FolvinProjectOpen& f) {
         PutEbrelProject(f, "e5");
         chmod(f.P("e5.QGX").c_str(), 0444);
         f.lib.host().yesNoAnswers.push_back(true);  // overwrite it
       },
       [](StartDialogModel& m) { New(m, "Ebrel02", "e5"); }, "Could not write file."},
      {"a listed project's file that can't be written",
       [](FolvinProjectOpen& f) {
         PutEbrelProject(f, "e6");
         chmod(f.P("e6.QGX").c_str(), 0444);
       },
       [](StartDialogModel& m) { Load(m, "e6.QGX"); }, "Could not write file."},
      {"a cut-off save of the project's working data",
       [](FolvinProjectOpen& f) {
         PutEbrelProject(f, "e4");
         f.Put("e4.QGW", "B_isSingle 0\n");
         f.Put("e4.QGW.old~", "B_isSingle 1\n");
       },
       [](StartDialogModel& m) { Load(m, "e4.QGX"); }, "The last save of "},
      {"a damaged project file", [](FolvinProjectOpen& f) { f.Put("bad.QGX", "Yvor-ZRG-Tolq\n"); },
       [](StartDialogModel& m) { Load(m, "bad.QGX"); }, "Project file format error !"},
      {"a project of an unknown part",
       [](FolvinProjectOpen& f) { f.Put("u.QGX", ProjectFileText({"Ebrel02", "SOP", 21})); },
       [](StartDialogModel& m) { Load(m, "u.QGX"); }, "Can not start the project.\nUnknown device."},
      {"delete a project", [](FolvinProjectOpen& f) { PutEbrelProject(f, "e7"); },
       [](StartDialogModel& m) {
         for (size_t i = 0; i < m.projects.size(); ++i)
           if (m.projects[i] == "e7.QGX") m.SelectProject(static_cast<int>(i));
         m.ClickDelete();
       },
       "Delete the project"},
      {"delete the open project", nullptr,
       [](StartDialogModel& m) {
         for (size_t i = 0; i < m.projects.size(); ++i)
           if (m.projects[i] == "f5.QGX") m.SelectProject(static_cast<int>(i));
         m.ClickDelete();
       },
       "Could not delete current working project !"},
      {"the new project's damaged working data",
       [](FolvinProjectOpen& f) {
         PutEbrelProject(f, "e8");
         f.Put("e8.QGW", "B_isSingle 0\n\x01 junk\n");
       },
       [](StartDialogModel& m) { Load(m, "e8.QGX"); }, "The working data file is damaged"},
      {"the new project's empty working data",
       [](FolvinProjectOpen& f) {
         PutEbrelProject(f, "e9");
         f.Put("e9.QGW", "");
       },
       [](StartDialogModel& m) { Load(m, "e9.QGX"); }, "The working data file is empty."},
  };
  struct End {
    const char* what;
    std::function<void(FolvinProjectOpen&)> end;
  } ends[] = {{"the desktop's end", [](FolvinProjectOpen&) { SaveOpenProject(); }},
              {"a close", [](FolvinProjectOpen& f) { f.shell.Shutdown(); }}};
  for (const Step& step : steps) {
    for (const End& end : ends) {
      SCOPED_TRACE(std::string(step.what) + ", " + end.what);
      FolvinProjectOpen f;
      if (step.before) step.before(f);
      if (testing::Test::HasFatalFailure()) return;
      bool ended = false;
      std::map<std::string, std::string> left;
      f.lib.host().whileShown = [&](const ScriptedHost::Shown& shown) {
        if (ended || shown.text.rfind(step.shown, 0) != 0) return;
        ended = true;
        end.end(f);
        left = f.WorkingDataFiles();
      };
      SetStartDialogRunner(step.engineer);
      f.shell.OnNewOrLoadProject();
      f.lib.host().whileShown = nullptr;
      ASSERT_TRUE(ended) << "not shown: " << step.shown << "\nshown:" << f.Shown();
      // The project that was open holds its own data, as the edit was saved; no other file holds any
      // of it.
      EXPECT_EQ(left["f5.QGW"], f.ownBytes);
      for (const auto& [name, text] : left)
        if (name != "f5.QGW") {
          EXPECT_EQ(text.find(kOwnData), std::string::npos) << name << ":\n" << text;
        }
    }
  }
}

// An end that comes after the switch has made the new project the open one, but before the device
// has read it (the dialog's last answer and the end handled in one pass of the event loop): the
// device object holds the project that was open, of the same part, or an earlier project of its
// own part, or nothing read at all (its defaults), and none of that is saved into the new
// project's file.
TEST(ProjectSwitch, AnEndBeforeTheNewProjectIsReadSavesNothingIntoItsFile) {
  // A listed Ebrel02 project with a setting of its own, which its part's defaults do not hold.
  const auto ownEbrelProject = [](FolvinProjectOpen& f, const std::string& name) {
    PutEbrelProject(f, name);
    f.Put(name + ".QGW", "B_isSingle 0\nPCOM001 " + name + "'s own setting\n");
  };
  struct Case {
    const char* what;
    std::function<void(FolvinProjectOpen&)> before;
    std::function<void(StartDialogModel&)> engineer;
    const char* file;
  } cases[] = {
      {"a new project", nullptr, [](StartDialogModel& m) { New(m, "Folvin05", "f6"); }, "f6.QGW"},
      {"a listed project",
       [](FolvinProjectOpen& f) {
         f.Put("f7.QGX", ProjectFileText({"Folvin05", "LQFP", 108}));
         f.Put("f7.QGW", "B_isSingle 1\n");
       },
       [](StartDialogModel& m) { Load(m, "f7.QGX"); }, "f7.QGW"},
      {"a listed project of a part not read in this run", [&](FolvinProjectOpen& f) { ownEbrelProject(f, "e1"); },
       [](StartDialogModel& m) { Load(m, "e1.QGX"); }, "e1.QGW"},
      {"a new project of a part not read in this run", nullptr, [](StartDialogModel& m) { New(m, "Ebrel02", "e2"); },
       "e2.QGW"},
      {"a listed project of a part read for an earlier project",
       [&](FolvinProjectOpen& f) {
         ownEbrelProject(f, "e0");
         ownEbrelProject(f, "e1");
         for (const char* project : {"e0.QGX", "f5.QGX"}) {
           SetStartDialogRunner([project](StartDialogModel& m) { Load(m, project); });
           EXPECT_TRUE(f.shell.OnNewOrLoadProject()) << project;
         }
         // Read back and refreshed in the file mode it holds: saved as it now is.
         EXPECT_EQ(SaveOpenProject(), "");
         f.ownBytes = ReadWholeFile(f.P("f5.QGW")).value_or("<missing>");
       },
       [](StartDialogModel& m) { Load(m, "e1.QGX"); }, "e1.QGW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FolvinProjectOpen f;
    if (c.before) c.before(f);
    const std::string before = ReadWholeFile(f.P(c.file)).value_or("<missing>");
    SetStartDialogRunner([&](StartDialogModel& m) {
      c.engineer(m);
      EXPECT_EQ(projectFilePath, f.P(std::string(c.file, std::strlen(c.file) - 4) + ".QGX"));
      SaveOpenProject();
    });
    EXPECT_TRUE(f.shell.OnNewOrLoadProject());
    EXPECT_EQ(ReadWholeFile(f.P(c.file)).value_or("<missing>"), before);
    EXPECT_EQ(ReadWholeFile(f.P("f5.QGW")).value_or("<missing>"), f.ownBytes);
    // Once read, the new project is saved as usual, with nothing of the other one.
    EXPECT_EQ(SaveOpenProject(), "");
    const std::string after = ReadWholeFile(f.P(c.file)).value_or("<missing>");
    EXPECT_NE(after, "<missing>");
    EXPECT_EQ(after.find(kOwnData), std::string::npos) << after;
  }
}
