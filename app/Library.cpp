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
// f(lineNumber, piece), the pieces of one line sharing its number (counted from 1).
template <class F>
void ForEachPiece(std::string_view text, F&& f) {
  size_t start = 0;
  int lineNumber = 0;
  while (start < text.size()) {
    ++lineNumber;
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    size_t e = end;
    if (e > start && text[e - 1] == '\r') --e;
    std::string_view line = text.substr(start, e - start);
    if (line.empty()) f(lineNumber, line);
    for (size_t p = 0; p < line.size(); p += kPackageLinePiece) f(lineNumber, line.substr(p, kPackageLinePiece));
    start = nl == std::string_view::npos ? text.size() : nl + 1;
  }
}

// The faulty device lines of a library, told as one message when the scan (or a file read on
// its own) is done: a damaged library is one box, however many of its lines are bad.
class LibraryFaults {
 public:
  void Add(std::string file, int line, std::string text) {
    ++count_;
    if (first_.size() < kListed) first_.push_back({std::move(file), line, std::move(text)});
  }

  void Show() const {
    if (count_ == 0) return;
    // A single fault is told in its own words, as the engineer knows them.
    if (count_ == 1) {
      Host().ShowMessage(first_[0].text, MsgIcon::Error);
      return;
    }
    std::string text = Fmt("The device library has %d faulty device lines:", count_);
    for (const Fault& f : first_) {
      std::string said = f.text;
      std::replace(said.begin(), said.end(), '\n', ' ');
      // Line 0 stands for the whole file (one that could not be read).
      text += f.line > 0 ? Fmt("\n%s line %d : %s", f.file.c_str(), f.line, said.c_str())
                         : Fmt("\n%s : %s", f.file.c_str(), said.c_str());
    }
    int unlisted = count_ - static_cast<int>(first_.size());
    if (unlisted > 0) text += Fmt("\n... and %d more.", unlisted);
    Host().ShowMessage(text, MsgIcon::Error);
  }

 private:
  static constexpr size_t kListed = 5;
  struct Fault {
    std::string file;
    int line;
    std::string text;
  };
  int count_ = 0;
  std::vector<Fault> first_;
};

// Set while a whole library is scanned, so the faults of all its files make one message.
LibraryFaults* g_scanFaults = nullptr;

// Where a reader called on its own tells its faults: the running scan's list, or `own`, which
// the reader shows when it is done (showing an empty list shows nothing).
LibraryFaults& FaultsOf(LibraryFaults& own) { return g_scanFaults ? *g_scanFaults : own; }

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
    if (EqualsFoldedUtf8(entry, name)) return (fs::path(folder) / entry).string();
  return exact.string();
}

bool ReadPackageText(std::string_view text, const std::string& groupFolder, std::string_view fileName) {
  LibraryFaults own;
  LibraryFaults& faults = FaultsOf(own);
  const std::string file = (fs::path(groupFolder).filename() / std::string(fileName)).string();
  bool fileOk = true;
  std::unique_ptr<CDev_Parent> current;

  ForEachPiece(text, [&](int lineNumber, std::string_view line) {
    // A line ends at a NUL byte, as the text a C reader sees does.
    line = line.substr(0, line.find('\0'));
    std::vector<std::string_view> tok = Tokens(line);
    if (tok.empty() || tok[0][0] == ';') return;
    if (tok[0][0] == '*') {
      AppendToTable(current);
      if (DeviceCount() >= kMaxDevices) {
        if (!g_tableFullShown)
          Host().ShowMessage(Fmt("Too many devices in the library !\nOnly the first %d are used.", kMaxDevices),
                             MsgIcon::Error);
        g_tableFullShown = true;
        return;
      }
      // Only a device line that gives a usable device takes a place in the table, so faulty
      // lines never crowd out a valid device of another file.
      auto fault = [&](std::string said) { faults.Add(file, lineNumber, std::move(said)); };
      std::string header(tok[0].substr(1));
      // The header name becomes a path inside the library and the output folder.
      if (!IsPlainFileName(header)) {
        fault(Fmt("Header name is not a plain file name : %s", header.c_str()));
        return;
      }
      // After a pin-count error no later device of the file gets its name, package and pins;
      // the error was told once for the file.
      if (!fileOk) return;
      std::string name = tok.size() > 1 ? std::string(tok[1].substr(0, kDeviceNameMax)) : std::string();
      if (tok.size() > 2 && !IsDigit(tok[2][0])) {
        fileOk = false;
        fault(Fmt("pin count error !\n%s pin string = %s", name.c_str(), std::string(tok[2]).c_str()));
        return;
      }
      if (tok.size() < 4) {
        fault(Fmt("Device line is incomplete : %s", std::string(line).c_str()));
        return;
      }
      int count = LeadingNumber(tok[2]);
      std::string package(tok[3].substr(0, kDeviceNameMax));
      // The layout is tried on a plain device first: a file of bad lines must not build a full
      // device for each of them.
      std::string problem;
      if (!CDev_Parent().SetDeviceInfo(name, package, count, &problem)) {
        fault(problem);
        return;
      }
      std::string unknownHeader;
      current = CreateDevice(header, &unknownHeader);
      current->headerName = header;
      current->libraryFolder = groupFolder;
      if (!current->SetDeviceInfo(name, package, count, &problem)) {
        current.reset();
        fault(problem);
        return;
      }
      // Without a device class of its own the device stays in the table as a plain device.
      if (!unknownHeader.empty()) fault(unknownHeader);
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
  own.Show();
  return fileOk;
}

bool ReadPackageFile(const std::string& groupFolder) {
  std::string path = FindLibraryFile(groupFolder, "Package.txt");
  ReadProblem problem;
  auto text = ReadWholeFile(path, 64u << 20, &problem);
  if (!text) {
    // A group folder without a device file is no fault; one that is there but can't be read is.
    if (!problem.missing) {
      LibraryFaults own;
      FaultsOf(own).Add((fs::path(groupFolder).filename() / fs::path(path).filename()).string(), 0,
                        "Could not read file.\n" + path + "\n" + problem.reason);
      own.Show();
    }
    return false;
  }
  return ReadPackageText(*text, groupFolder, fs::path(path).filename().string());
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
    {
      struct Scope {
        LibraryFaults faults;
        Scope() { g_scanFaults = &faults; }
        ~Scope() { g_scanFaults = nullptr; }
      } scan;
      for (const std::string& group : ListFolders(library))
        if (StartsWithNoCase(group, "dev_")) ReadPackageFile((fs::path(library) / group).string());
      scan.faults.Show();
    }
    if (DeviceCount() == 0) Host().ShowMessage("No device information !\n", MsgIcon::Error);
    return true;
  }
  // Every "Library" folder looked for, one a line, in the order they were looked for: the
  // engineer sees where to put the library (or where the program was started from).
  std::string text = "Library folder is not exist !\n";
  for (const std::string& home : homes)
    if (!home.empty()) text += (fs::path(home) / "Library").string() + "\n";
  Host().ShowMessage(text, MsgIcon::Error);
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
