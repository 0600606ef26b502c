#include "app/Project.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/Library.h"
#include "app/Version.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/WorkData.h"
#include "platform/Host.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && IsSeparator(line[p])) ++p;
    if (p >= line.size()) break;
    size_t e = p;
    while (e < line.size() && !IsSeparator(line[e])) ++e;
    out.push_back(line.substr(p, e - p));
    p = e;
  }
  return out;
}

bool HasExtensionNoCase(std::string_view name, std::string_view ext) {
  return name.size() >= ext.size() && EqualsNoCase(name.substr(name.size() - ext.size()), ext);
}

std::time_t WriteTime(const fs::path& p) {
  std::error_code ec;
  auto t = fs::last_write_time(p, ec);
  if (ec) return 0;
  auto sys = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(t));
  return static_cast<std::time_t>(sys.time_since_epoch().count());
}

}  // namespace

std::string ProjectFileText(const ProjectHeader& h) {
  return Fmt("%s V%s %d\n", kProjectMagic, kProgramVersion, kBuildDate) +
         Fmt("%s %s %d\n", h.deviceName.c_str(), h.packageName.c_str(), h.pinCount);
}

bool ParseProjectHeader(std::string_view text, ProjectHeader& out) {
  // Lines are read in pieces of 511 characters; each must end with a line end.
  size_t pos = 0;
  for (int lineNo = 1; lineNo <= 2; ++lineNo) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return false;
    size_t end = std::min(nl, pos + kPackageLinePiece);
    std::string_view line = text.substr(pos, end - pos);
    if (end < nl) return false;  // the piece did not reach the line end
    pos = nl + 1;
    // A line ends at a NUL byte, as the text a C reader sees does.
    line = line.substr(0, line.find('\0'));
    std::vector<std::string_view> tok = Tokens(line);
    if (tok.empty()) return false;
    if (lineNo == 1) {
      if (tok[0] != kProjectMagic) return false;
      continue;
    }
    if (tok.size() < 3) return false;
    int count = 0;
    if (!ParseLeadingInt(tok[2], count)) return false;
    out.deviceName = std::string(tok[0].substr(0, kDeviceNameMax));
    out.packageName = std::string(tok[1].substr(0, kDeviceNameMax));
    out.pinCount = count;
  }
  return true;
}

bool ReadProjectHeader(const std::string& path, ProjectHeader& out) {
  auto text = ReadWholeFile(path, 1u << 20);
  return text && ParseProjectHeader(*text, out);
}

std::string StripProjectExtension(std::string_view name) {
  if (HasExtensionNoCase(name, ".QGX") || HasExtensionNoCase(name, ".QGW")) name.remove_suffix(4);
  return std::string(name);
}

std::string ProjectPath(std::string_view name, std::string_view extension) {
  // The name and the extension together must be one plain file name; a bare extension is
  // a (hidden) file of its own.
  return MakeProjectPath(std::string(name) + std::string(extension), OptText());
}

int PrepareNewProject(std::string_view name) {
  // The project actually written is the name without its extension; check that one.
  std::string stem = StripProjectExtension(name);
  if (!IsPlainFileName(stem)) return -3;
  std::error_code ec;
  fs::path folder(GetProjectFolder());
  if (!fs::is_directory(folder, ec)) {
    if (!fs::is_directory(folder.parent_path(), ec)) return -2;
    fs::create_directory(folder, ec);
  }
  std::string path = ProjectPath(stem, ".QGX");
  if (path.empty()) return -3;
  if (fs::exists(path, ec) && !Host().AskYesNo("Project file exist.\nOver write this ? (Y/N)", MsgIcon::None))
    return -1;
  return 0;
}

bool OpenProject(std::string_view fileName) {
  ProjectHeader h;
  std::string stem(fileName);
  if (!ReadProjectHeader(ProjectPath(stem, ""), h)) {
    Host().ShowMessage("Project file format error !", MsgIcon::Error);
    return false;
  }
  currentDevice = FindDevice(h.deviceName, h.packageName, h.pinCount);
  if (currentDevice == -1) {
    Host().ShowMessage("Can not start the project.\nUnknown device.", MsgIcon::Error);
    return false;
  }
  StartProject(fileName, false);
  return true;
}

bool StartProject(std::string_view name, bool isNew) {
  std::string stem = StripProjectExtension(name);
  projectFilePath = ProjectPath(stem, ".QGX");
  workDataFilePath = ProjectPath(stem, ".QGW");
  CDev_Parent* d = CurrentDevice();
  if (d && !projectFilePath.empty())
    WriteFileAtomically(projectFilePath, ProjectFileText({d->deviceName, d->packageName, d->pinCount}));
  if (isNew && !workDataFilePath.empty()) {
    std::error_code ec;
    fs::remove(workDataFilePath, ec);
  }
  return true;
}

void ReportProjectLoad(const CDev_Parent&) {}

std::string SaveOpenProject() {
  if (CDev_Parent* d = CurrentDevice()) d->SaveProject();
  return std::string();
}

namespace {
std::string ProjectStem(std::string_view fileName) {
  return std::string(fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0));
}
}  // namespace

bool IsOpenProject(std::string_view fileName) { return ProjectPath(ProjectStem(fileName), ".QGX") == projectFilePath; }

bool DeleteProject(std::string_view fileName) {
  std::string stem = ProjectStem(fileName);
  std::string qgx = ProjectPath(stem, ".QGX");
  if (IsOpenProject(fileName)) {
    Host().ShowMessage("Could not delete current working project !", MsgIcon::Error);
    return false;
  }
  std::error_code ec;
  if (!qgx.empty()) fs::remove(qgx, ec);
  std::string qgw = ProjectPath(stem, ".QGW");
  if (!qgw.empty()) fs::remove(qgw, ec);
  return true;
}

std::vector<ProjectFileInfo> ListProjects() {
  std::vector<ProjectFileInfo> out;
  std::string folder = GetProjectFolder();
  for (const std::string& f : ListFiles(folder)) {
    if (!HasExtensionNoCase(f, ".QGX")) continue;
    fs::path p = fs::path(folder) / f;
    if (FILE* test = std::fopen(p.c_str(), "rb")) {
      std::fclose(test);
    } else {
      continue;
    }
    out.push_back({f, WriteTime(p)});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ProjectFileInfo& a, const ProjectFileInfo& b) { return a.written > b.written; });
  return out;
}

std::string ProjectDateText(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::string();
  return Fmt("Date = %d.%d.%d (%02d:%02d)", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
}
