/*
 * Holds the open project's state and derives the program's folders from the environment.
 * MakeProjectPath builds on GetProjectFolder and that on GetWorkFolder, so merely asking for a
 * project path can create the work folder on disk. The start and work folders are worked out once
 * and then served from file-level variables.
 */
#include "framework/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/Host.h"

namespace fs = std::filesystem;

CurrentProject currentProject;
std::string& projectFilePath = currentProject.projectFile;
std::string& workDataFilePath = currentProject.workDataFile;
bool B_isSingle = true;

const char* const kSingleSourceFiles[3] = {"startup.a51", "main.c", ""};
const char* const kMultiSourceFiles[5] = {"startup.a51", "main.c", "interrupt.c", "peripheral.c", ""};
const char* const kHeaderFiles[2] = {"func_def.h", ""};
const char* const kOtherFiles[2] = {"Package", ""};

namespace {

std::string g_startFolder;
bool g_startRead = false;
std::string g_workFolder;
bool g_workMade = false;

// An unset variable and one set to empty text look the same to the callers, so both lead on to the
// HOME fallback.
std::string EnvOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

const std::string& GetStartFolder() {
  if (!g_startRead) {
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    g_startFolder = ec ? std::string(".") : p.string();
    g_startRead = true;
  }
  return g_startFolder;
}

void SetStartFolder(std::string_view folder) {
  g_startFolder = std::string(folder);
  // Marked as read, so GetStartFolder won't replace it with the current directory. A work folder
  // that already fell back to the old start folder stays until ResetWorkFolder.
  g_startRead = true;
}

std::string GetDocumentsFolder() {
  std::string d = EnvOr("XDG_DOCUMENTS_DIR");
  if (!d.empty()) return d;
  std::string home = EnvOr("HOME");
  if (home.empty()) return std::string();
  return (fs::path(home) / "Documents").string();
}

std::string GetDownloadsFolder() {
  std::string d = EnvOr("XDG_DOWNLOAD_DIR");
  if (!d.empty()) return d;
  std::string home = EnvOr("HOME");
  if (home.empty()) return std::string();
  return (fs::path(home) / "Downloads").string();
}

const std::string& GetWorkFolder() {
  if (g_workMade) return g_workFolder;
  std::string docs = GetDocumentsFolder();
  bool ok = !docs.empty();
  fs::path work;
  if (ok) {
    std::error_code ec;
    work = fs::path(docs) / "Yvor" / "Pralune";
    // A folder that already exists is no error here, so the checks below must still show that it
    // is a directory in which files can be created.
    fs::create_directories(work, ec);
    // Any failure to make or use the folder falls back to the start folder.
    ok = !ec && fs::is_directory(work, ec) && !ec && access(work.c_str(), W_OK | X_OK) == 0;
  }
  g_workFolder = ok ? work.string() : GetStartFolder();
  g_workMade = true;
  return g_workFolder;
}

void ResetWorkFolder() {
  g_workMade = false;
  g_workFolder.clear();
}

// Builds the text only; the "Project" folder itself is not created here.
std::string GetProjectFolder() { return (fs::path(GetWorkFolder()) / "Project").string(); }

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

std::string MakeProjectPath(std::string_view name, OptText extension) {
  // Joining an absolute path would replace the project folder and ".." would climb out of it, so
  // such names end here with empty text.
  if (!IsPlainFileName(name)) return std::string();
  std::string file(name);
  // The extension is appended as it stands and must bring its own dot: "demo" with ".QGX" gives
  // "demo.QGX".
  if (extension) file += extension.get();
  return (fs::path(GetProjectFolder()) / file).string();
}

void WaitOneSecond() { Host().SleepMs(984); }

std::string FormatDateTime(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::string();
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Both values index the name tables below, so they are checked first.
  if (tm.tm_wday < 0 || tm.tm_wday > 6 || tm.tm_mon < 0 || tm.tm_mon > 11) return std::string();
  // The C locale's names, written out so the desktop's language never changes the text.
  return Fmt("%s, %s %02d, %04d (%02d:%02d:%02d)", kDays[tm.tm_wday], kMonths[tm.tm_mon], tm.tm_mday,
             tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
}
