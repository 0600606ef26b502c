/*
 * Carries the program through start-up, project changes, refreshes and closing by ordering calls
 * on the window side, the host and the global device state. StartUp needs no Shell object and
 * comes first; CreateFrame then fills the grid and tree, and FirstTimerTick opens the first
 * documents. Creating the frame and changing the project both load through LoadProjectIntoGrid,
 * which compares the project with the last one loaded to decide whether the device must start
 * afresh. The constructor also registers hooks, so refreshes begun elsewhere come back to this
 * object.
 */
#include "app/Shell.h"

#include <filesystem>

#include "app/Caption.h"
#include "app/DeviceFactory.h"
#include "app/Generate.h"
#include "app/Library.h"
#include "app/OutputPane.h"
#include "app/Project.h"
#include "app/StartDialog.h"
#include "app/UnsavedWork.h"
#include "app/UpdateCheck.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Host.h"
#include "platform/SaveInPlace.h"

namespace fs = std::filesystem;

ProjectItemTarget ResolveProjectItem(std::string_view itemText) {
  ProjectItemTarget t;
  const CDev_Parent* d = CurrentDevice();
  if (!d) return t;
  // Tested before the library lookup, so a library file of that name can't hide the package view;
  // "package" in lower case goes on to the lookup.
  if (itemText == "Package") {
    t.kind = ProjectItemTarget::Package;
    return t;
  }
  std::string lib = FindLibraryFile(d->libraryFolder, itemText);
  std::error_code ec;
  // With the error_code overload a path that can't be examined gives false instead of throwing,
  // and the item then counts as a generated file.
  if (!itemText.empty() && IsPlainFileName(itemText) && fs::is_regular_file(lib, ec)) {
    t.kind = ProjectItemTarget::LibraryFile;
    t.path = lib;
    return t;
  }
  t.kind = ProjectItemTarget::GeneratedFile;
  t.path = std::string(itemText);
  return t;
}

const char* SingleMultiMenuText() { return B_isSingle ? "Single -> Multi source" : "Multi -> Single source"; }

// A null `windows` is replaced by the do-nothing `none_`, so the other methods call through
// windows_ without a null check.
Shell::Shell(ShellWindows* windows) : windows_(windows ? windows : &none_) { InstallHooks(); }

// The hooks capture `this`; empty ones take their place before the object goes.
Shell::~Shell() { SetFrameHooks({}); }

void Shell::InstallHooks() {
  FrameHooks hooks;
  hooks.refreshFrame = [this] { RefreshFrame(); };
  hooks.repaint = [this] { windows_->Repaint(); };
  hooks.showWarnings = [this](const std::vector<std::string>& w) { windows_->ShowWarnings(OutputLines(w)); };
  SetFrameHooks(hooks);
}

bool Shell::StartUp() {
  // Cut-off saves of files removed or replaced since are told once, and never linger.
  RetireCutOffSavesOfFilesGone([](const std::string& told) { Host().ShowMessage(told, MsgIcon::Warning); });
  ScanDeviceLibrary();
  // Before a project is chosen: the settings an earlier end could not save may be the ones the
  // engineer is about to open.
  TellKeptWork();
  if (CheckForUpdate()) return false;
  return RunStartDialog();
}

void Shell::CreateFrame() {
  SetActiveGrid(windows_->Grid());
  tree_.Rebuild();
  windows_->TreeRebuilt(tree_.root());
  LoadProjectIntoGrid();
  RefreshAllViews();
}

void Shell::LoadProjectIntoGrid() {
  if (!CurrentDevice()) return;
  // The first load takes the device object as it stands. Later, the same path opened by another
  // project start still counts as a change, because ProjectStarts() differs.
  if (!loadedDevices_.empty() && (projectFilePath != loadedProject_ || ProjectStarts() != loadedStart_)) {
    // Never another project's settings: what the new project's file does not hold (all of it,
    // when the file is missing or cannot be read) is the device's default.
    if (loadedDevices_.count(currentDevice))
      deviceTable[static_cast<size_t>(currentDevice)] = FreshDeviceLike(*CurrentDevice());
    B_isSingle = true;
  }
  // Asked again because the table slot may hold a new object by now.
  CDev_Parent* d = CurrentDevice();
  d->LoadDeviceIntoGrid(windows_->Grid());
  loadedDevices_.insert(currentDevice);
  loadedProject_ = projectFilePath;
  loadedStart_ = ProjectStarts();
  ReportProjectLoad(*d);
}

void Shell::FirstTimerTick() {
  windows_->SetCaption(CaptionText());
  OpenDeviceHeader();
  windows_->OpenPackage();
  windows_->NewVerticalTabGroup();
}

bool Shell::Shutdown() {
  std::string failure = SaveOpenProject();
  if (failure.empty()) return true;
  // Reached only after a failed save; the default answer, No, keeps the frame open.
  return Host().AskYesNo(failure + "\n\nThe settings of this project are not saved.\nClose anyway ? (Y/N)",
                         MsgIcon::Warning, YesNoDefault::No);
}

void Shell::RefreshFrame() {
  if (tree_.RefreshIfModeChanged()) windows_->TreeRebuilt(tree_.root());
  RegenerateCurrentDevice(windows_->Grid());
}

void Shell::LoadCurrentDevice() {
  LoadProjectIntoGrid();
  tree_.Rebuild();
  windows_->TreeRebuilt(tree_.root());
}

void Shell::RefreshAllViews() {
  RefreshFrame();
  windows_->Repaint();
  windows_->ShowWarnings(OutputLines(warningList));
  // Counted before the list is cleared, so the number shown outlasts the warnings themselves.
  warningCount = static_cast<int>(warningList.size());
  warningList.clear();
}

void Shell::OpenProjectItem(std::string_view itemText) {
  ProjectItemTarget t = ResolveProjectItem(itemText);
  switch (t.kind) {
    case ProjectItemTarget::Package: windows_->OpenPackage(); break;
    case ProjectItemTarget::LibraryFile: windows_->OpenTextFile(t.path); break;
    case ProjectItemTarget::GeneratedFile: windows_->OpenGeneratedFile(t.path); break;
    case ProjectItemTarget::None: break;
  }
}

void Shell::OpenDeviceHeader() {
  const CDev_Parent* d = CurrentDevice();
  if (d) windows_->OpenTextFile(FindLibraryFile(d->libraryFolder, d->headerName));
}

bool Shell::OnNewOrLoadProject() {
  if (!ConfirmWarnings()) return false;
  // Saved while the old project is still current, since the start dialog may select another
  // device.
  std::string failure = SaveOpenProject();
  if (!failure.empty() &&
      !Host().AskYesNo(failure + "\n\nThe settings of this project are not saved.\nLeave the project anyway ? (Y/N)",
                       MsgIcon::Warning, YesNoDefault::No))
    return false;
  int remembered = currentDevice;
  if (!RunStartDialog()) {
    currentDevice = remembered;
    return false;
  }
  // Documents close only once a project is chosen; a cancelled dialog leaves them open.
  windows_->CloseAllDocuments();
  ResetSourceSections();
  LoadCurrentDevice();
  windows_->SetCaption(CaptionText());
  OpenDeviceHeader();
  windows_->OpenPackage();
  windows_->NewVerticalTabGroup();
  RefreshAllViews();
  return true;
}

void Shell::OnSingleMultiFiles() {
  B_isSingle = !B_isSingle;
  // The flag is already flipped here: going from multi to single closes the two views.
  if (B_isSingle) {
    windows_->CloseGeneratedFile("interrupt.c");
    windows_->CloseGeneratedFile("peripheral.c");
  }
  if (CurrentDevice()) RefreshAll();
}
