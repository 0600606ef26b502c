#include <gtest/gtest.h>

#include <filesystem>

#include "app/Caption.h"
#include "app/Generate.h"
#include "app/OutputPane.h"
#include "app/PackageView.h"
#include "app/PinDialog.h"
#include "app/Project.h"
#include "app/ProjectTree.h"
#include "app/Shell.h"
#include "app/StartDialog.h"
#include "app/Viewer.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "framework/WorkData.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/LibraryFixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Texts(const TreeItem& item) {
  std::vector<std::string> out;
  for (const TreeItem& c : item.children) out.push_back(c.text);
  return out;
}

TEST(Caption, Texts) {
  ResetGlobals();
  EXPECT_EQ(CaptionText(), "No device information !");
  DeviceFixture f(std::make_unique<CDev_Parent>(), "Tavel01", "DIP", {"P00", "VDD", "VSS", "P01"});
  struct Case {
    std::string path, text;
  } cases[] = {{"/p/Demo.QGX", "Tavel01 : 4 DIP     ( project file = Demo.QGX )"},
               {"Demo.QGX", "Tavel01 : 4 DIP     ( project file = Demo.QGX )"},
               {"/p/", "Tavel01 : 4 DIP"},
               {"", "Tavel01 : 4 DIP"}};
  for (const Case& c : cases) {
    projectFilePath = c.path;
    EXPECT_EQ(CaptionText(), c.text) << c.path;
  }
  currentDevice = DeviceCount();
  EXPECT_EQ(CaptionText(), "No device information !");
}

TEST(ProjectTree, ContentsByModeAndName) {
  ResetGlobals();
  EXPECT_EQ(BuildProjectTree(true).text, "No Project files");
  EXPECT_TRUE(BuildProjectTree(true).bold);
  DeviceFixture f(std::make_unique<CDev_Parent>(), "Tavel01", "DIP", {"P00", "VDD", "VSS", "P01"});
  f.dev().headerName = "Tavel01.h";
  projectFilePath = "/w/Project/Demo.QGX";
  TreeItem single = BuildProjectTree(true);
  EXPECT_EQ(single.text, "Demo <Single>");
  EXPECT_EQ(Texts(single), (std::vector<std::string>{"Source Files", "Header Files", "Others"}));
  EXPECT_EQ(Texts(single.children[0]), (std::vector<std::string>{"startup.a51", "main.c"}));
  EXPECT_EQ(Texts(single.children[1]), (std::vector<std::string>{"Tavel01.h", "func_def.h"}));
  EXPECT_EQ(Texts(single.children[2]), (std::vector<std::string>{"Package"}));
  TreeItem multi = BuildProjectTree(false);
  EXPECT_EQ(multi.text, "Demo <Multi>");
  EXPECT_EQ(Texts(multi.children[0]),
            (std::vector<std::string>{"startup.a51", "main.c", "interrupt.c", "peripheral.c"}));
  EXPECT_EQ(ProjectRootName("/w/Demo.qgx"), "Demo.qgx");
  EXPECT_EQ(ProjectRootName(""), "Project");

  ProjectTreeModel tree;
  EXPECT_FALSE(tree.RefreshIfModeChanged());
  B_isSingle = false;
  EXPECT_TRUE(tree.RefreshIfModeChanged());
  EXPECT_FALSE(tree.RefreshIfModeChanged());
  EXPECT_EQ(tree.root().text, "Demo <Multi>");
}

TEST(OutputPane, Lines) {
  EXPECT_EQ(OutputLines({}), std::vector<std::string>{"// No warning message found"});
  EXPECT_EQ(OutputLines({"a", "b"}), (std::vector<std::string>{"> a", "> b", "", "// Warning count = 2"}));
}

TEST(Viewer, LibraryFileColourKind) {
  struct Case {
    const char* path;
    ColourKind kind;
  } cases[] = {{"/l/Tavel01.h", ColourKind::C},   {"/l/X.H", ColourKind::C},        {"a.c", ColourKind::C},
               {"startup.a51", ColourKind::Assembler}, {"x.ASM", ColourKind::Assembler}, {"default.Uv2", ColourKind::None},
               {"Package.txt", ColourKind::None}, {"noext", ColourKind::None},     {"h", ColourKind::C}};
  for (const Case& c : cases) EXPECT_EQ(LibraryFileColourKind(c.path), c.kind) << c.path;
}

TEST(Viewer, PreviewRebuildsOnlyAfterARefresh) {
  DeviceFixture f(std::make_unique<CDev_Parent>(), "Tavel01", "DIP", {"P00", "VDD", "VSS", "P01"});
  f.Load();
  GeneratedPreview main("main.c"), other("notes.txt");
  EXPECT_FALSE(other.BuildText());
  EXPECT_TRUE(main.BuildText());
  EXPECT_FALSE(main.BuildText());
  f.Refresh();
  EXPECT_TRUE(main.BuildText());
  std::string joined;
  for (const auto& l : main.lines()) joined += l + "\n";
  EXPECT_EQ(joined, GeneratedFileText("main.c"));  // the writer's assembly
  GeneratedPreview upper("MAIN.C");
  EXPECT_TRUE(upper.BuildText());
  EXPECT_EQ(upper.lines(), main.lines());
}

// Records what the flows ask of the windows.
struct RecordingWindows : ShellWindows {
  std::vector<std::string> calls;
  std::vector<std::string> output;
  void TreeRebuilt(const TreeItem& root) override { calls.push_back("tree " + root.text); }
  void SetCaption(const std::string& t) override { calls.push_back("caption " + t); }
  void ShowWarnings(const std::vector<std::string>& lines) override { output = lines; }
  void CloseAllDocuments() override { calls.push_back("close all"); }
  void OpenTextFile(const std::string& p) override { calls.push_back("text " + fs::path(p).filename().string()); }
  void OpenGeneratedFile(const std::string& n) override { calls.push_back("generated " + n); }
  void OpenPackage() override { calls.push_back("package"); }
  void CloseGeneratedFile(const std::string& n) override { calls.push_back("close " + n); }
  void NewVerticalTabGroup() override { calls.push_back("tab group"); }
};

class ShellFlows : public ::testing::Test {
 protected:
  void SetUp() override {
    lib.Write("Library/dev_A/Package.txt", "*Tavel01.h Tavel01 4 DIP\n1 P00/INT0\n2 VDD\n3 VSS\n4 P01\n"
                                          "*Tavel01.h Tavel02 4 DIP\n");
    lib.Write("Library/dev_A/Tavel01.h", "// header\n");
    lib.Write("Library/dev_A/main.c", "// a library file named like a generated one\n");
    lib.Scan();
    currentDevice = 0;
    fs::create_directories(GetProjectFolder());
    StartProject("demo", true);
  }
  LibraryFixture lib;
  RecordingWindows win;
};

TEST_F(ShellFlows, StartUpOpensHeaderThenPackage) {
  Shell shell(&win);
  shell.CreateFrame();
  EXPECT_EQ(win.output, std::vector<std::string>{"// No warning message found"});
  win.calls.clear();
  shell.FirstTimerTick();
  EXPECT_EQ(win.calls, (std::vector<std::string>{"caption Tavel01 : 4 DIP     ( project file = demo.QGX )",
                                                 "text Tavel01.h", "package", "tab group"}));
}

TEST_F(ShellFlows, ProjectItems) {
  Shell shell(&win);
  for (const char* item : {"Package", "main.c", "func_def.h", "Tavel01.h", "TAVEL01.H"}) shell.OpenProjectItem(item);
  EXPECT_EQ(win.calls, (std::vector<std::string>{"package", "text main.c", "generated func_def.h", "text Tavel01.h",
                                                 "text Tavel01.h"}));
  currentDevice = -1;
  EXPECT_EQ(ResolveProjectItem("Package").kind, ProjectItemTarget::None);
}

TEST_F(ShellFlows, SingleMultiSwitch) {
  Shell shell(&win);
  shell.CreateFrame();
  EXPECT_STREQ(SingleMultiMenuText(), "Single -> Multi source");
  win.calls.clear();
  shell.OnSingleMultiFiles();
  EXPECT_STREQ(SingleMultiMenuText(), "Multi -> Single source");
  EXPECT_EQ(win.calls, std::vector<std::string>{"tree demo <Multi>"}) << "opens nothing, rebuilds the tree once";
  win.calls.clear();
  RefreshAll();
  EXPECT_TRUE(win.calls.empty()) << "no mode change, no rebuild";
  shell.OnSingleMultiFiles();
  EXPECT_EQ(win.calls, (std::vector<std::string>{"close interrupt.c", "close peripheral.c", "tree demo <Single>"}));
}

TEST_F(ShellFlows, NewOrLoadProjectGateAndCancel) {
  Shell shell(&win);
  shell.CreateFrame();
  win.calls.clear();
  warningCount = 1;
  lib.host().yesNoAnswers.push_back(false);
  EXPECT_FALSE(shell.OnNewOrLoadProject());
  EXPECT_TRUE(win.calls.empty());
  warningCount = 0;
  SetStartDialogRunner([](StartDialogModel& d) { d.Cancel(); });
  EXPECT_FALSE(shell.OnNewOrLoadProject());
  EXPECT_EQ(currentDevice, 0);
  EXPECT_TRUE(win.calls.empty());
  SetStartDialogRunner([](StartDialogModel& d) { d.PressEnter(); });
  EXPECT_TRUE(shell.OnNewOrLoadProject());
  EXPECT_EQ(currentDevice, 0);
  ASSERT_FALSE(win.calls.empty());
  EXPECT_EQ(win.calls.front(), "close all");
  SetStartDialogRunner({});
}

class SavingDevice : public CDev_Parent {
 public:
  int saves = 0;
  bool SaveProject() override {
    ++saves;
    return true;
  }
};

TEST_F(ShellFlows, ShutdownSavesAndRefreshAllViewsLeavesPreviewsAlone) {
  auto d = std::make_unique<SavingDevice>();
  SavingDevice* dev = d.get();
  dev->SetDeviceInfo("Tavel01", "DIP", 4);
  deviceTable[0] = std::move(d);
  Shell shell(&win);
  shell.CreateFrame();
  for (bool& f : SourceChanged) f = false;
  shell.RefreshAllViews();
  for (bool f : SourceChanged) EXPECT_FALSE(f);
  EXPECT_EQ(warningCount, 0);
  shell.Shutdown();
  EXPECT_EQ(dev->saves, 1);
  currentDevice = -1;
  shell.Shutdown();
  EXPECT_EQ(dev->saves, 1);
}

TEST(ShellStartUp, HeadlessEndsWithoutAProject) {
  LibraryFixture lib;
  lib.Write("Library/dev_A/Package.txt", "*Tavel01.h Tavel01 4 DIP\n");
  SetStartDialogRunner({});
  EXPECT_FALSE(Shell::StartUp());
  EXPECT_EQ(DeviceCount(), 1);
  EXPECT_TRUE(lib.host().httpRequests.empty()) << "no update server set";
  EXPECT_EQ(currentDevice, -1);
  SetStartDialogRunner([](StartDialogModel& d) {
    d.EditProjectName("first");
    d.ClickNew();
  });
  fs::create_directories(lib.Path("docs/Yvor/Pralune"));
  EXPECT_TRUE(Shell::StartUp());
  EXPECT_EQ(currentDevice, 0);
  SetStartDialogRunner({});
}

TEST(PackageView, ZoomTable) {
  struct Row {
    int row, chr, pitch, gap, pin, body;
  } rows[] = {{12, 6, 15, 2, 11, 84}, {15, 7, 19, 2, 15, 105}, {18, 9, 23, 3, 17, 126}, {21, 10, 27, 4, 19, 147},
              {24, 12, 31, 4, 23, 168}};
  DeviceFixture f(std::make_unique<CDev_Parent>(), "D", "DIP", {"P00", "VDD", "VSS", "P01"});
  PackageLayout v;
  v.Sync(&f.dev());
  EXPECT_EQ(v.zoom(), 2);
  for (int level = 0; level <= 4; ++level) {
    v.SetZoom(level);
    const Row& r = rows[level];
    EXPECT_EQ(v.rowHeight(), r.row) << level;
    EXPECT_EQ(v.charWidth(), r.chr) << level;
    EXPECT_EQ(v.Pitch(), r.pitch) << level;
    EXPECT_EQ(v.Gap(), r.gap) << level;
    EXPECT_EQ(v.PinSize(), r.pin) << level;
    EXPECT_EQ(v.BodyWidth(), r.body) << level;
  }
}

TEST(PackageView, WheelRules) {
  struct Case {
    int start;
    bool ctrl, shift, other;
    int delta;
    int zoom;
    bool scroll;
  } cases[] = {{2, true, false, false, 120, 3, false},  {4, true, false, false, 120, 4, false},
               {0, true, false, false, -120, 0, false}, {2, true, false, false, -120, 1, false},
               {2, true, true, false, 120, 2, false},   {2, false, false, false, 120, 2, true},
               {2, true, false, true, 120, 2, false}};
  for (const Case& c : cases) {
    PackageLayout v;
    v.SetZoom(c.start);
    bool scroll = false;
    v.Wheel(c.ctrl, c.shift, c.other, c.delta, &scroll);
    EXPECT_EQ(v.zoom(), c.zoom);
    EXPECT_EQ(scroll, c.scroll);
  }
}

// A row height a view chose to fit its drawing: the zoom level at or below it, and the wheel
// steps to the next level in its direction.
TEST(PackageView, FittedRowHeightAndTheWheel) {
  struct Case {
    int height;
    int level;      // zoom() at that height
    int up, down;   // row height after a wheel step up and down (the same height: no step)
  } cases[] = {{8, 0, 12, 8},   {10, 0, 12, 10}, {12, 0, 15, 12}, {13, 0, 15, 12},
               {17, 1, 18, 15}, {18, 2, 21, 15}, {24, 4, 24, 21}, {40, 4, 24, 21},
               {2, 0, 12, PackageLayout::kMinFitRowHeight}};
  DeviceFixture f(std::make_unique<CDev_Parent>(), "D", "DIP", {"P00/AN0", "VDD", "VSS", "P01"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    for (int delta : {120, -120}) {
      PackageLayout v;
      v.Sync(&f.dev());
      v.SetRowHeight(c.height);
      const int height = std::clamp(c.height, PackageLayout::kMinFitRowHeight, 24);
      EXPECT_EQ(v.rowHeight(), height);
      EXPECT_EQ(v.charWidth(), height / 2);
      EXPECT_EQ(v.zoom(), c.level);
      const int after = delta > 0 ? c.up : c.down;
      EXPECT_EQ(v.Wheel(true, false, false, delta), after != height);
      EXPECT_EQ(v.rowHeight(), after);
    }
  }
}

// The right edge of the chip and its labels, for fitting it into a window: the longest label on
// the right side decides it, or the chip where no label reaches past it. A label starts the
// label gap away from its pin.
TEST(PackageView, DrawingRightIsTheLastLabelOrTheChip) {
  DeviceFixture f(std::make_unique<CDev_Parent>(), "D", "DIP", {"P00/AN0", "VDD", "VSS/LONGER/NAMES", "P01"});
  PackageLayout v;
  EXPECT_EQ(v.DrawingRight(), 0);
  v.Sync(&f.dev());
  EXPECT_EQ(v.DrawingRight(), v.PinTextRect(3).right);
  EXPECT_EQ(v.DrawingRight(), v.ChipRect().right - 1 + 17 + PackageLayout::kLabelGap + 16 * 9);
  EXPECT_EQ(v.LabelStart(3).x, v.PinRect(3).right + PackageLayout::kLabelGap);
}

// Measured labels: each label's room is its pieces' drawn widths after the gap, in the font of
// the row height in force, and the longest on the left side sets where the chip stands.
TEST(PackageView, LabelRoomIsMeasuredAsDrawn) {
  DeviceFixture f(std::make_unique<CDev_Parent>(), "D", "DIP", {"P00/AN0", "VDD", "VSS/LONGER/NAMES", "P01"});
  PackageLayout v;
  std::vector<int> heights;
  // Names three units a character, the separator one; twice as wide from row height 20 up.
  v.SetLabelMeasure([&heights](const std::string& text, int rowHeight) {
    heights.push_back(rowHeight);
    int w = text == "/" ? 1 : 3 * static_cast<int>(text.size());
    return rowHeight >= 20 ? 2 * w : w;
  });
  v.Sync(&f.dev());
  const int gap = PackageLayout::kLabelGap;
  EXPECT_EQ(v.LabelReach(1), gap + 3 * 3 + 1 + 3 * 3);
  EXPECT_EQ(v.LabelReach(3), gap + 3 * 3 + 1 + 6 * 3 + 1 + 5 * 3);  // VSS/LONGER/NAMES
  EXPECT_EQ(v.LabelReach(9), 0) << "no such pin";
  EXPECT_EQ(v.originX(), 19 + 4 * 9) << "the longest left label, P00/AN0";
  EXPECT_EQ(v.originY(), 8 * 9) << "no label on top";
  PkgRect square = v.PinRect(1);
  EXPECT_EQ(v.PinTextRect(1), (PkgRect{square.left - gap - 19, square.top, square.right, square.bottom}));
  EXPECT_EQ(v.DrawingRight(), v.PinRect(3).right + v.LabelReach(3));
  const int y = v.PinRect(3).top + 5;
  EXPECT_EQ(v.HitTestPin(v.DrawingRight(), y), 3) << "the end of the longest label";
  EXPECT_EQ(v.HitTestPin(v.DrawingRight() + 1, y), 0);
  ASSERT_FALSE(heights.empty());
  EXPECT_EQ(heights.back(), 18);
  v.SetZoom(4);
  EXPECT_EQ(v.LabelReach(1), gap + 2 * 19);
  EXPECT_EQ(heights.back(), 24);
}

// The title's line lies above the chip, its top pins and their labels, however narrow the
// labels are drawn (the margin above them counts characters, labels are measured narrower than
// their characters) and at every title height a view narrows the title to; on paper too.
TEST(PackageView, TitleStandsAboveTheChipAndItsTopLabels) {
  DeviceFixture f(std::make_unique<CDev_Parent>(), "D", "LQFP",
                  {"P00/AN0/INT0/T0o/PWM0o", "VDD", "VSS", "P01/SEG1/COM1/T1o/PWM1o", "P02/AN2/INT2", "P03", "P04/AN4/INT4/T2o", "P05"});
  std::vector<int> top;
  for (int pin = 1; pin <= 8; ++pin)
    if (f.dev().GetPin(pin)->side == 0) top.push_back(pin);
  ASSERT_FALSE(top.empty());
  PackageLayout v;
  v.SetLabelMeasure([](const std::string& text, int rowHeight) { return static_cast<int>(text.size()) * rowHeight / 4; });
  v.Sync(&f.dev());
  for (bool paper : {false, true})
    for (int height : {PackageLayout::kMinFitRowHeight, 12, 18, 24})
      for (int title : {0, height}) {
        SCOPED_TRACE(Fmt("row height %d, title %d%s", height, title, paper ? ", on paper" : ""));
        v.SetRowHeight(height);
        v.SetCharWidth(height / 4);
        v.SetTitleHeight(title);
        if (paper) v.BeginPrinting();
        EXPECT_GE(v.ChipRect().top, v.TitleBottom());
        for (int pin : top) {
          EXPECT_GE(v.PinTextRect(pin).top, v.TitleBottom()) << "pin " << pin;
        }
        if (paper) v.EndPrinting();
      }
}

// On paper the drawing grows by the printing scale, the gap between a pin and its label with it:
// a label stands as far from its pin, for the pin's size, as on screen.
TEST(PackageView, PaperKeepsTheScreensLabelGap) {
  DeviceFixture f(std::make_unique<CDev_Parent>(), "D", "DIP", {"P00/AN0", "VDD", "VSS", "P01"});
  PackageLayout v;
  v.Sync(&f.dev());
  for (int zoom = 0; zoom <= PackageLayout::kMaxZoom; ++zoom) {
    v.SetZoom(zoom);
    const int screen = v.LabelStart(3).x - v.PinRect(3).right;
    const int reach = v.LabelReach(1) - 7 * v.charWidth();
    v.BeginPrinting();
    EXPECT_EQ(v.LabelStart(3).x - v.PinRect(3).right, screen * PackageLayout::kPrintScale) << "zoom " << zoom;
    EXPECT_EQ(v.LabelReach(1) - 7 * v.charWidth(), reach * PackageLayout::kPrintScale) << "the gap in a label's room";
    v.EndPrinting();
  }
}

// No text is drawn below its least readable size to fit: the view measures what its fonts take
// there, and rows and lines make room for them. A row height below the least rises to it (one
// set before the view measured too), table rows and the title's line are never shorter than the
// fonts' least lines, and labels are measured in the font of the row height in force.
TEST(PackageView, RowsAndLinesMakeRoomForTheLeastFonts) {
  DeviceFixture f(std::make_unique<CDev_Parent>(), "D", "DIP", {"P00/AN0", "VDD", "VSS", "P01"});
  PackageLayout v;
  std::vector<int> heights;
  v.SetLabelMeasure([&heights](const std::string& text, int rowHeight) {
    heights.push_back(rowHeight);
    return static_cast<int>(text.size()) * rowHeight / 2;
  });
  v.Sync(&f.dev());
  v.SetRowHeight(PackageLayout::kMinFitRowHeight);
  EXPECT_EQ(v.rowHeight(), PackageLayout::kMinFitRowHeight) << "the geometry's least before a view measured";
  v.SetLeastSizes({9, 11, 12});
  EXPECT_EQ(v.rowHeight(), 9);
  EXPECT_EQ(v.LeastRowHeight(), 9);
  EXPECT_EQ(v.TableRowHeight(), 11);
  EXPECT_EQ(v.TitleHeight(), 13) << "one and a half rows hold the title's least line";
  v.SetRowHeight(PackageLayout::kMinFitRowHeight);
  EXPECT_EQ(v.rowHeight(), 9);
  EXPECT_EQ(v.Wheel(true, false, false, -120), false) << "no level below the least";
  heights.clear();
  v.LabelReach(1);
  EXPECT_EQ(heights, std::vector<int>(3, 9));
  v.SetLeastSizes({9, 11, 15});
  EXPECT_EQ(v.TitleHeight(), 15);
  EXPECT_GE(v.ChipRect().top, v.TitleBottom());
  // A least row height no row height reaches is cut to the largest zoom's.
  v.SetLeastSizes({40, 11, 12});
  EXPECT_EQ(v.rowHeight(), PackageLayout::RowHeightAt(PackageLayout::kMaxZoom));
  // Larger rows take their own heights; paper has the default zoom's units, whatever the screen
  // shows, and the least sizes the view measures on the printer.
  v.SetLeastSizes({8, 10, 10});
  v.SetRowHeight(18);
  EXPECT_EQ(v.TableRowHeight(), 18);
  EXPECT_EQ(v.TitleHeight(), 27);
  v.BeginPrinting();
  v.SetLeastSizes({8, 48, 50});
  EXPECT_EQ(v.rowHeight(), PackageLayout::RowHeightAt(PackageLayout::kDefaultZoom) * PackageLayout::kPrintScale);
  EXPECT_EQ(v.TableRowHeight(), 90);
  v.EndPrinting();
  v.SetLeastSizes({8, 10, 10});
  EXPECT_EQ(v.rowHeight(), 18);
}

TEST(PackageView, GeometryHitTestingAndColours) {
  PackageLayout none;
  EXPECT_EQ(none.ChipRect(), PkgRect{});
  EXPECT_EQ(none.HitTestPin(10, 10), 0);
  DeviceFixture f(std::make_unique<CDev_Parent>(), "D", "DIP", {"P00/AN0", "VDD", "VSS", "P01"});
  PackageLayout v;
  v.Sync(&f.dev());
  // Longest label on the left side is "P00/AN0" (7), none on top.
  EXPECT_EQ(v.originX(), (7 + 4) * 9);
  EXPECT_EQ(v.originY(), 8 * 9);
  int ox = v.originX(), oy = v.originY();
  EXPECT_EQ(v.ChipRect(), (PkgRect{ox - 1, oy - 1, ox + 126 + 1, oy + 2 * 23 + 1}));
  // Pin 1: left side, position 0; pin 3: right side, position 1.
  EXPECT_EQ(v.PinRect(1), (PkgRect{ox - 17, oy + 3, ox, oy + 3 + 17}));
  EXPECT_EQ(v.PinRect(3), (PkgRect{ox + 126, oy + 23 + 3, ox + 126 + 17, oy + 23 + 3 + 17}));
  EXPECT_EQ(v.PinRect(9), PkgRect{});
  EXPECT_EQ(v.PinTextRect(1), (PkgRect{ox - 17 - PackageLayout::kLabelGap - 7 * 9, oy + 3, ox, oy + 20}));
  EXPECT_EQ(v.HitTestPin(ox - 17 - 60, oy + 10), 1) << "on the label text";
  EXPECT_EQ(v.HitTestPin(ox + 60, oy + 10), 0) << "inside the body";
  EXPECT_EQ(v.PinColour(2), kSupplyPinFill);
  EXPECT_EQ(v.PinColour(3), kGroundPinFill);
  EXPECT_EQ(v.PinColour(1), kFreePinFill);
  EXPECT_EQ(v.PinColour(4), kSelectedPinFill) << "a single-name pin always has its selection";
  f.dev().GetPin(1)->selectedFunction = 1;
  EXPECT_EQ(v.PinColour(1), kSelectedPinFill);
  std::vector<LabelPiece> pieces = v.LabelPieces(1);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].text, "P00");
  EXPECT_FALSE(pieces[0].selected);
  EXPECT_EQ(pieces[1].text, "/");
  EXPECT_TRUE(pieces[2].selected);
  EXPECT_TRUE(v.PinOpensDialog(1));
  EXPECT_TRUE(v.PinOpensDialog(4));
  EXPECT_FALSE(v.PinOpensDialog(2)) << "a supply pin opens nothing";
  EXPECT_EQ(v.TitleText(), "Device : D,   Package : 4DIP");
  LabelPlacement left = v.LabelStart(1);
  EXPECT_TRUE(left.rightAligned);
  EXPECT_EQ(left.x, ox - 17 - 4);
  EXPECT_EQ(left.dx, -1);
}

TEST(PackageView, PinTable) {
  DeviceFixture f(std::make_unique<CDev_Parent>(), "D", "DIP", {"P00/AN0", "VDD", "VSS", "P01/INT0"});
  PackageLayout v;
  v.Sync(&f.dev());
  EXPECT_FALSE(v.Table().drawn) << "no pin used: no table";
  f.dev().GetPin(4)->selectedFunction = 1;
  f.dev().GetPin(4)->direction = 0;
  f.dev().SetPinComment(4, "key");
  PinTable t = v.Table();
  ASSERT_TRUE(t.drawn);
  EXPECT_EQ(t.heading, "Pin list : 1/2 used, 2 power pins");
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].number, "   2");
  EXPECT_EQ(t.rows[0].function, "VDD");
  EXPECT_EQ(t.rows[0].direction, "");
  EXPECT_EQ(t.rows[2].number, "   4");
  EXPECT_EQ(t.rows[2].function, "INT0");
  EXPECT_EQ(t.rows[2].direction, "input");
  EXPECT_EQ(t.rows[2].comment, "key");
}

// Each column of the pin table is as wide as its longest entry, its title included, and two
// characters: a ten-character function name and "output" stay apart.
TEST(PackageView, PinTableColumnsFollowTheirLongestEntries) {
  DeviceFixture f(std::make_unique<CDev_Parent>(), "D", "DIP", {"P00/AN0", "VDD", "VSS", "P01/INT0"});
  PackageLayout v;
  v.Sync(&f.dev());
  const auto nine = [](const std::string& text) { return 9 * static_cast<int>(text.size()); };
  f.dev().GetPin(4)->selectedFunction = 1;
  // The titles are the longest entries: "Pin#" and "%4d", "Function", "in/out".
  EXPECT_EQ(PackageLayout::TableColumns(v.Table(), 40, 9, nine), (std::vector<int>{40, 40 + 6 * 9, 40 + 16 * 9, 40 + 24 * 9}));
  ASSERT_TRUE(f.dev().SetPinNames(4, "P01/SPI_MA_SDO"));
  f.dev().GetPin(4)->direction = 1;
  ASSERT_EQ(v.Table().rows.back().function, "SPI_MA_SDO");
  EXPECT_EQ(PackageLayout::TableColumns(v.Table(), 40, 9, nine), (std::vector<int>{40, 40 + 6 * 9, 40 + 18 * 9, 40 + 26 * 9}));
  // Measured as drawn: a font whose texts are narrower than their characters keeps the gap.
  const auto narrow = [](const std::string& text) { return 7 * static_cast<int>(text.size()); };
  EXPECT_EQ(PackageLayout::TableColumns(v.Table(), 0, 9, narrow), (std::vector<int>{0, 28 + 18, 28 + 18 + 70 + 18, 28 + 18 + 70 + 18 + 42 + 18}));
}

class NoDebounceDevice : public CDev_Parent {
 public:
  bool PinHasFeature(int, int feature) override { return feature != PIN_DEBOUNCE; }
};

TEST(PinDialog, VisibilityAndOk) {
  DeviceFixture f(std::make_unique<NoDebounceDevice>(), "D", "DIP", {"P00/AN0", "VDD", "VSS", "P01"});
  pinStruct* supply = f.dev().GetPin(2);
  supply->direction = 1;
  supply->pullUp = 1;
  PinDialogModel s(f.dev(), 2);
  EXPECT_EQ(s.title, "Pin2 : VDD");
  EXPECT_EQ(s.functions, (std::vector<std::string>{"Undefined", "VDD"}));
  EXPECT_EQ(s.functionIndex, 1);
  EXPECT_FALSE(s.directionShown);
  EXPECT_FALSE(s.checkShown[0] || s.checkShown[1] || s.checkShown[2]);
  EXPECT_TRUE(s.Accept());
  EXPECT_EQ(supply->direction, 1) << "direction kept";
  EXPECT_EQ(supply->pullUp, 0) << "flags cleared";

  pinStruct* port = f.dev().GetPin(1);
  port->selectedFunction = 1;
  port->debounce = 1;
  port->openDrain = 1;
  PinDialogModel d(f.dev(), 1);
  EXPECT_EQ(d.title, "Pin1 : P00/AN0");
  EXPECT_EQ(d.functionIndex, 2);
  EXPECT_TRUE(d.directionShown);
  EXPECT_TRUE(d.checkShown[0] && d.checkShown[1]);
  EXPECT_FALSE(d.checkShown[2]);
  EXPECT_TRUE(d.checkValue[1]);
  d.functionIndex = 0;  // "Undefined"
  d.directionIndex = 1;
  d.comment = "  led \t";
  EXPECT_TRUE(d.Accept());
  EXPECT_EQ(port->selectedFunction, -1);
  EXPECT_EQ(port->direction, 1);
  EXPECT_EQ(port->debounce, 0);
  EXPECT_EQ(port->openDrain, 1);
  EXPECT_STREQ(port->comment, "led  ");  // the tab a blank, as the pin keeps it

  // Longer than the pin keeps, counted as it keeps it: refused and told, nothing written.
  PinDialogModel longComment(f.dev(), 4);
  longComment.comment = std::string(128, 'x');
  EXPECT_FALSE(longComment.Accept());
  EXPECT_EQ(longComment.problem, PinDialogModel::TooLongMessage(128));
  EXPECT_STREQ(f.dev().GetPin(4)->comment, "");
  longComment.comment = "   " + std::string(127, 'x');
  EXPECT_TRUE(longComment.Accept());
  EXPECT_EQ(longComment.problem, "");
  EXPECT_EQ(std::string(f.dev().GetPin(4)->comment), std::string(127, 'x'));
  PinDialogModel invalid(f.dev(), 99);
  EXPECT_EQ(invalid.title, "Pin99 : ");
}

// A number a damaged working data file holds for the selection reaches the dialog as "Undefined".
TEST(PinDialog, OpensOnAnyStoredSelection) {
  for (const char* line : {"PORT001 2147483647 1 0 0 0\n", "PORT001 -2147483648 1 0 0 0\n", "PORT001 5 1 0 0 0\n"}) {
    SCOPED_TRACE(line);
    DeviceFixture f(std::make_unique<CDev_Parent>(), "D", "DIP", {"P00/AN0/INT0", "VDD", "VSS", "P01"});
    CDataReader in = CDataReader::FromText(line);
    ASSERT_TRUE(f.dev().ReadPorts(&in));
    PinDialogModel d(f.dev(), 1);
    EXPECT_EQ(d.functionIndex, 0);
    EXPECT_TRUE(d.Accept());
    EXPECT_EQ(f.dev().GetPin(1)->selectedFunction, -1);
  }
}

// A comment from a file the pin could not keep whole (one edited by hand) is cut where a letter
// ends, and its tabs are blanks, as every comment the pin keeps.
TEST(PinDialog, AStoredCommentIsCutBetweenLettersAndHasNoTabs) {
  std::string e100;
  for (int i = 0; i < 100; ++i) e100 += "\xC3\xA9";
  const std::string text = "PCOM001 " + e100 + "\nPCOM004 a\tb\n";
  DeviceFixture f(std::make_unique<CDev_Parent>(), "D", "DIP", {"P00/AN0/INT0", "VDD", "VSS", "P01"});
  CDataReader in = CDataReader::FromText(text);
  ASSERT_TRUE(f.dev().ReadPorts(&in));
  EXPECT_EQ(std::string(f.dev().GetPin(1)->comment), e100.substr(0, 126));
  EXPECT_STREQ(f.dev().GetPin(4)->comment, "a b");
  EXPECT_EQ(PinCommentAsKept("x\r\ny\rz\n\tw"), "x y z  w");
}

}  // namespace
