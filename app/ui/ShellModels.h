// What the windows show, taken from the shell's models. The windows call only these, so the
// texts and rules live in one place outside the UI.
#pragma once

#include <string>
#include <vector>

class CDev_Parent;

struct ShellTreeNode {
  std::string text;
  bool bold = false;
  std::vector<ShellTreeNode> children;
};

// The caption bar's text for the open project.
std::string ShellCaptionText();
// The lines of the output pane's warning list for the warnings of one refresh.
std::vector<std::string> ShellOutputLines(const std::vector<std::string>& warnings);
// The project tree for a file mode.
ShellTreeNode ShellProjectTree(bool singleMode);
// The path of `name` in the device's library folder; empty when no such file exists unless
// `always`, then the path it would have.
std::string ShellLibraryFilePath(const CDev_Parent& device, const std::string& name, bool always = false);
// The lines of a generated file as the file writer would write it now.
std::vector<std::string> ShellGeneratedLines(const std::string& fileName);
// The warning gate of the file commands; false when the engineer answered No.
bool ShellConfirmWarnings();
void ShellGenerateSource();
void ShellCallKeil();

// ---- The package drawing's geometry ---------------------------------------------------
struct ShellRect {
  int left = -1, top = -1, right = -1, bottom = -1;
};
struct ShellPackageGeometry {
  int rowHeight = 18;
  int charWidth = 9;
  int originX = 250;
  int originY = 250;
};
ShellPackageGeometry ShellPackageLayout(const CDev_Parent& d, int rowHeight, int charWidth);
ShellRect ShellChipRect(const CDev_Parent& d, const ShellPackageGeometry& g);
ShellRect ShellPinRect(const CDev_Parent& d, const ShellPackageGeometry& g, int pin);
ShellRect ShellPinTextRect(const CDev_Parent& d, const ShellPackageGeometry& g, int pin);
// 0x00BBGGRR fill of a pin.
unsigned ShellPinColour(const CDev_Parent& d, int pin);
int ShellHitTestPin(const CDev_Parent& d, const ShellPackageGeometry& g, int x, int y);
struct ShellPinRow {
  std::string number, function, direction, comment;
};
struct ShellPinTable {
  bool shown = false;
  std::string heading;
  std::vector<ShellPinRow> rows;
};
ShellPinTable ShellPinTableRows(const CDev_Parent& d);
