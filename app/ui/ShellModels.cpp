/*
 * Turns the current device, the project path and the generated source sections into plain data for
 * display: text lines, a file tree, rectangles, colours and table rows. The caption, tree and
 * source functions read shared globals on each call, whereas the package and pin functions work
 * from the device passed in. Package drawing starts with ShellPackageLayout, whose result goes
 * into the rectangle functions. These all measure through one helper, so the body, the pins and
 * the hit test agree as long as they get the same geometry.
 */
#include "app/ui/ShellModels.h"

#include <filesystem>

#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Host.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {
std::string ProjectFileName() {
  // Either slash counts as a separator. A path without one is returned whole, and an empty path
  // gives an empty name.
  size_t slash = projectFilePath.find_last_of("/\\");
  return slash == std::string::npos ? projectFilePath : projectFilePath.substr(slash + 1);
}

void AppendLines(std::vector<std::string>& out, const CVirtualSrcBuf& s, bool functions) {
  if (!functions) {
    out.insert(out.end(), s.lines.begin(), s.lines.end());
    return;
  }
  for (const auto& f : s.funcLines) out.push_back(f.line);
}
}  // namespace

std::string ShellCaptionText() {
  CDev_Parent* d = CurrentDevice();
  if (!d) return "No device information !";
  std::string text = Fmt("%s : %d %s", d->deviceName.c_str(), d->pinCount, d->packageName.c_str());
  std::string name = ProjectFileName();
  if (!name.empty()) text += Fmt("     ( project file = %s )", name.c_str());
  return text;
}

std::vector<std::string> ShellOutputLines(const std::vector<std::string>& warnings) {
  if (warnings.empty()) return {"// No warning message found"};
  std::vector<std::string> out;
  for (const auto& w : warnings) out.push_back("> " + w);
  out.emplace_back();
  out.push_back(Fmt("// Warning count = %d", static_cast<int>(warnings.size())));
  return out;
}

ShellTreeNode ShellProjectTree(bool singleMode) {
  CDev_Parent* d = CurrentDevice();
  if (!d) return {"No Project files", true, {}};
  std::string root = ProjectFileName();
  if (root.empty()) root = "Project";
  // The match is case-sensitive: "demo.QGX" becomes "demo", while "demo.qgx" keeps its ending.
  if (root.size() >= 4 && root.compare(root.size() - 4, 4, ".QGX") == 0) root.resize(root.size() - 4);
  root += singleMode ? " <Single>" : " <Multi>";
  ShellTreeNode node{root, true, {}};
  ShellTreeNode sources{"Source Files", false, {}};
  // Each name table is walked until an entry whose first character is zero, so it must end with an
  // empty string; a null pointer there would be dereferenced.
  if (singleMode)
    for (const char* const* f = kSingleSourceFiles; **f; ++f) sources.children.push_back({*f, false, {}});
  else
    for (const char* const* f = kMultiSourceFiles; **f; ++f) sources.children.push_back({*f, false, {}});
  ShellTreeNode headers{"Header Files", false, {}};
  headers.children.push_back({d->headerName, false, {}});
  for (const char* const* f = kHeaderFiles; **f; ++f) headers.children.push_back({*f, false, {}});
  ShellTreeNode others{"Others", false, {}};
  for (const char* const* f = kOtherFiles; **f; ++f) others.children.push_back({*f, false, {}});
  // The groups are copied here, so they must be filled before this line.
  node.children = {sources, headers, others};
  return node;
}

// An exact name wins over one differing only in case, and the path returned then has the spelling
// found on disk. With no match, `always` gives the path the file would have, otherwise the result
// is empty.
std::string ShellLibraryFilePath(const CDev_Parent& device, const std::string& name, bool always) {
  fs::path folder(device.libraryFolder);
  std::error_code ec;
  if (fs::is_regular_file(folder / name, ec)) return (folder / name).string();
  // If the folder can't be opened, the error code form yields an end iterator and the loop is
  // skipped.
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec) && EqualsNoCase(e.path().filename().string(), name)) return e.path().string();
  return always ? (folder / name).string() : std::string();
}

// In the .c files section 1 goes between a section's own lines and its functions. An unknown file
// name gives no lines.
std::vector<std::string> ShellGeneratedLines(const std::string& fileName) {
  std::vector<std::string> out;
  const auto& s = sourceSections;
  if (EqualsNoCase(fileName, "func_def.h")) {
    AppendLines(out, s[0], false);
    AppendLines(out, s[0], true);
  } else if (EqualsNoCase(fileName, "main.c")) {
    AppendLines(out, s[2], false);
    AppendLines(out, s[1], false);
    AppendLines(out, s[2], true);
    // In single mode sections 3 and 4 join main.c without section 1, which is already above them.
    if (B_isSingle) {
      for (int k : {3, 4}) {
        AppendLines(out, s[k], false);
        AppendLines(out, s[k], true);
      }
    }
  } else if (EqualsNoCase(fileName, "interrupt.c") || EqualsNoCase(fileName, "peripheral.c")) {
    int k = EqualsNoCase(fileName, "interrupt.c") ? 3 : 4;
    AppendLines(out, s[k], false);
    AppendLines(out, s[1], false);
    AppendLines(out, s[k], true);
  }
  return out;
}

bool ShellConfirmWarnings() { return true; }
void ShellGenerateSource() {}
void ShellCallKeil() {}

ShellPackageGeometry ShellPackageLayout(const CDev_Parent& d, int rowHeight, int charWidth) {
  ShellPackageGeometry g;
  g.rowHeight = rowHeight;
  g.charWidth = charWidth;
  g.originX = (d.GetMaxNameLength(1) + 4) * charWidth;
  g.originY = (d.GetMaxNameLength(0) + 8) * charWidth;
  return g;
}

namespace {
struct Metrics {
  int pitch, gap, size, bodyW, bodyH;
};
// With rowHeight 20, pitch is 26, gap is 3.9 cut to 3, and size is 20. Multiplying before dividing
// keeps the integer pitch from losing the extra tenths.
Metrics Measure(const CDev_Parent& d, const ShellPackageGeometry& g) {
  Metrics m;
  m.pitch = g.rowHeight * 13 / 10;
  m.gap = static_cast<int>(static_cast<float>(m.pitch) * 0.15f);
  m.size = m.pitch - 2 * m.gap;
  // Without short-side pins the width would be zero, so seven row heights stand in: 140 for a row
  // height of 20.
  m.bodyW = d.shortSidePins * m.pitch + (d.shortSidePins == 0 ? 7 * g.rowHeight : 0);
  m.bodyH = d.longSidePins * m.pitch;
  return m;
}
}  // namespace

ShellRect ShellChipRect(const CDev_Parent& d, const ShellPackageGeometry& g) {
  Metrics m = Measure(d, g);
  return {g.originX - 1, g.originY - 1, g.originX + m.bodyW + 1, g.originY + m.bodyH + 1};
}

ShellRect ShellPinRect(const CDev_Parent& d, const ShellPackageGeometry& g, int pin) {
  const pinStruct* p = d.GetPin(pin);
  if (!p) return {};
  Metrics m = Measure(d, g);
  // Positions count from zero: at pitch 26 and gap 3, position 2 starts 55 past the origin.
  int off = p->position * m.pitch + m.gap;
  ShellRect r;
  switch (p->side) {
    case 0: r.left = g.originX + off; r.top = g.originY - m.size; break;
    case 1: r.left = g.originX - m.size; r.top = g.originY + off; break;
    case 2: r.left = g.originX + off; r.top = g.originY + m.bodyH; break;
    case 3: r.left = g.originX + m.bodyW; r.top = g.originY + off; break;
    default: return {};
  }
  r.right = r.left + m.size;
  r.bottom = r.top + m.size;
  return r;
}

// Grows the pin's square away from the body by the text length, so five characters of width 8 add
// 40 on the outer edge.
ShellRect ShellPinTextRect(const CDev_Parent& d, const ShellPackageGeometry& g, int pin) {
  ShellRect r = ShellPinRect(d, g, pin);
  const pinStruct* p = d.GetPin(pin);
  if (!p || r.left == -1) return r;
  int len = static_cast<int>(std::string_view(p->functionNames).size()) * g.charWidth;
  switch (p->side) {
    case 0: r.top -= len; break;
    case 1: r.left -= len; break;
    case 2: r.bottom += len; break;
    case 3: r.right += len; break;
  }
  return r;
}

unsigned ShellPinColour(const CDev_Parent& d, int pin) {
  // Red sits in the lowest byte: (255, 112, 112) packs to 0x7070FF.
  auto rgb = [](unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); };
  if (d.IsSupplyPin(pin)) return rgb(255, 112, 112);
  if (d.IsGroundPin(pin)) return rgb(176, 224, 255);
  if (d.GetPinSelection(pin) >= 0) return rgb(255, 255, 0);
  return rgb(255, 255, 255);
}

// Edges count as hits, and where rectangles overlap the lowest pin number wins. Zero means no pin,
// as numbering starts at 1.
int ShellHitTestPin(const CDev_Parent& d, const ShellPackageGeometry& g, int x, int y) {
  for (int n = 1; n <= d.pinCount; ++n) {
    ShellRect r = ShellPinTextRect(d, g, n);
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return n;
  }
  return 0;
}

ShellPinTable ShellPinTableRows(const CDev_Parent& d) {
  ShellPinTable t;
  int power = 0, used = 0;
  for (int n = 1; n <= d.pinCount; ++n) {
    // Power pins are counted first, so a selection on one doesn't add to `used`. With 20 pins, 3
    // power and 5 used, the heading reads "5/17 used, 3 power pins".
    if (d.IsSupplyPin(n) || d.IsGroundPin(n)) ++power;
    else if (d.GetPinSelection(n) >= 0) ++used;
  }
  if (used == 0) return t;
  t.shown = true;
  t.heading = Fmt("Pin list : %d/%d used, %d power pins", used, d.pinCount - power, power);
  for (int n = 1; n <= d.pinCount; ++n) {
    const pinStruct* p = d.GetPin(n);
    bool single = !d.HasAlternativeFunctions(n);
    // A pin with alternatives is listed only once one is selected; a pin without any is listed
    // regardless, so there can be more rows than `used`.
    if (!single && p->selectedFunction < 0) continue;
    ShellPinRow row;
    row.number = Fmt("%4d", n);
    row.function = d.GetSelectedFunctionName(n);
    if (row.function.empty() && single) row.function = d.GetPinFunctionName(NameIndex(0), n);
    if (d.IsPortPin(n)) row.direction = p->direction ? "output" : "input";
    row.comment = p->comment;
    t.rows.push_back(row);
  }
  return t;
}
