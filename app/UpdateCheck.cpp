#include "app/UpdateCheck.h"

#include <vector>

#include "app/Version.h"
#include "framework/Paths.h"
#include "platform/Host.h"
#include "platform/Text.h"

namespace {

std::string g_server;

const char* const kLogPath = "/en/logs/hqxFileLog.csv";
const char* const kPagePath = "/en/index.php?Depth1=5&Depth2=1&Depth3=1";
const char* const kInstallerPath = "/data/hqx/ZRG/";

// Non-empty fields only: an empty field does not count as a column.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t p = 0;
  while (p <= line.size()) {
    size_t e = line.find(',', p);
    if (e == std::string_view::npos) e = line.size();
    if (e > p) out.push_back(line.substr(p, e - p));
    p = e + 1;
  }
  return out;
}

// The name becomes part of an address: one plain file name without URL syntax.
bool IsSafeInstallerName(std::string_view name) {
  if (!IsPlainFileName(name)) return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7F || c == '?' || c == '#' || c == '%' || c == ':' || c == '&') return false;
  }
  return true;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

void SetUpdateServer(std::string_view address) {
  g_server = std::string(address);
  while (!g_server.empty() && g_server.back() == '/') g_server.pop_back();
}
const std::string& UpdateServer() { return g_server; }

bool ParseUpdateLogLine(int lineNo, std::string_view line, std::string& version, std::string& fileName,
                        UpdateLogColumns& columns) {
  std::vector<std::string_view> fields = Fields(line);
  if (lineNo == 1) {
    for (int col = 0; col < static_cast<int>(fields.size()); ++col) {
      std::string_view f = fields[static_cast<size_t>(col)];
      if (f == "HQX Title") columns.title = col;
      else if (f == "File Title") columns.fileTitle = col;
      else if (f == "File Name") columns.fileName = col;
      else if (f == "Version") columns.version = col;
    }
    return false;
  }
  bool newer = false;
  int matches = 0;
  std::string_view rowFile;
  for (int col = 0; col < static_cast<int>(fields.size()); ++col) {
    std::string_view f = fields[static_cast<size_t>(col)];
    if (col == columns.title && f == "ZRG (Tolq Code Generator)") ++matches;
    if (col == columns.fileTitle && f == "ZRG Software") ++matches;
    // Fields beyond the work values' sizes are not taken.
    if (col == columns.fileName && matches == 2 && f.size() <= kUpdateFileNameMax) rowFile = f;
    if (col == columns.version && matches == 2 && f.size() <= kUpdateVersionMax && f > std::string_view(version)) {
      version = std::string(f);
      newer = true;
    }
  }
  // The installer offered is the one of the version the engineer is asked about: only the row
  // that names the newest version names the file, whichever of its two columns comes first.
  if (newer) fileName = std::string(rowFile);
  return newer;
}

bool ParseUpdateLog(std::string_view text, std::string& version, std::string& fileName) {
  UpdateLogColumns columns;
  bool any = false;
  int lineNo = 0;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string_view::npos) e = text.size();
    if (e > p && ParseUpdateLogLine(++lineNo, text.substr(p, e - p), version, fileName, columns)) any = true;
    p = e + 1;
  }
  return any;
}

UpdateOutcome RunUpdateCheck() {
  if (!StartsWith(g_server, "https://") && !StartsWith(g_server, "http://")) return UpdateOutcome::NotChecked;
  HttpResult r = Host().HttpGet(g_server + kLogPath, kUpdateLogMaxBytes, kUpdateTimeoutMs);
  // An offline machine or a failed download leaves the start-up silent. An answer larger than the
  // log can be is no log (a wrong server address, a fault at the server): the engineer is told
  // why the check ended, once it was given up at the bound.
  if (r.tooLarge) {
    Host().ShowMessage("The update check was given up: the update server's answer is larger than " +
                           SizeText(kUpdateLogMaxBytes) + ".",
                       MsgIcon::Warning);
    return UpdateOutcome::GivenUp;
  }
  if (!r.ok) return UpdateOutcome::NoUpdate;
  std::string version = kProgramVersion, file;
  if (!ParseUpdateLog(r.body, version, file)) return UpdateOutcome::NoUpdate;
  if (!IsSafeInstallerName(file)) return UpdateOutcome::NoUpdate;
  if (!Host().AskYesNo(Fmt("New version (V%s) is available !\nUpdate now ?", version.c_str()), MsgIcon::None))
    return UpdateOutcome::Declined;
  bool page = Host().OpenWithDesktop(g_server + kPagePath);
  bool installer = Host().OpenWithDesktop(g_server + kInstallerPath + file);
  if (page && installer) return UpdateOutcome::Opened;
  Host().ShowMessage("Please download yourself from our site !", MsgIcon::Error);
  return UpdateOutcome::OpenFailed;
}

bool CheckForUpdate() {
  RunUpdateCheck();
  return false;
}
