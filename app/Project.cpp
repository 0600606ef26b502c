#include "app/Project.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "app/Library.h"
#include "app/Version.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/WorkData.h"
#include "platform/FileSave.h"
#include "platform/SaveInPlace.h"
#include "platform/Host.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxProjectFile = size_t{1} << 20;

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
  // A project file is two short lines: a larger file is refused by its size, unread.
  auto text = ReadWholeFile(path, kMaxProjectFile);
  return text && ParseProjectHeader(*text, out);
}

std::string StripProjectExtension(std::string_view name) {
  if (HasExtensionNoCase(name, ".QGX") || HasExtensionNoCase(name, ".QGW")) name.remove_suffix(4);
  return std::string(name);
}

std::string ProjectPath(std::string_view name, std::string_view extension) {
  // The name and the extension together must be one file name of the project folder; a bare
  // extension is a (hidden) file of its own. A listed file may hold any byte but "/" (say, a
  // backslash): it is that file, whatever a new name may hold.
  const std::string file = std::string(name) + std::string(extension);
  if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos ||
      file.find('\0') != std::string::npos)
    return std::string();
  return (fs::path(GetProjectFolder()) / file).string();
}

namespace {

// Anything by that name, a dangling symlink or a directory included.
bool Present(const std::string& path) {
  struct stat st {};
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasControlCharacter(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

// The file name with its last letter ('x' of ".QGX", 'w' of ".QGW") changed to `letter`, in
// the letter case the name had.
std::string WithLastLetter(std::string_view fileName, char letter) {
  std::string s(fileName);
  if (s.empty()) return s;
  const bool upper = std::isupper(static_cast<unsigned char>(s.back())) != 0;
  s.back() = static_cast<char>(upper ? std::toupper(letter) : std::tolower(letter));
  return s;
}

// The project files and working data files of one stem, in every letter case of the extension.
std::vector<std::string> Spellings(const std::string& stem, char last) {
  std::vector<std::string> out;
  for (int bits = 0; bits < 8; ++bits) {
    std::string v = stem + "." + ((bits & 1) ? "Q" : "q") + ((bits & 2) ? "G" : "g");
    v += static_cast<char>((bits & 4) ? std::toupper(last) : std::tolower(last));
    if (Present(ProjectPath(v, ""))) out.push_back(v);
  }
  return out;
}

// The working data file of a listed project file: the one beside it with the same name, its
// extension in the project file's letter case ("x.qgx" -> "x.qgw"). Where that is missing, a
// working data file in another letter case belongs to it only when nothing else could claim it:
// it is the only project file of that name without its own working data file, and that is the
// only working data file no project file owns. Otherwise (and for a new file) the first.
std::string WorkDataFileOf(std::string_view projectFile) {
  const std::string own = WithLastLetter(projectFile, 'w');
  if (Present(ProjectPath(own, ""))) return own;
  const std::string stem(projectFile.substr(0, projectFile.size() - 4));
  int ownerless = 0;
  for (const std::string& p : Spellings(stem, 'x'))
    if (!Present(ProjectPath(WithLastLetter(p, 'w'), ""))) ++ownerless;
  std::vector<std::string> unowned;
  for (const std::string& w : Spellings(stem, 'w'))
    if (!Present(ProjectPath(WithLastLetter(w, 'x'), ""))) unowned.push_back(w);
  return ownerless == 1 && unowned.size() == 1 ? unowned[0] : own;
}

struct ProjectFiles {
  std::string project, workData;
};

// An existing project is the file the list shows, under its own name. A new name that is a
// listed project's in any letter case is that project; otherwise it is written as "<name>.QGX"
// and "<name>.QGW".
ProjectFiles FilesOf(std::string_view name, bool isNew) {
  if (isNew) {
    const std::string listed = ListedProjectNamed(StripProjectExtension(name));
    if (!listed.empty()) return FilesOf(listed, false);
  }
  if (!isNew && HasExtensionNoCase(name, ".QGX")) return {ProjectPath(name, ""), ProjectPath(WorkDataFileOf(name), "")};
  std::string stem = StripProjectExtension(name);
  return {ProjectPath(stem, ".QGX"), ProjectPath(stem, ".QGW")};
}

// A working data file that could not be read, or only in part, is kept before it is first
// overwritten; where that could not be done at opening, the save tries again first.
std::string g_keepBeforeSave;

std::string WriteFailureText(const std::string& path, const std::string& reason) {
  return Fmt("Could not write file.\n%s\n%s", path.c_str(), reason.c_str());
}

}  // namespace

std::string ListedProjectNamed(std::string_view name) {
  std::string best;
  int bestRank = 3;
  for (const ProjectFileInfo& f : ListProjects()) {
    const std::string stem = f.fileName.substr(0, f.fileName.size() - 4);
    if (!EqualsFoldedUtf8(stem, name)) continue;
    // The name as typed first, then its extension in another letter case, then any other.
    const int rank = stem != name ? 2 : f.fileName.compare(stem.size(), 4, ".QGX") == 0 ? 0 : 1;
    if (rank < bestRank || (rank == bestRank && f.fileName < best)) {
      best = f.fileName;
      bestRank = rank;
    }
  }
  return best;
}

std::string ProjectNameProblem(std::string_view name) {
  // A name with control characters is no name an engineer could type or see in a list; both
  // files' names ("<name>.QGX", "<name>.QGW") must fit the folder.
  const std::string stem = StripProjectExtension(name);
  if (stem.empty()) return "The name is empty.";
  if (HasControlCharacter(stem)) return "A project name may not hold control characters.";
  if (!IsPlainFileName(stem)) return "A project name may not be \".\" or \"..\", nor hold \"/\" or \"\\\".";
  const long limit = NameLimit(GetProjectFolder()) - 4;
  if (static_cast<long>(stem.size()) > limit)
    return Fmt("A project name may have at most %ld bytes here; this one has %zu.", limit, stem.size());
  return std::string();
}

int PrepareNewProject(std::string_view name) {
  // The project actually written is the name without its extension; check that one, before
  // anything is made for it and again where its length meets the folder made.
  std::string stem = StripProjectExtension(name);
  if (!ProjectNameProblem(stem).empty()) return -3;
  const std::string folder = GetProjectFolder();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    int error = 0;
    if (Present(folder)) error = ENOTDIR;
    else if (!fs::is_directory(fs::path(folder).parent_path(), ec)) error = ENOENT;
    else if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) error = errno;
    if (error) {
      Host().ShowMessage(Fmt("Can not make the project !\nCould not make folder.\n%s\n%s", folder.c_str(),
                             SystemReason(error).c_str()),
                         MsgIcon::Error);
      return -2;
    }
  }
  if (!ProjectNameProblem(stem).empty()) return -3;
  std::string path = ProjectPath(stem, ".QGX");
  if (path.empty()) return -3;
  // A listed project in another letter case is this project too. Replacing it loses the
  // project's device line, so Enter answers No, as at Delete.
  if ((Present(path) || !ListedProjectNamed(stem).empty()) &&
      !Host().AskYesNo("Project file exist.\nOver write this ? (Y/N)", MsgIcon::None, YesNoDefault::No))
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
  const int device = FindDevice(h.deviceName, h.packageName, h.pinCount);
  if (device == -1) {
    Host().ShowMessage("Can not start the project.\nUnknown device.", MsgIcon::Error);
    return false;
  }
  return StartProject(fileName, false, device);
}

int ProjectStarts() { return currentProject.start; }

bool StartProject(std::string_view name, bool isNew) { return StartProject(name, isNew, currentDevice); }

bool StartProject(std::string_view name, bool isNew, int device) {
  // Until the end of this, the project that was open stays the open one, its device with it: a
  // message below may wait while the program is ended, and that end saves the open project.
  const ProjectFiles files = FilesOf(name, isNew);
  if (files.project.empty()) return false;
  // A save in place of either file that was cut off is finished before anything reads them.
  for (const std::string& file : {files.project, files.workData})
    FinishInterruptedSave(file, [](const std::string& told) { Host().ShowMessage(told, MsgIcon::Warning); });
  const bool replacing = isNew && Present(files.project);
  // A new project starts at the device's defaults. The settings it would otherwise meet (those
  // of the project the engineer chose to replace, or ones without their project file) are kept
  // beside it first, as every replaced working data file is.
  std::optional<std::string> kept;
  if (isNew && Present(files.workData) && !IsFolder(files.workData)) {
    std::string reason;
    kept = KeepBeside(files.workData, true, reason);
    if (!kept) {
      Host().ShowMessage(Fmt("Can not make the project !\nCould not keep file.\n%s\n%s", files.workData.c_str(),
                             reason.c_str()),
                         MsgIcon::Error);
      return false;
    }
  }
  if (const CDev_Parent* d =
          device >= 0 && device < DeviceCount() ? deviceTable[static_cast<size_t>(device)].get() : nullptr) {
    // Opening rewrites the project file too, so it carries this program's version. A new
    // project that cannot be written does not start; an existing one still opens (say, from a
    // read-only share), and its save at the end asks before anything is dropped.
    std::string reason;
    if (!WriteFileAtomically(files.project, ProjectFileText({d->deviceName, d->packageName, d->pinCount}), &reason)) {
      Host().ShowMessage(WriteFailureText(files.project, reason), MsgIcon::Error);
      if (isNew) {
        // Nothing changed after all: the settings go back where they were.
        if (kept) rename((fs::path(files.workData).parent_path() / *kept).c_str(), files.workData.c_str());
        return false;
      }
    }
  }
  if (kept && !replacing)
    Host().ShowMessage(Fmt("A working data file without project file was found.\n%s\n\nThe new project starts "
                           "with the device's default settings.\nThe file is kept as \"%s\".",
                           files.workData.c_str(), kept->c_str()),
                       MsgIcon::Information);
  currentProject = {device, files.project, files.workData, currentProject.start + 1};
  g_keepBeforeSave.clear();
  return true;
}

namespace {

// A record's name or value as the message shows it: what the eye can read, a long one cut.
constexpr size_t kShownWord = 24;
std::string ShownWord(const std::string& word) {
  bool cut = false;
  const std::string text = VisibleText(word, kShownWord, &cut);
  return cut ? text + "..." : text;
}

// Which value of a record took which number or text: "values 1 to 3 as 1 0 1", "value 2 as 9 of
// "9x76.5"" for one with text after its number, "value 1 as the first 127 of its 200 bytes" for a
// text cut.
std::string UsedValuesText(const std::vector<LoadOutcome::UsedValue>& used) {
  std::vector<std::string> parts;
  for (size_t k = 0; k < used.size();) {
    const LoadOutcome::UsedValue& v = used[k];
    if (v.taken != v.word) {
      parts.push_back(v.taken.size() > kShownWord
                          ? Fmt("value %d as the first %zu of its %zu bytes", v.position, v.taken.size(), v.word.size())
                          : Fmt("value %d as %s of \"%s\"", v.position, ShownWord(v.taken).c_str(),
                                ShownWord(v.word).c_str()));
      ++k;
      continue;
    }
    // Values read whole one after another, as the line has them.
    size_t end = k + 1;
    while (end < used.size() && used[end].taken == used[end].word && used[end].position == used[end - 1].position + 1)
      ++end;
    std::string values;
    for (size_t j = k; j < end; ++j) values += (j == k ? "" : " ") + ShownWord(used[j].taken);
    parts.push_back(end - k == 1 ? Fmt("value %d as %s", v.position, values.c_str())
                                 : Fmt("values %d to %d as %s", v.position, used[end - 1].position, values.c_str()));
    k = end;
  }
  std::string text;
  for (size_t k = 0; k < parts.size(); ++k) text += (k == 0 ? "" : ", ") + parts[k];
  return text;
}

// The records a load could not read whole, by name and line, so the engineer knows where to look,
// and whether anything of each was used and what: a few named, the rest counted.
std::string UnreadLinesText(const LoadOutcome& load) {
  std::string text;
  for (const LoadOutcome::UnreadLine& u : load.unreadLines) {
    if (!text.empty()) text += ", ";
    // A record's name is short; a longer first word is a line of something else.
    const std::string tag = ShownWord(u.tag);
    text += tag.empty() ? Fmt("line %d", u.line) : Fmt("%s on line %d", tag.c_str(), u.line);
    text += u.used.empty() ? std::string(": nothing of it was used")
                           : ": what could be read of it was used (" + UsedValuesText(u.used) + ")";
  }
  const int unnamed = load.unread - static_cast<int>(load.unreadLines.size());
  if (unnamed > 0) text += Fmt(" and %d more", unnamed);
  return text;
}

}  // namespace

void ReportProjectLoad(const CDev_Parent& device) {
  const LoadOutcome& load = device.lastLoad;
  const std::string& path = workDataFilePath;
  std::string text;
  if (load.state == LoadOutcome::kEmpty) {
    // The program never writes an empty file, but it holds nothing to keep either.
    Host().ShowMessage(Fmt("The working data file is empty.\n%s\n\nThe project starts with the device's default "
                           "settings.",
                           path.c_str()),
                       MsgIcon::Warning);
    return;
  }
  if (load.state == LoadOutcome::kTooLarge) {
    text = Fmt("%s is too large to be a working data file (%s).\n\nThe project starts with the device's default "
               "settings.",
               path.c_str(), SizeText(load.size).c_str());
  } else if (load.state == LoadOutcome::kUnreadable) {
    text = Fmt("Could not read file.\n%s\n%s\n\nThe project starts with the device's default settings.", path.c_str(),
               load.reason.c_str());
    // A directory cannot be overwritten, so there is nothing to keep it from.
    if (IsFolder(path)) {
      Host().ShowMessage(text, MsgIcon::Warning);
      return;
    }
  } else if (load.state == LoadOutcome::kRead && (load.unread > 0 || load.missing > 0)) {
    // Both what was there but could not be read and what is not there at all.
    std::string lost;
    if (load.unread > 0) lost = Fmt("%d record%s could not be read", load.unread, load.unread == 1 ? "" : "s");
    if (!load.unreadLines.empty()) lost += " (" + UnreadLinesText(load) + ")";
    if (load.missing > 0)
      lost += lost.empty() ? Fmt("%d record%s missing", load.missing, load.missing == 1 ? " is" : "s are")
                           : Fmt(" and %d %s missing", load.missing, load.missing == 1 ? "is" : "are");
    text = Fmt("The working data file is damaged: %s.\n%s\n\nThe project starts with what could be read.", lost.c_str(),
               path.c_str());
  } else {
    return;
  }
  std::string reason;
  if (std::optional<std::string> kept = KeepBeside(path, false, reason)) {
    text += Fmt("\nThe file is kept as \"%s\".", kept->c_str());
  } else {
    g_keepBeforeSave = path;
    text += Fmt("\nIt could not be kept beside it now (%s); it is not saved over until it can be.", reason.c_str());
  }
  Host().ShowMessage(text, MsgIcon::Warning);
}

std::string SaveOpenProject() {
  CDev_Parent* d = CurrentDevice();
  if (!d) return std::string();
  // Only settings read for the open project go into its file. The project just made the open one
  // and not yet read holds another project's settings, or its part's defaults: its file keeps
  // what it has.
  if (d->HeldStart() != currentProject.start) return std::string();
  if (!g_keepBeforeSave.empty() && g_keepBeforeSave == workDataFilePath && Present(workDataFilePath)) {
    std::string reason;
    if (!KeepBeside(workDataFilePath, false, reason))
      return WriteFailureText(workDataFilePath, "The file it would replace could not be kept beside it: " + reason);
  }
  g_keepBeforeSave.clear();
  d->SaveProject();
  if (d->lastSaveFailure.empty()) return std::string();
  return WriteFailureText(workDataFilePath, d->lastSaveFailure);
}

bool IsOpenProject(std::string_view fileName) {
  const std::string path = FilesOf(fileName, false).project;
  return !path.empty() && path == projectFilePath;
}

bool DeleteProject(std::string_view fileName) {
  if (IsOpenProject(fileName)) {
    Host().ShowMessage("Could not delete current working project !", MsgIcon::Error);
    return false;
  }
  // Only this project's two files, as they are spelled.
  const ProjectFiles files = FilesOf(fileName, false);
  if (files.project.empty()) {
    Host().ShowMessage(Fmt("Could not delete file.\n%.*s\nIt is not a file of the project folder.",
                           static_cast<int>(fileName.size()), fileName.data()),
                       MsgIcon::Error);
    return false;
  }
  for (const std::string& path : {files.project, files.workData}) {
    if (path.empty() || unlink(path.c_str()) == 0 || errno == ENOENT) continue;
    Host().ShowMessage(Fmt("Could not delete file.\n%s\n%s", path.c_str(), SystemReason(errno).c_str()),
                       MsgIcon::Error);
  }
  return true;
}

std::vector<ProjectFileInfo> ListProjects() {
  std::vector<ProjectFileInfo> out;
  std::string folder = GetProjectFolder();
  for (const std::string& f : ListFiles(folder)) {
    if (!HasExtensionNoCase(f, ".QGX")) continue;
    // Only a regular file it may read is a project; opening anything else (a FIFO) could wait
    // for ever.
    fs::path p = fs::path(folder) / f;
    struct stat st {};
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(p.c_str(), R_OK) != 0) continue;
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
