// The shell's flows without a toolkit: start-up order, the frame's refresh steps, the
// project commands and what opening a project tree item means. The Qt frame implements
// ShellWindows (documents, panes, caption) and forwards menu commands to Shell.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/ProjectTree.h"

class CPropertyGrid;

// What the flows ask of the window side. Every call may be a no-op (headless runs).
class ShellWindows {
 public:
  virtual ~ShellWindows() = default;
  virtual CPropertyGrid* Grid() { return nullptr; }        // the property pane's grid
  virtual void TreeRebuilt(const TreeItem& root) {}        // refill the project tree view
  virtual void SetCaption(const std::string& text) {}
  virtual void Repaint() {}                                // invalidate every child window
  virtual void ShowWarnings(const std::vector<std::string>& outputLines) {}
  virtual void CloseAllDocuments() {}
  // Opens the window or brings the existing one to the top.
  virtual void OpenTextFile(const std::string& path) {}
  virtual void OpenGeneratedFile(const std::string& name) {}
  virtual void OpenPackage() {}
  virtual void CloseGeneratedFile(const std::string& name) {}
  virtual void NewVerticalTabGroup() {}
};

struct ProjectItemTarget {
  enum Kind { None, Package, LibraryFile, GeneratedFile } kind = None;
  std::string path;  // the library file's full path, or the generated file's name
};
// "Package" (exact) is the package view; a file of that name in the device's library folder
// is that file; anything else a generated file. None without a current device.
ProjectItemTarget ResolveProjectItem(std::string_view itemText);

// "Single -> Multi source" in single-file mode, else "Multi -> Single source".
const char* SingleMultiMenuText();

class Shell {
 public:
  explicit Shell(ShellWindows* windows);
  ~Shell();

  // Start-up before the main window: the user's cut-off saves of files since gone put away and
  // told, the library scan, where earlier ends kept working data they could not save, the update
  // check, the project selection. False when the program is to end (cancelled, no device).
  static bool StartUp();

  // Creating the frame: the property pane loads the current device, then a first refresh.
  void CreateFrame();
  // The main frame's first timer tick: caption, device header, package view in a new group.
  void FirstTimerTick();
  // Closing the frame: the current device saves its working data file. False when the save
  // failed and the engineer chose to stay (the settings are still in memory).
  bool Shutdown();

  // The frame's refresh step (also plugged into RefreshAll): tree on a mode change, then the
  // device's values and generated source.
  void RefreshFrame();
  // After a project change: the device reads its project into the grid; the tree is rebuilt.
  void LoadCurrentDevice();
  // RefreshAll without marking the previews changed.
  void RefreshAllViews();

  void OpenProjectItem(std::string_view itemText);
  void OpenDeviceHeader();

  // "New or Load Project". False when nothing changed (warnings refused, a failed save not to
  // be left, dialog cancelled).
  bool OnNewOrLoadProject();
  // "Single/Multi files".
  void OnSingleMultiFiles();

  const ProjectTreeModel& tree() const { return tree_; }

 private:
  void InstallHooks();
  // Loads the current device's project into the grid and tells what its file lacked.
  void LoadProjectIntoGrid();
  ShellWindows* windows_;
  ShellWindows none_;
  ProjectTreeModel tree_;
  // Which devices held a project in this run, and the last project loaded: a device object
  // serves every project of its part, so it starts again from its defaults before it takes
  // another project.
  std::set<int> loadedDevices_;
  std::string loadedProject_;
  int loadedStart_ = 0;  // the project start whose settings the grid shows
};
