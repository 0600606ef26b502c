/*
 * Turns the current device, project path and file mode into a caption and a project tree, and
 * builds output lines and preview text, all as plain data without widgets. The tree model
 * remembers the mode it was built for and rebuilds when B_isSingle differs. The preview instead
 * goes by its file's SourceChanged flag, which it clears on rebuilding.
 */
#include <filesystem>

#include "app/Caption.h"
#include "app/Generate.h"
#include "app/OutputPane.h"
#include "app/ProjectTree.h"
#include "app/Viewer.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// Cuts after the last slash of either kind. A path ending in a slash gives an empty name, which
// both callers test for.
std::string FileNamePart(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string CaptionText() {
  const CDev_Parent* d = CurrentDevice();
  if (!d) return "No device information !";
  std::string text = Fmt("%s : %d %s", d->deviceName.c_str(), d->pinCount, d->packageName.c_str());
  std::string file = FileNamePart(projectFilePath);
  if (!file.empty()) text += Fmt("     ( project file = %s )", file.c_str());
  return text;
}

std::string ProjectRootName(const std::string& projectPath) {
  std::string name = FileNamePart(projectPath);
  if (name.empty()) return "Project";
  // The match is case-sensitive: "lamp.QGX" becomes "lamp", while "lamp.qgx" stays whole. The size
  // test keeps the subtraction from wrapping on shorter names.
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".QGX") == 0) name.resize(name.size() - 4);
  return name;
}

TreeItem BuildProjectTree(bool singleMode) {
  const CDev_Parent* d = CurrentDevice();
  TreeItem root;
  root.bold = true;
  if (!d) {
    root.text = "No Project files";
    return root;
  }
  root.text = ProjectRootName(projectFilePath) + (singleMode ? " <Single>" : " <Multi>");
  root.expanded = true;
  TreeItem sources{"Source Files", TreeItem::kFolder, false, true, {}};
  // The name tables end with an empty string, not a null pointer, so the loop tests each entry's
  // first character.
  for (const char* const* f = singleMode ? kSingleSourceFiles : kMultiSourceFiles; **f; ++f)
    sources.children.push_back({*f, TreeItem::kSource, false, false, {}});
  TreeItem headers{"Header Files", TreeItem::kFolder, false, true, {}};
  headers.children.push_back({d->headerName, TreeItem::kHeader, false, false, {}});
  for (const char* const* f = kHeaderFiles; **f; ++f) headers.children.push_back({*f, TreeItem::kHeader, false, false, {}});
  TreeItem others{"Others", TreeItem::kFolder, false, true, {}};
  for (const char* const* f = kOtherFiles; **f; ++f) others.children.push_back({*f, TreeItem::kHeader, false, false, {}});
  root.children = {sources, headers, others};
  return root;
}

ProjectTreeModel::ProjectTreeModel() : shownSingleMode_(B_isSingle), root_(BuildProjectTree(B_isSingle)) {}

// Notices a mode change alone; a new device or project path needs Rebuild() called directly.
bool ProjectTreeModel::RefreshIfModeChanged() {
  if (shownSingleMode_ == B_isSingle) return false;
  Rebuild();
  return true;
}

void ProjectTreeModel::Rebuild() {
  shownSingleMode_ = B_isSingle;
  root_ = BuildProjectTree(shownSingleMode_);
}

std::vector<std::string> OutputLines(const std::vector<std::string>& warnings) {
  if (warnings.empty()) return {"// No warning message found"};
  std::vector<std::string> lines;
  for (const std::string& w : warnings) lines.push_back("> " + w);
  lines.emplace_back();
  lines.push_back(Fmt("// Warning count = %d", static_cast<int>(warnings.size())));
  return lines;
}

ColourKind LibraryFileColourKind(std::string_view path) {
  // A dot in a folder name counts too: "lib.c/readme" yields "c/readme", which matches nothing.
  size_t dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  if (EqualsNoCase(ext, "c") || EqualsNoCase(ext, "h")) return ColourKind::C;
  if (EqualsNoCase(ext, "a51") || EqualsNoCase(ext, "asm")) return ColourKind::Assembler;
  return ColourKind::None;
}

bool GeneratedPreview::BuildText() {
  int kind = GeneratedFileKind(name_);
  if (kind < 0) return false;
  // Raising the flag lets an empty preview pass the test below. If the generator returns no lines,
  // the next call rebuilds again.
  if (lines_.empty()) SourceChanged[kind] = true;
  if (!SourceChanged[kind]) return false;
  SourceChanged[kind] = false;
  lines_ = GeneratedFileLines(name_);
  return true;
}
