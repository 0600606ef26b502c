// The project selection dialog as a model: its lists, texts and button states, and what each
// click does. The Qt dialog only shows the fields and forwards the engineer's actions; it
// closes when `done` is set.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/Project.h"

class StartDialogModel {
 public:
  static constexpr const char* kCaption = "Yvor basic C source generator : Project selection Dialog";

  // Fills every list and text as the dialog opens.
  void Init();

  // ---- what the dialog shows ----
  std::string versionText;           // "V1.070.00  (2021. 1. 8)"
  bool lastEnabled = false;          // "LAST project"
  std::string lastName;              // newest project file, or "No project file found"
  std::string lastLine;              // its device line
  std::vector<std::string> series;   // sorted
  int seriesIndex = -1;
  std::vector<std::string> devices;  // sorted
  int deviceIndex = -1;
  std::vector<std::string> packages; // sorted as text
  int packageIndex = -1;
  std::string projectName;
  bool newEnabled = false;           // "NEW project"
  std::vector<std::string> projects; // newest first
  int projectIndex = -1;
  bool loadEnabled = false;          // "Load project"
  bool deleteEnabled = false;        // "Delete project"
  std::string infoLine;              // device line of the selected project
  std::string infoDate;              // its date
  bool done = false;                 // the dialog is to close
  bool accepted = false;             // closed with a project chosen

  // ---- what the engineer does ----
  void ClickLast();
  void ClickNew();
  void ClickLoad();                  // also a double click in the project list
  void ClickDelete();
  void SelectSeries(int index);
  void SelectDevice(int index);
  void SelectPackage(int index) { packageIndex = index; }
  void EditProjectName(const std::string& text);
  void SelectProject(int index);
  void Cancel();                     // Cancel, Escape, closing the window
  void PressEnter();                 // as ClickLoad; nothing when no project can be loaded

  // ---- the steps, public for the views and tests ----
  // Lists the project folder; the two project steps and the selection show that listing, so a
  // folder of many projects is read once per refresh, not at every selection.
  void ListProjectFolder();
  void ShowLastProject();
  void FillSeriesList();
  void FillDeviceList(const std::string& seriesEntry);
  void FillPackageList(const std::string& deviceName);
  void FillProjectList();
  void ShowProjectInfo(int index);

 private:
  std::vector<ProjectFileInfo> listed_;
};

// How the program runs the dialog modally: the GUI installs a runner that shows the model
// until `done`. Without one (headless), the dialog ends at once as if cancelled.
using StartDialogRunner = std::function<void(StartDialogModel&)>;
void SetStartDialogRunner(StartDialogRunner runner);
// Runs the dialog; true when a device is chosen afterwards (currentDevice >= 0).
bool RunStartDialog();

// "%s   - %d %s": device name, pin count, package.
std::string ProjectLineText(const std::string& device, int pins, const std::string& package);
