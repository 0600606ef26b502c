#include "app/Generate.h"

#include <filesystem>

#include "app/Library.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Host.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

const char* const kKeilExtension = "Uv2";

// Which section parts make up each file: (section, free lines?) in order.
struct Part {
  Section section;
  bool freeLines;
};

std::vector<Part> FileParts(int kind, bool single) {
  switch (kind) {
    case 0:
      return {{SECTION_DECLARATIONS, true}, {SECTION_DECLARATIONS, false}};
    case 1:
      if (single)
        return {{SECTION_MAIN, true},         {SECTION_INCLUDES, true},     {SECTION_MAIN, false},
                {SECTION_INTERRUPTS, true},   {SECTION_INTERRUPTS, false},  {SECTION_PERIPHERALS, true},
                {SECTION_PERIPHERALS, false}};
      return {{SECTION_MAIN, true}, {SECTION_INCLUDES, true}, {SECTION_MAIN, false}};
    case 2:
      return {{SECTION_INTERRUPTS, true}, {SECTION_INCLUDES, true}, {SECTION_INTERRUPTS, false}};
    case 3:
      return {{SECTION_PERIPHERALS, true}, {SECTION_INCLUDES, true}, {SECTION_PERIPHERALS, false}};
    default:
      return {};
  }
}

std::string JoinPath(const std::string& folder, const std::string& file) { return (fs::path(folder) / file).string(); }

// A file of the "could not write" list: its name and, when the system gave one, its reason.
std::string FailedFile(const std::string& name, const std::string& reason) {
  return reason.empty() ? name : name + " : " + reason;
}

// The files that failed, each with its reason, under the folder they were to go to.
void ReportFailures(const std::string& folder, const std::vector<std::string>& failed) {
  std::string list;
  for (const std::string& f : failed) list += "\n" + f;
  Host().ShowMessage(Fmt("Could not write file(s) :\nFolder : %s%s", folder.c_str(), list.c_str()), MsgIcon::Error);
}

bool IsTokenSeparator(char c) { return c == ' ' || c == '\t' || c == '(' || c == ')' || c == '\r' || c == '\n'; }

std::string_view FirstToken(std::string_view piece) {
  size_t p = 0;
  while (p < piece.size() && IsTokenSeparator(piece[p])) ++p;
  size_t e = p;
  while (e < piece.size() && !IsTokenSeparator(piece[e])) ++e;
  return piece.substr(p, e - p);
}

}  // namespace

int GeneratedFileKind(std::string_view name) {
  static const char* const kNames[] = {"func_def.h", "main.c", "interrupt.c", "peripheral.c"};
  for (int k = 0; k < 4; ++k)
    if (EqualsNoCase(name, kNames[k])) return k;
  return -1;
}

std::vector<std::string> GeneratedFileLines(std::string_view name) {
  std::vector<std::string> out;
  for (const Part& part : FileParts(GeneratedFileKind(name), B_isSingle)) {
    const CVirtualSrcBuf& s = sourceSections[part.section];
    if (part.freeLines)
      out.insert(out.end(), s.lines.begin(), s.lines.end());
    else
      for (const srcStrt& f : s.funcLines) out.push_back(f.line);
  }
  return out;
}

std::string GeneratedFileText(std::string_view name) {
  std::string text;
  for (const std::string& line : GeneratedFileLines(name)) {
    text += line;
    text += '\n';
  }
  return text;
}

GeneratedFiles BuildGeneratedFiles() {
  GeneratedFiles files;
  std::vector<std::string> names = {kHeaderFiles[0], "main.c"};
  if (!B_isSingle) {
    names.push_back("interrupt.c");
    names.push_back("peripheral.c");
  }
  for (const std::string& n : names) files.emplace_back(n, GeneratedFileText(n));
  return files;
}

std::string RewriteKeilTemplate(std::string_view templ, std::string_view projectName, bool single) {
  // The template is read in pieces of at most 510 characters; a longer line is several pieces.
  constexpr size_t kPiece = 510;
  std::string out;
  bool listWritten = false;
  size_t pos = 0;
  while (pos < templ.size()) {
    size_t nl = templ.find('\n', pos);
    size_t lineEnd = nl == std::string_view::npos ? templ.size() : nl + 1;
    size_t end = std::min(lineEnd, pos + kPiece);
    std::string_view piece = templ.substr(pos, end - pos);
    pos = end;
    // Inserted lines take the line end of the line they replace, so a CR LF template stays CR LF.
    const char* eol = piece.size() >= 2 && piece.substr(piece.size() - 2) == "\r\n" ? "\r\n" : "\n";
    std::string_view token = FirstToken(piece);
    if (token == "File") {
      if (listWritten) continue;
      listWritten = true;
      const char* const* list = single ? kSingleSourceFiles : kMultiSourceFiles;
      for (int i = 0; list[i][0] != '\0'; ++i)
        out += Fmt("File 1,%d,<.\\%s><%s> 0x0%s", i == 0 ? 2 : 1, list[i], list[i], eol);
    } else if (token == "OutName") {
      std::string name(projectName);
      out += Fmt(" OutName (%s)%s", name.c_str(), eol);
    } else {
      out += piece;
    }
  }
  return out;
}

bool ConfirmWarnings() {
  if (warningCount == 0) return true;
  std::string text = warningCount == 1 ? std::string("There is a warning\nthat you have to correct.")
                                       : Fmt("There are %d warnings\nthat you have to correct.", warningCount);
  text += "\n\nContinue anyway ? (Y/N)";
  return Host().AskYesNo(text, MsgIcon::None);
}

void OnGenerateSource() {
  if (!ConfirmWarnings()) return;
  GenerateProject();
}

namespace {

enum class KeilWrite { Written, NoTemplate, NotWritten };

// The Keil project from the current device's template. A template that cannot be read is
// reported here; the caller reports a project that could not be written, with `reason`.
KeilWrite WriteKeilFile(const std::string& folder, const std::string& name, std::string* reason = nullptr) {
  CDev_Parent* d = CurrentDevice();
  if (!d) return KeilWrite::NotWritten;
  std::string templPath = FindLibraryFile(d->libraryFolder, Fmt("default.%s", kKeilExtension));
  auto templ = ReadWholeFile(templPath);
  if (!templ) {
    Host().ShowMessage(Fmt("Could not open file.\n%s", templPath.c_str()), MsgIcon::Error);
    return KeilWrite::NoTemplate;
  }
  // The template was read whole before anything is written, and the project is renamed into
  // place: a project named "default" in the library folder cannot truncate its own template.
  if (!WriteFileAtomically(JoinPath(folder, name + "." + kKeilExtension), RewriteKeilTemplate(*templ, name, B_isSingle),
                           reason))
    return KeilWrite::NotWritten;
  return KeilWrite::Written;
}

}  // namespace

bool WriteKeilProject(const std::string& folder, const std::string& name, std::string* reason) {
  return WriteKeilFile(folder, name, reason) == KeilWrite::Written;
}

bool MakeKeilProject(const std::string& folder, const std::string& name, std::string* reason) {
  return WriteKeilProject(folder, name, reason);
}

bool CopyLibraryFile(std::string_view name, const std::string& folder, std::string* reason) {
  CDev_Parent* d = CurrentDevice();
  if (!d) return false;
  std::string from = FindLibraryFile(d->libraryFolder, name);
  std::string to = JoinPath(folder, std::string(name));
  std::error_code ec;
  if (fs::equivalent(from, to, ec) && !ec) return true;  // output folder is the library folder
  ReadProblem problem;
  auto text = ReadWholeFile(from, 64u << 20, &problem);
  if (!text) {
    // The copy's source is the trouble: say which library file could not be read.
    if (reason) *reason = Fmt("%s: %s", from.c_str(), problem.reason.c_str());
    return false;
  }
  return WriteFileAtomically(to, *text, reason);
}

std::vector<std::string> WriteProjectFiles(const std::string& folder) {
  std::vector<std::string> failed;
  CDev_Parent* d = CurrentDevice();
  if (!d) return failed;
  std::string reason;
  for (const std::string& lib : {std::string(kSingleSourceFiles[0]), d->headerName})
    if (!CopyLibraryFile(lib, folder, &reason)) failed.push_back(FailedFile(lib, reason));
  for (const auto& [name, text] : BuildGeneratedFiles())
    if (!WriteFileAtomically(JoinPath(folder, name), text, &reason)) failed.push_back(FailedFile(name, reason));
  return failed;
}

std::vector<std::string> WriteWholeProject(const std::string& folder, const std::string& name) {
  std::string reason;
  if (!MakeKeilProject(folder, name, &reason)) return {FailedFile(name + "." + kKeilExtension, reason)};
  return WriteProjectFiles(folder);
}

bool GenerateProject() {
  CDev_Parent* d = CurrentDevice();
  if (!d) return false;
  std::string folder = d->GetKeilProjectPath();
  // Never the start folder: it holds the program's own library, not the engineer's sources.
  if (folder.empty()) folder = fs::path(projectFilePath).parent_path().string();
  if (folder.empty()) folder = GetProjectFolder();
  std::string name = d->GetKeilProjectFile();
  if (name.empty()) {
    name = fs::path(projectFilePath).filename().string();
    if (name.empty())
      name = "NoName";
    else if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".QGX") == 0)
      name.resize(name.size() - 4);
  }

  SaveDialogRequest req;
  req.folder = folder;
  req.fileName = name + "." + kKeilExtension;
  req.filter = Fmt("KEIL project (*.%s)", kKeilExtension);
  req.defaultExtension = kKeilExtension;
  std::optional<std::string> chosen = Host().AskSaveFile(req);
  if (!chosen || chosen->empty()) return false;

  fs::path chosenPath(*chosen);
  std::string file = chosenPath.filename().string();
  std::string chosenFolder = chosenPath.parent_path().string();
  if (chosenFolder.empty()) chosenFolder = ".";
  size_t dot = file.rfind('.');
  std::string chosenName = (dot != std::string::npos && dot != 0) ? file.substr(0, dot) : file;
  if (!IsPlainFileName(chosenName)) return false;

  d->SetKeilProjectPath(chosenFolder);
  d->SetKeilProjectFile(chosenName);
  // Whether the template was the trouble is known from the attempt itself: looking at the
  // library folder again could fail for the same reason the read did.
  std::string reason;
  std::vector<std::string> failed;
  switch (WriteKeilFile(chosenFolder, chosenName, &reason)) {
    case KeilWrite::Written:
      break;
    case KeilWrite::NoTemplate:
      return false;
    case KeilWrite::NotWritten:
      // The sources are tried all the same: the engineer learns of every file at once.
      failed.push_back(FailedFile(chosenName + "." + kKeilExtension, reason));
      break;
  }
  std::vector<std::string> sources = WriteProjectFiles(chosenFolder);
  failed.insert(failed.end(), sources.begin(), sources.end());
  if (!failed.empty()) {
    ReportFailures(chosenFolder, failed);
    return false;
  }
  return true;
}

void OnCallKeil() {
  CDev_Parent* d = CurrentDevice();
  if (!d) return;
  if (!ConfirmWarnings()) return;
  if (!GenerateProject()) return;
  std::string folder = d->GetKeilProjectPath();
  std::string name = d->GetKeilProjectFile();
  // The newer project format first; a file that is not there is not offered to the desktop.
  for (const char* ext : {"UvProj", kKeilExtension}) {
    std::string path = JoinPath(folder, name + "." + ext);
    std::error_code ec;
    if (fs::exists(path, ec) && Host().OpenWithDesktop(path)) return;
  }
  Host().ShowMessage("Can not execute KEIL-C properly!", MsgIcon::Error);
}
