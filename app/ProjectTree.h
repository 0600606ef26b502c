// The project tree pane's contents: the project node, its "Source Files", "Header Files" and
// "Others" folders. Item texts are the keys that OpenProjectItem opens.
#pragma once

#include <string>
#include <vector>

struct TreeItem {
  enum Image { kFolder = 0, kSource = 1, kHeader = 2 };
  std::string text;
  int image = kFolder;
  bool bold = false;
  bool expanded = false;
  std::vector<TreeItem> children;
  bool IsLeaf() const { return children.empty(); }
};

// The whole tree for a file mode: one project node, or the single item "No Project files"
// without a current device.
TreeItem BuildProjectTree(bool singleMode);

// The file name shown for a project path: the part after the last separator; an exact
// ".QGX" removed; "Project" when nothing is left.
std::string ProjectRootName(const std::string& projectPath);

// What the pane keeps between refreshes: the tree and the file mode it shows. The tree is
// rebuilt only when asked to, so the view can keep its selection and expansion state.
class ProjectTreeModel {
 public:
  ProjectTreeModel();
  // The frame's refresh step: rebuilds when B_isSingle differs from the shown mode. True when
  // the tree was rebuilt (the view then refills itself).
  bool RefreshIfModeChanged();
  // After a project change: always rebuilt, for the current mode.
  void Rebuild();
  bool shownSingleMode() const { return shownSingleMode_; }
  const TreeItem& root() const { return root_; }

 private:
  bool shownSingleMode_;
  TreeItem root_;
};
