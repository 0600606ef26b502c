#include "app/Library.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/DeviceFactory.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/WorkData.h"
#include "platform/Host.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// "Too many devices" is shown once per scan, not once per refused line.
bool g_tableFullShown = false;

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

// Leading decimal digits; saturates instead of overflowing (the device then refuses the count).
int LeadingNumber(std::string_view token) {
  long long v = 0;
  for (char c : token) {
    if (!IsDigit(c)) break;
    v = v * 10 + (c - '0');
    if (v > 1000000) return 1000000;
  }
  return static_cast<int>(v);
}

// Each line of the file, read the way the reader reads it: a line longer than a piece is
// handled as several lines; CR LF reads like LF; a last line without a line end counts too.
template <class F>
void ForEachPiece(std::string_view text, F&& f) {
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    size_t e = end;
    if (e > start && text[e - 1] == '\r') --e;
    std::string_view line = text.substr(start, e - start);
    if (line.empty()) f(line);
    for (size_t p = 0; p < line.size(); p += kPackageLinePiece) f(line.substr(p, kPackageLinePiece));
    start = nl == std::string_view::npos ? text.size() : nl + 1;
  }
}

void AppendToTable(std::unique_ptr<CDev_Parent>& device) {
  if (!device) return;
  AppendDevice(std::move(device));
  device.reset();
}

}  // namespace

std::vector<std::string> ListFolders(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (it->is_directory(e2)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!it->is_directory(e2)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FindLibraryFile(const std::string& folder, std::string_view name) {
  fs::path exact = fs::path(folder) / std::string(name);
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact.string();
  for (const std::string& entry : ListFiles(folder))
    if (EqualsNoCase(entry, name)) return (fs::path(folder) / entry).string();
  return exact.string();
}

bool ReadPackageText(std::string_view text, const std::string& groupFolder) {
  bool fileOk = true;
  std::unique_ptr<CDev_Parent> current;

  ForEachPiece(text, [&](std::string_view line) {
    // A line ends at a NUL byte, as the text a C reader sees does.
    line = line.substr(0, line.find('\0'));
    std::vector<std::string_view> tok = Tokens(line);
    if (tok.empty() || tok[0][0] == ';') return;
    if (tok[0][0] == '*') {
      AppendToTable(current);
      std::string header(tok[0].substr(1));
      if (DeviceCount() >= kMaxDevices) {
        if (!g_tableFullShown)
          Host().ShowMessage(Fmt("Too many devices in the library !\nOnly the first %d are used.", kMaxDevices),
                             MsgIcon::Error);
        g_tableFullShown = true;
        return;
      }
      // The header name becomes a path inside the library and the output folder.
      if (!IsPlainFileName(header)) {
        Host().ShowMessage(Fmt("Header name is not a plain file name : %s", header.c_str()), MsgIcon::Error);
        return;
      }
      current = CreateDevice(header);
      current->headerName = header;
      current->libraryFolder = groupFolder;
      std::string name, package;
      int count = 0;
      if (tok.size() > 1) name = std::string(tok[1].substr(0, kDeviceNameMax));
      if (tok.size() > 2) {
        if (IsDigit(tok[2][0])) {
          count = LeadingNumber(tok[2]);
        } else {
          std::string bad(tok[2]);
          Host().ShowMessage(Fmt("pin count error !\n%s pin string = %s", name.c_str(), bad.c_str()), MsgIcon::Error);
          fileOk = false;
        }
      }
      if (tok.size() > 3 && fileOk) {
        package = std::string(tok[3].substr(0, kDeviceNameMax));
        current->SetDeviceInfo(name, package, count);
      }
      return;
    }
    if (IsDigit(tok[0][0]) && current) {
      int pin = LeadingNumber(tok[0]);
      if (tok.size() < 2) return;
      current->SetPinNames(pin, tok[1]);
      current->MarkPortPinOutput(pin);
    }
  });
  AppendToTable(current);
  return fileOk;
}

bool ReadPackageFile(const std::string& groupFolder) {
  auto text = ReadWholeFile(FindLibraryFile(groupFolder, "Package.txt"));
  if (!text) return false;
  return ReadPackageText(*text, groupFolder);
}

namespace {

std::string g_programFolder;

// The "Library" folder of `home`, or empty text.
std::string LibraryIn(const std::string& home) {
  std::error_code ec;
  if (home.empty() || !fs::is_directory(home, ec)) return std::string();
  for (const std::string& entry : ListFolders(home))
    if (EqualsNoCase(entry, "Library")) return (fs::path(home) / entry).string();
  return std::string();
}

bool ScanLibraryOf(const std::vector<std::string>& homes) {
  ClearDeviceTable();
  g_tableFullShown = false;
  for (const std::string& home : homes) {
    std::string library = LibraryIn(home);
    if (library.empty()) continue;
    for (const std::string& group : ListFolders(library))
      if (StartsWithNoCase(group, "dev_")) ReadPackageFile((fs::path(library) / group).string());
    if (DeviceCount() == 0) Host().ShowMessage("No device information !\n", MsgIcon::Error);
    return true;
  }
  // The folder on the second line tells the engineer where the library was expected.
  Host().ShowMessage("Library folder is not exist !\n" + (homes.empty() ? std::string() : homes.front()) + "\n",
                     MsgIcon::Error);
  return false;
}

}  // namespace

std::vector<std::string> LibraryHomes(const std::string& startFolder, const std::string& programFolder) {
  std::vector<std::string> homes{startFolder};
  if (programFolder.empty()) return homes;
  fs::path p = fs::path(programFolder).lexically_normal();
  if (!p.has_filename() && p.has_parent_path()) p = p.parent_path();  // a trailing separator
  for (int up = 0; up <= 3; ++up) {
    std::string home = p.string();
    if (std::find(homes.begin(), homes.end(), home) == homes.end()) homes.push_back(home);
    if (!p.has_parent_path() || p.parent_path() == p) break;
    p = p.parent_path();
  }
  return homes;
}

const std::string& GetProgramFolder() { return g_programFolder; }

void SetProgramFolder(std::string_view folder) { g_programFolder = std::string(folder); }

bool ScanDeviceLibrary() { return ScanLibraryOf(LibraryHomes(GetStartFolder(), GetProgramFolder())); }

bool ScanDeviceLibrary(const std::string& startFolder) { return ScanLibraryOf({startFolder}); }
