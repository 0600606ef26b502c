#include "app/StartDialog.h"

#include <algorithm>

#include "app/Project.h"
#include "app/Version.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "platform/Host.h"
#include "platform/Text.h"

namespace {

StartDialogRunner g_runner;

// The drop-down lists keep their entries sorted as text, without regard to letter case.
void InsertSorted(std::vector<std::string>& list, const std::string& entry) {
  auto less = [](const std::string& a, const std::string& b) { return ToLower(a) < ToLower(b); };
  list.insert(std::upper_bound(list.begin(), list.end(), entry, less), entry);
}

std::string SeriesOf(const std::string& name) { return name.substr(0, 6); }

}  // namespace

std::string ProjectLineText(const std::string& device, int pins, const std::string& package) {
  return Fmt("%s   - %d %s", device.c_str(), pins, package.c_str());
}

void StartDialogModel::Init() {
  ListProjectFolder();
  ShowLastProject();
  FillSeriesList();
  FillProjectList();
  versionText = Fmt("V%s  (%d.%2d.%2d)", kProgramVersion, kBuildYear, kBuildMonth, kBuildDay);
  newEnabled = false;
}

void StartDialogModel::ListProjectFolder() { listed_ = ListProjects(); }

void StartDialogModel::ShowLastProject() {
  // The newest project: strictly later than every earlier one; a time of 0 never counts.
  const ProjectFileInfo* newest = nullptr;
  for (const ProjectFileInfo& f : listed_)
    if (f.written > 0 && (!newest || f.written > newest->written)) newest = &f;
  if (!newest) {
    lastEnabled = false;
    lastName = "No project file found";
    lastLine.clear();
    return;
  }
  lastEnabled = true;
  lastName = newest->fileName;
  ProjectHeader h;
  lastLine = ReadProjectHeader(ProjectPath(lastName, ""), h) ? ProjectLineText(h.deviceName, h.pinCount, h.packageName)
                                                            : "No information found";
}

void StartDialogModel::FillSeriesList() {
  series.clear();
  for (const auto& d : deviceTable) {
    if (!d || d->deviceName.empty()) continue;
    std::string entry = SeriesOf(d->deviceName) + "....";
    bool present = std::any_of(series.begin(), series.end(),
                               [&](const std::string& s) { return StartsWithFoldedUtf8(s, entry); });
    if (!present) InsertSorted(series, entry);
  }
  seriesIndex = series.empty() ? -1 : 0;
  if (!series.empty()) FillDeviceList(series[0]);
  else {
    devices.clear();
    deviceIndex = -1;
    packages.clear();
    packageIndex = -1;
  }
}

void StartDialogModel::FillDeviceList(const std::string& seriesEntry) {
  devices.clear();
  std::string last;
  std::string prefix = SeriesOf(seriesEntry);
  for (const auto& d : deviceTable) {
    if (!d) continue;
    if (SeriesOf(d->deviceName) == prefix && d->deviceName != last) {
      InsertSorted(devices, d->deviceName);
      last = d->deviceName;
    }
  }
  deviceIndex = devices.empty() ? -1 : 0;
  if (!devices.empty()) FillPackageList(devices[0]);
  else {
    packages.clear();
    packageIndex = -1;
  }
}

void StartDialogModel::FillPackageList(const std::string& deviceName) {
  packages.clear();
  for (const auto& d : deviceTable)
    if (d && EqualsFoldedUtf8(d->deviceName, deviceName))
      InsertSorted(packages, Fmt("%d %s", d->pinCount, d->packageName.c_str()));
  packageIndex = packages.empty() ? -1 : 0;
}

void StartDialogModel::FillProjectList() {
  projects.clear();
  for (const ProjectFileInfo& f : listed_) projects.push_back(f.fileName);
  bool any = !projects.empty();
  projectIndex = any ? 0 : -1;
  loadEnabled = deleteEnabled = any;
  if (!any) infoLine.clear();
  ShowProjectInfo(0);
}

void StartDialogModel::ShowProjectInfo(int index) {
  if (index < 0 || index >= static_cast<int>(projects.size())) {
    infoLine.clear();
    infoDate.clear();
    return;
  }
  ProjectHeader h;
  std::string path = ProjectPath(projects[static_cast<size_t>(index)], "");
  if (ReadProjectHeader(path, h)) {
    infoLine = ProjectLineText(h.deviceName, h.pinCount, h.packageName);
    // The list holds the names in listing order, so the same index finds the time.
    infoDate = static_cast<size_t>(index) < listed_.size() ? ProjectDateText(listed_[static_cast<size_t>(index)].written)
                                                           : std::string();
  } else {
    infoLine = "No information found";
    infoDate.clear();
  }
}

void StartDialogModel::ClickLast() {
  if (!lastEnabled) return;
  if (OpenProject(lastName)) done = accepted = true;
}

void StartDialogModel::ClickLoad() {
  if (projects.empty() || projectIndex < 0 || projectIndex >= static_cast<int>(projects.size())) return;
  if (OpenProject(projects[static_cast<size_t>(projectIndex)])) done = accepted = true;
}

void StartDialogModel::ClickDelete() {
  if (projects.empty() || projectIndex < 0 || projectIndex >= static_cast<int>(projects.size())) return;
  const std::string& name = projects[static_cast<size_t>(projectIndex)];
  // The button sits right under "Load project" and takes the working data with it: a slip of
  // the mouse must not cost a project, so it asks first and Enter answers No. The open project
  // is refused without a question.
  if (!IsOpenProject(name) &&
      !Host().AskYesNo(Fmt("Delete the project \"%s\" and its working data ?", name.c_str()), MsgIcon::Question,
                       YesNoDefault::No))
    return;
  if (DeleteProject(name)) {
    ListProjectFolder();
    FillProjectList();
    ShowLastProject();
  }
}

void StartDialogModel::ClickNew() {
  if (projectName.empty()) {
    Host().ShowMessage("Fill the project name !", MsgIcon::Warning);
    return;
  }
  std::string device = deviceIndex >= 0 && deviceIndex < static_cast<int>(devices.size())
                           ? devices[static_cast<size_t>(deviceIndex)] : std::string();
  std::string packageEntry = packageIndex >= 0 && packageIndex < static_cast<int>(packages.size())
                                 ? packages[static_cast<size_t>(packageIndex)] : std::string();
  int pins = 0;
  std::string package;
  ScanRecord(packageEntry, "%d %s", {pins, package});
  // A folder that cannot be made was reported with its reason (-2). No at the overwrite
  // question (-1) is the engineer's own choice, and nothing is wrong with the name: the dialog
  // stays as it was, for another name or another project.
  int prepared = PrepareNewProject(projectName);
  if (prepared == -3) {
    const std::string why = ProjectNameProblem(projectName);
    Host().ShowMessage("Can not make the project !\nCheck your project name." + (why.empty() ? "" : "\n" + why),
                       MsgIcon::Error);
  }
  if (prepared != 0) return;
  const int chosen = device.empty() ? -1 : FindDevice(device, package, pins);
  if (chosen == -1) {
    Host().ShowMessage("Can not start NEW project.", MsgIcon::Error);
    return;
  }
  // A project that cannot be written does not start (the reason was shown): what was open
  // stays open, in its own file mode, which its working data holds.
  if (!StartProject(projectName, true, chosen)) return;
  B_isSingle = true;
  done = accepted = true;
}

void StartDialogModel::SelectSeries(int index) {
  if (index < 0 || index >= static_cast<int>(series.size())) return;
  seriesIndex = index;
  FillDeviceList(series[static_cast<size_t>(index)]);
}

void StartDialogModel::SelectDevice(int index) {
  if (index < 0 || index >= static_cast<int>(devices.size())) return;
  deviceIndex = index;
  FillPackageList(devices[static_cast<size_t>(index)]);
}

void StartDialogModel::EditProjectName(const std::string& text) {
  projectName = text;
  newEnabled = !text.empty();
}

void StartDialogModel::SelectProject(int index) {
  projectIndex = index;
  ShowProjectInfo(index);
}

void StartDialogModel::Cancel() {
  currentDevice = -1;
  done = true;
  accepted = false;
}

void StartDialogModel::PressEnter() {
  // Enter means Load. Ending the dialog with nothing chosen would, at start-up, end the
  // program without a word.
  if (loadEnabled) ClickLoad();
}

void SetStartDialogRunner(StartDialogRunner runner) { g_runner = std::move(runner); }

bool RunStartDialog() {
  StartDialogModel model;
  model.Init();
  if (g_runner)
    g_runner(model);
  else
    model.Cancel();
  return currentDevice >= 0;
}
