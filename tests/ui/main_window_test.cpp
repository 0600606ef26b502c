#include <gtest/gtest.h>

#include <cmath>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDataStream>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "app/ui/DocumentArea.h"
#include "app/ui/PackageView.h"
#include "app/ui/PropertyGridView.h"
#include "app/ui/SourceView.h"
#include "framework/Colour.h"
#include "framework/WorkData.h"
#include "tests/ui/UiFixture.h"

namespace {

QStringList Items(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

QTreeWidgetItem* FindTreeItem(QTreeWidget* tree, const QString& text) {
  auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

TEST(MainWindow, StartUpOpensHeaderLeftAndPackageRight) {
  UiFixture f;
  DocumentArea* docs = f.window->Documents();
  ASSERT_EQ(docs->Documents().size(), 2u);
  auto* header = dynamic_cast<TextFileView*>(docs->Documents()[0]);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(QFileInfo(QString::fromStdString(header->Path())).fileName(), "Tavel01.h");
  PackageView* package = f.window->FindPackageView();
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(docs->GroupCount(), 2);
  EXPECT_EQ(docs->GroupOf(header), 0);
  EXPECT_EQ(docs->GroupOf(package), 1);
  EXPECT_EQ(f.window->CaptionText(), "Tavel01 : 8 SOP     ( project file = test.QGX )");
  // The first tick does its work once.
  f.window->FinishStartUp();
  EXPECT_EQ(docs->Documents().size(), 2u);
}

TEST(MainWindow, WindowTitleAndPanes) {
  UiFixture f;
  EXPECT_EQ(f.window->windowTitle(), "Yvor Tolq series code generator");
  QStringList docks;
  for (QDockWidget* d : f.window->findChildren<QDockWidget*>()) docks << d->windowTitle();
  docks.sort();
  EXPECT_EQ(docks, QStringList({"File View", "Output", "Properties"}));
  EXPECT_EQ(f.window->dockWidgetArea(f.window->findChild<QDockWidget*>("FileView")), Qt::LeftDockWidgetArea);
  EXPECT_EQ(f.window->dockWidgetArea(f.window->findChild<QDockWidget*>("Output")), Qt::BottomDockWidgetArea);
  EXPECT_EQ(f.window->dockWidgetArea(f.window->findChild<QDockWidget*>("Properties")), Qt::RightDockWidgetArea);
}

TEST(MainWindow, ProjectTreeListsTheFilesOfTheMode) {
  UiFixture f;
  QTreeWidget* tree = f.window->ProjectTree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0), "test <Single>");
  EXPECT_TRUE(root->font(0).bold());
  ASSERT_EQ(root->childCount(), 3);
  EXPECT_EQ(root->child(0)->text(0), "Source Files");
  ASSERT_EQ(root->child(0)->childCount(), 2);
  EXPECT_EQ(root->child(0)->child(0)->text(0), "startup.a51");
  EXPECT_EQ(root->child(0)->child(1)->text(0), "main.c");
  EXPECT_EQ(root->child(1)->child(0)->text(0), "Tavel01.h");
  EXPECT_EQ(root->child(1)->child(1)->text(0), "func_def.h");
  EXPECT_EQ(root->child(2)->child(0)->text(0), "Package");
}

TEST(MainWindow, TreeItemsOpenOnceAndLibraryFilesWin) {
  UiFixture f;
  size_t before = f.window->Documents()->Documents().size();
  for (const char* item : {"main.c", "main.c", "startup.a51", "startup.a51", "Package", "Tavel01.h"})
    f.window->OpenProjectItem(item);
  auto docs = f.window->Documents()->Documents();
  EXPECT_EQ(docs.size(), before + 2);  // main.c and startup.a51 are new; package and header were open
  // "startup.a51" is in the library folder, so it opens from there (read-only, assembler colours).
  EXPECT_EQ(f.window->FindGeneratedFileView("startup.a51"), nullptr);
  TextFileView* startup = f.window->FindTextFileView(f.library.File("startup.a51"));
  ASSERT_NE(startup, nullptr);
  EXPECT_EQ(startup->ColourAt(0, 1), kColourExtension);
  // A folder opens nothing.
  size_t count = docs.size();
  QTreeWidgetItem* folder = FindTreeItem(f.window->ProjectTree(), "Header Files");
  ASSERT_NE(folder, nullptr);
  emit f.window->ProjectTree()->itemDoubleClicked(folder, 0);
  EXPECT_EQ(f.window->Documents()->Documents().size(), count);
}

TEST(MainWindow, GridEditReachesTheDeviceAndThePreview) {
  UiFixture f;
  f.window->OpenGeneratedFileView("main.c");
  GeneratedSourceView* main = f.window->FindGeneratedFileView("main.c");
  ASSERT_NE(main, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(main->toPlainText().contains("// Off"));
  EXPECT_EQ(Items(f.window->WarningList()), QStringList({"// No warning message found"}));

  CGridProperty* mode = f.window->GridModel()->FindPath({"Timer 0", "Mode"});
  ASSERT_NE(mode, nullptr);
  int rebuilds = f.window->Grid()->RebuildCount();
  f.window->Grid()->QueueEdit(mode, "Counter");
  QApplication::processEvents();
  EXPECT_EQ(f.dev().mode, 2);
  EXPECT_TRUE(main->toPlainText().contains("// Counter"));
  EXPECT_EQ(Items(f.window->WarningList()),
            QStringList({"> Timer 0 : Select pin function as T0", "", "// Warning count = 1"}));
  EXPECT_EQ(warningCount, 1);
  // The refresh rewrote values; the grid kept its rows.
  EXPECT_EQ(f.window->Grid()->RebuildCount(), rebuilds);
  EXPECT_TRUE(f.window->Grid()->RowOf(mode)->font(1).bold());
}

// After an edit the window shows what grid, preview and drawing draw afresh: each repaints
// only what changed and moves or keeps the rest, and what it keeps is what it would draw.
TEST(MainWindow, EditShowsGridPreviewAndDrawingAsTheyDrawAfresh) {
  UiFixture f;
  f.window->OpenGeneratedFileView("main.c");
  GeneratedSourceView* main = f.window->FindGeneratedFileView("main.c");
  PackageView* package = f.window->FindPackageView();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(package, nullptr);
  QApplication::processEvents();
  QWidget* const views[] = {f.window->Grid()->Tree()->viewport(), main->viewport(), package->widget()};
  const char* const names[] = {"grid", "preview", "drawing"};
  auto check = [&](const char* step) {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    QImage window = f.window->screen()->grabWindow(f.window->winId()).toImage();
    for (int v = 0; v < 3; ++v) {
      QRect shown = views[v]->visibleRegion().boundingRect();
      ASSERT_FALSE(shown.isEmpty()) << names[v];
      QImage onScreen = window.copy(QRect(views[v]->mapTo(f.window.get(), shown.topLeft()), shown.size()));
      QImage afresh = views[v]->grab(shown).toImage();
      EXPECT_TRUE(onScreen.convertToFormat(QImage::Format_RGB32) == afresh.convertToFormat(QImage::Format_RGB32))
          << step << ": " << names[v];
    }
  };
  check("opened");
  CGridProperty* mode = f.window->GridModel()->FindPath({"Timer 0", "Mode"});
  f.window->Grid()->Tree()->expandAll();
  QImage drawing = package->Render();
  f.window->Grid()->QueueEdit(mode, "Counter");
  check("mode edited");
  EXPECT_TRUE(main->toPlainText().contains("// Counter"));
  EXPECT_EQ(f.window->Grid()->RowOf(mode)->text(1), "Counter");
  f.window->EditPin(2, QPoint(10, 10));
  check("pin chosen");
  EXPECT_FALSE(package->Render() == drawing);
  f.window->Grid()->QueueEdit(mode, "Off");
  check("mode edited back");
  EXPECT_TRUE(main->toPlainText().contains("// Off"));
}

TEST(MainWindow, SingleMultiClosesOnlyTheMultiFileWindows) {
  UiFixture f;
  f.window->OnSingleMultiFiles();
  EXPECT_FALSE(B_isSingle);
  EXPECT_EQ(f.window->ProjectTree()->topLevelItem(0)->text(0), "test <Multi>");
  EXPECT_EQ(f.window->SingleMultiAction()->text(), "Multi -> Single source");
  for (const char* name : {"main.c", "interrupt.c", "peripheral.c", "func_def.h"}) f.window->OpenGeneratedFileView(name);
  QApplication::processEvents();
  EXPECT_FALSE(f.window->FindGeneratedFileView("main.c")->toPlainText().contains("TMOD"));
  EXPECT_TRUE(f.window->FindGeneratedFileView("peripheral.c")->toPlainText().contains("TMOD = 0x00;"));

  int treeBuilds = f.window->TreeRebuildCount();
  f.window->OnSingleMultiFiles();
  EXPECT_TRUE(B_isSingle);
  EXPECT_EQ(f.window->TreeRebuildCount(), treeBuilds + 1);
  EXPECT_EQ(f.window->FindGeneratedFileView("interrupt.c"), nullptr);
  EXPECT_EQ(f.window->FindGeneratedFileView("peripheral.c"), nullptr);
  ASSERT_NE(f.window->FindGeneratedFileView("main.c"), nullptr);
  ASSERT_NE(f.window->FindGeneratedFileView("func_def.h"), nullptr);
  // A preview behind another tab catches up when it comes to the front.
  f.window->Documents()->Activate(f.window->FindGeneratedFileView("main.c"));
  QApplication::processEvents();
  EXPECT_TRUE(f.window->FindGeneratedFileView("main.c")->toPlainText().contains("TMOD = 0x00;"));
  EXPECT_EQ(f.window->SingleMultiAction()->text(), "Single -> Multi source");
  // A refresh without a mode change leaves the tree alone.
  RefreshAll();
  EXPECT_EQ(f.window->TreeRebuildCount(), treeBuilds + 1);
}

TEST(MainWindow, PinDialogOkRefreshesEverything) {
  UiFixture f;
  f.window->OpenGeneratedFileView("main.c");
  f.window->OpenPackageView();
  f.window->Grid()->QueueEdit(f.window->GridModel()->FindPath({"Timer 0", "Mode"}), "Counter");
  QApplication::processEvents();
  ASSERT_EQ(warningCount, 1);
  // Pin 2 is "P00/T0": the scripted dialog selects its second name.
  f.window->EditPin(2, QPoint(10, 10));
  EXPECT_EQ(f.pinDialogs, std::vector<std::string>({"2"}));
  EXPECT_EQ(f.dev().GetSelectedFunctionName(2), "T0");
  EXPECT_EQ(Items(f.window->WarningList()), QStringList({"// No warning message found"}));
  // A single-name pin that is no port pin opens nothing; Cancel runs no refresh.
  f.window->EditPin(1, QPoint());
  EXPECT_EQ(f.pinDialogs.size(), 1u);
  f.pinDialogResult = false;
  int before = warningCount;
  f.window->EditPin(3, QPoint());
  EXPECT_EQ(f.pinDialogs.size(), 2u);
  EXPECT_EQ(warningCount, before);
}


// A pin change, from the pin dialog or from the grid, repaints the drawing itself, not only
// the scroll area around it.
TEST(MainWindow, PinChangeRepaintsThePackageDrawing) {
  UiFixture f;
  f.window->OpenPackageView();
  PackageView* v = f.window->FindPackageView();
  ASSERT_NE(v, nullptr);
  f.window->Documents()->Activate(v);
  QApplication::processEvents();
  int paints = v->PaintCount();
  ASSERT_GT(paints, 0);
  f.window->EditPin(2, QPoint(10, 10));
  QApplication::processEvents();
  EXPECT_GT(v->PaintCount(), paints);
  paints = v->PaintCount();
  RefreshAll();
  QApplication::processEvents();
  EXPECT_GT(v->PaintCount(), paints);
}

// The warning list keeps its rows across refreshes and shows exactly the lines of the last one.
TEST(MainWindow, WarningListFollowsEachRefresh) {
  UiFixture f;
  const std::vector<std::vector<std::string>> steps = {
      {"a", "b"}, {"a", "b"}, {"a", "c", "d"}, {"x"}, {}, {"y", "z"}};
  for (const auto& lines : steps) {
    f.window->ShowOutput(lines);
    QStringList expected;
    for (const std::string& l : lines) expected << QString::fromStdString(l);
    EXPECT_EQ(Items(f.window->WarningList()), expected);
  }
}

TEST(MainWindow, NewOrLoadCancelledKeepsTheProject) {
  UiFixture f;
  // The default scripted answer is Cancel, which clears the current device inside the dialog.
  size_t docs = f.window->Documents()->Documents().size();
  f.window->OnNewOrLoadProject();
  EXPECT_EQ(f.startDialogs, 1);
  EXPECT_EQ(currentDevice, 0);
  EXPECT_EQ(f.window->Documents()->Documents().size(), docs);
  EXPECT_TRUE(std::filesystem::exists(f.device->workFile()));  // saved before the dialog
}

TEST(MainWindow, NewOrLoadReopensHeaderAndPackage) {
  UiFixture f;
  f.window->OpenGeneratedFileView("main.c");
  f.startDialogAnswer = [](StartDialogModel& m) { m.PressEnter(); };  // Enter reloads the open project
  f.window->OnNewOrLoadProject();
  QApplication::processEvents();
  auto docs = f.window->Documents()->Documents();
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_NE(dynamic_cast<TextFileView*>(docs[0]), nullptr);
  EXPECT_NE(f.window->FindPackageView(), nullptr);
  EXPECT_EQ(f.window->Documents()->GroupCount(), 2);
}

// The width of each tab group, left to right.
std::vector<int> GroupWidths(DocumentArea* area) {
  std::vector<int> out;
  for (QWidget* doc : area->Documents()) {
    QWidget* w = doc;
    while (w && !qobject_cast<QTabWidget*>(w)) w = w->parentWidget();
    if (w && area->GroupOf(doc) == static_cast<int>(out.size())) out.push_back(w->width());
  }
  return out;
}

// A group holding one short file name narrows to what its tab takes whole, its tab still whole:
// the width goes to the document beside it (a first start gives it to the package drawing). Qt
// would keep room for scroll buttons its one tab doesn't need. Tabs that don't fit still scroll.
TEST(MainWindow, ATabGroupNarrowsToWhatItsTabTakes) {
  DocumentArea area;
  area.AddDocument(new QWidget, "Tavel13.h");
  area.AddDocument(new QWidget, "Package");
  ASSERT_TRUE(area.NewVerticalGroup());
  area.resize(600, 300);
  area.show();
  QApplication::processEvents();
  QWidget* header = area.Documents().front();
  auto* group = qobject_cast<QTabWidget*>(header->parentWidget()->parentWidget());
  ASSERT_NE(group, nullptr);
  area.WidenGroupOf(area.Documents().back(), 600, 0);
  QApplication::processEvents();
  QTabBar* bar = group->tabBar();
  // What the style adds around a group's tabs and page.
  const QStyleOptionTabWidgetFrame around;
  const int frame = group->style()->sizeFromContents(QStyle::CT_TabWidget, &around, QSize(0, 0), group).width();
  EXPECT_EQ(group->width(), group->minimumSizeHint().width());
  EXPECT_LE(group->width(), bar->tabRect(0).width() + frame) << "room kept beside a tab of " << bar->tabRect(0).width() << " px";
  EXPECT_TRUE(QRect(QPoint(0, 0), bar->size()).contains(bar->tabRect(0))) << "the tab cut";
  for (QToolButton* b : bar->findChildren<QToolButton*>()) EXPECT_FALSE(b->isVisible()) << "scroll buttons shown";
  // Many tabs: the group's least width is still that of the scroll buttons, not of its tabs.
  for (int i = 0; i < 12; ++i) group->addTab(new QWidget, QString("Generated%1.c").arg(i));
  EXPECT_LT(group->minimumSizeHint().width(), bar->sizeHint().width());
}

// Every project switch closes the windows and opens the header and the drawing in two groups
// again: the groups share the width as they did at start, however often it happens.
TEST(MainWindow, GroupsShareTheWidthAfterProjectSwitches) {
  UiFixture f;
  DocumentArea* docs = f.window->Documents();
  QApplication::processEvents();
  std::vector<int> atStart = GroupWidths(docs);
  ASSERT_EQ(atStart.size(), 2u);
  EXPECT_NEAR(atStart[0], atStart[1], 10);
  f.startDialogAnswer = [](StartDialogModel& m) { m.PressEnter(); };  // reloads the open project
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    f.window->OnNewOrLoadProject();
    QApplication::processEvents();
    ASSERT_EQ(docs->GroupCount(), 2);
    std::vector<int> widths = GroupWidths(docs);
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_NEAR(widths[0], atStart[0], 10);
    EXPECT_NEAR(widths[1], atStart[1], 10);
  }
}

// The status bar shows "Ready" whenever no other message is up: after a menu's status tip,
// after a message of its own and after a project switch.
TEST(MainWindow, StatusBarShowsReadyWhenIdle) {
  UiFixture f;
  QStatusBar* bar = f.window->statusBar();
  EXPECT_EQ(bar->currentMessage(), "Ready");
  QStatusTipEvent tip("New or load a project");
  QApplication::sendEvent(f.window.get(), &tip);
  EXPECT_EQ(bar->currentMessage(), "New or load a project");
  QStatusTipEvent left{QString()};  // the pointer leaves the menu
  QApplication::sendEvent(f.window.get(), &left);
  EXPECT_EQ(bar->currentMessage(), "Ready");
  bar->showMessage("Saved", 60000);
  bar->clearMessage();
  EXPECT_EQ(bar->currentMessage(), "Ready");
  f.startDialogAnswer = [](StartDialogModel& m) { m.PressEnter(); };
  QApplication::sendEvent(f.window.get(), &tip);
  f.window->OnNewOrLoadProject();
  QApplication::sendEvent(f.window.get(), &left);
  QApplication::processEvents();
  EXPECT_EQ(bar->currentMessage(), "Ready");
}

TEST(MainWindow, ApplicationLookIsStoredInTheProfile) {
  {
    QSettings s("Yvor Dozuvevuvorev", "Brenlo");
    s.remove("ApplicationLook");
  }
  UiFixture f;
  EXPECT_EQ(f.window->ApplicationLook(), 210);  // a fresh profile
  f.window->OnApplicationLook(216);
  QSettings s("Yvor Dozuvevuvorev", "Brenlo");
  EXPECT_EQ(s.value("ApplicationLook").toInt(), 216);
  f.window.reset();
  f.Open();
  EXPECT_EQ(f.window->ApplicationLook(), 216);
  f.window->OnApplicationLook(210);
}

// In the dark look every keyword colour reads on the text background, open views recolour at
// once, and the colour classes stay what the framework gave.
TEST(MainWindow, DarkLookColoursKeepTheirContrast) {
  UiFixture f;
  f.window->OpenTextFileView(f.library.File("Tavel01.h"));
  TextFileView* header = f.window->FindTextFileView(f.library.File("Tavel01.h"));
  ASSERT_NE(header, nullptr);
  f.window->OnApplicationLook(216);
  QApplication::processEvents();
  QColor base = QApplication::palette().color(QPalette::Base);
  ASSERT_TRUE(IsDarkBackground(QApplication::palette()));
  for (uint32_t c : {kColourKeyword, kColourExtension, kColourNumber, kColourComment})
    EXPECT_GE(Contrast(ShownColour(c, true), base), 4.5) << std::hex << c;
  EXPECT_GE(Contrast(QApplication::palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::Window)), 4.5);
  // "sfr P0 = 0x80;" on the second line: "sfr" is an extension keyword.
  EXPECT_EQ(header->ColourAt(1, 0), kColourExtension);
  EXPECT_EQ(header->ShownColourAt(1, 0), ShownColour(kColourExtension, true));
  f.window->OnApplicationLook(210);
  QApplication::processEvents();
  EXPECT_EQ(header->ShownColourAt(1, 0), ShownColour(kColourExtension, false));
}

// Without a saved layout the window takes most of the screen, and the panes show the
// project's names and the grid's values without dragging a splitter.
TEST(MainWindow, FirstStartFitsTheScreenWithReadablePanes) {
  {
    QSettings s("Yvor Dozuvevuvorev", "Brenlo");
    s.remove("PaneLayout");
  }
  UiFixture f(false);
  f.sizeWindow = false;
  f.Open();
  QApplication::processEvents();
  QRect avail = f.window->screen()->availableGeometry();
  EXPECT_GE(f.window->width(), avail.width() * 8 / 10);
  EXPECT_LE(f.window->width(), avail.width());
  EXPECT_GE(f.window->height(), avail.height() * 8 / 10);
  EXPECT_LE(f.window->height(), avail.height());
  auto* files = f.window->findChild<QDockWidget*>("FileView");
  auto* props = f.window->findChild<QDockWidget*>("Properties");
  ASSERT_TRUE(files && props);
  int room = f.window->width() - f.window->centralWidget()->minimumSizeHint().width();
  // Run on a desktop-sized screen, the test must take the wide branch.
  if (qEnvironmentVariableIsSet("BRENLO_WIDE_SCREEN")) {
    EXPECT_GE(room, 540) << "screen " << avail.width();
  }
  if (room >= 540) {
    EXPECT_NEAR(files->width(), 200, 20);
    EXPECT_NEAR(props->width(), 320, 20);
  } else {
    // A small screen: the panes share what the documents leave, in the same proportion, and
    // keep the widths they need; the package window takes what its drawing needs
    // (PackageView.FirstStartShowsEveryPartsWholeChip).
    EXPECT_GE(files->width(), 150);
    EXPECT_GE(props->width(), 260);
    EXPECT_NEAR(props->width() * 200.0 / files->width(), 320, 40) << files->width() << " " << props->width() << " window " << f.window->width();
  }
  QTreeWidget* grid = f.window->Grid()->Tree();
  EXPECT_GE(grid->viewport()->width() - grid->columnWidth(0), 100);  // the value column shows
}

// The side panes' widths and whether the grid's value column shows.
struct PaneWidths {
  int files = 0;
  int properties = 0;
  int valueColumn = 0;
};

PaneWidths PanesOf(MainWindow& w) {
  QApplication::processEvents();
  QApplication::processEvents();
  PaneWidths p;
  p.files = w.findChild<QDockWidget*>("FileView")->width();
  p.properties = w.findChild<QDockWidget*>("Properties")->width();
  QTreeWidget* grid = w.Grid()->Tree();
  p.valueColumn = grid->viewport()->width() - grid->columnWidth(0);
  return p;
}

// A window made as small as it goes and then large again gives its side panes back the room they
// need: File View shows the project's names, Properties names and values. A layout saved with
// squeezed panes is not taken as it was; one saved with the widths the engineer gave is, however
// narrow.
TEST(MainWindow, SqueezedPanesWidenAgainAndAreNotRestoredSqueezed) {
  {
    QSettings s("Yvor Dozuvevuvorev", "Brenlo");
    s.remove("PaneLayout");
  }
  {
    UiFixture f;
    f.window->resize(200, 150);
    const PaneWidths tiny = PanesOf(*f.window);
    ASSERT_LT(tiny.properties, 150) << "the window squeezes its panes";
    f.window->resize(1400, 900);
    const PaneWidths grown = PanesOf(*f.window);
    EXPECT_GE(grown.files, 150);
    EXPECT_GE(grown.properties, 260);
    EXPECT_GE(grown.valueColumn, 100);
    // Squeezed once more, and closed so: the profile keeps a squeezed layout.
    f.window->resize(200, 150);
    PanesOf(*f.window);
    f.window->close();
  }
  {
    UiFixture f;  // opened at 1200 x 800 with the saved layout
    const PaneWidths opened = PanesOf(*f.window);
    EXPECT_GE(opened.files, 150);
    EXPECT_GE(opened.properties, 260);
    EXPECT_GE(opened.valueColumn, 100);
    // Panes the engineer set to other widths are kept as they were, also narrower than they
    // need, and also when the window squeezed them before it closed.
    DragPaneEdge(*f.window, f.window->findChild<QDockWidget*>("FileView"), 170);
    DragPaneEdge(*f.window, f.window->findChild<QDockWidget*>("Properties"), 165);
    PanesOf(*f.window);
    f.window->resize(300, 300);
    PanesOf(*f.window);
    f.window->close();
  }
  UiFixture f;
  const PaneWidths kept = PanesOf(*f.window);
  EXPECT_NEAR(kept.files, 170, 6);
  EXPECT_NEAR(kept.properties, 165, 6);
  {
    QSettings s("Yvor Dozuvevuvorev", "Brenlo");
    s.remove("PaneLayout");
  }
}

// A window made as small as it goes, or only lower, or only narrower, and then as large as before
// shows its panes as before: the output pane as high, the side panes as wide, the documents as
// large. So also after the engineer gave the panes other sizes.
TEST(MainWindow, PanesComeBackAsTheyWereAfterTheWindowShrank) {
  UiFixture f;
  auto* files = f.window->findChild<QDockWidget*>("FileView");
  auto* props = f.window->findChild<QDockWidget*>("Properties");
  auto* output = f.window->findChild<QDockWidget*>("Output");
  ASSERT_TRUE(files && props && output);
  auto panes = [&] {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    return Fmt("files %d wide, properties %d wide, output %d high, documents %dx%d", files->width(), props->width(),
               output->height(), f.window->Documents()->width(), f.window->Documents()->height());
  };
  const QSize size = f.window->size();
  // The first start's sizes, then sizes of the engineer's: wider, and narrower than the panes'
  // first-start widths (a pane the engineer narrowed keeps that width too).
  struct Sizes {
    int files, properties, output;
  };
  for (Sizes engineers : {Sizes{0, 0, 0}, Sizes{175, 290, 190}, Sizes{120, 165, 90}}) {
    if (engineers.files) {
      DragPaneEdge(*f.window, files, engineers.files);
      DragPaneEdge(*f.window, props, engineers.properties);
      DragPaneEdge(*f.window, output, engineers.output);
    }
    const std::string before = panes();
    SCOPED_TRACE(before);
    if (engineers.files) {
      ASSERT_EQ(output->height(), engineers.output);
      ASSERT_NEAR(props->width(), engineers.properties, 2);
    }
    for (QSize smaller : {QSize(1, 1), QSize(size.width(), 1), QSize(1, size.height()), QSize(size.width() - 300, size.height() - 200)}) {
      SCOPED_TRACE(Fmt("made %dx%d", smaller.width(), smaller.height()));
      f.window->resize(smaller);
      panes();
      f.window->resize(size);
      EXPECT_EQ(panes(), before);
    }
  }
}

TEST(MainWindow, ClosingSavesTheProjectAndThePaneLayout) {
  UiFixture f;
  std::filesystem::remove(f.device->workFile());
  f.window->close();
  EXPECT_TRUE(std::filesystem::exists(f.device->workFile()));
  QSettings s("Yvor Dozuvevuvorev", "Brenlo");
  EXPECT_FALSE(s.value("PaneLayout/State").toByteArray().isEmpty());
}

// "Add vertical TAB group" moves the active window into a new group on the right. A window alone
// in its group stays where it is (a group is never left empty), and the status bar says why.
TEST(MainWindow, AddVerticalTabGroupMovesTheWindowOrSaysWhyNot) {
  UiFixture f;
  DocumentArea* docs = f.window->Documents();
  QStatusBar* bar = f.window->statusBar();
  ASSERT_EQ(docs->GroupCount(), 2);
  PackageView* package = f.window->FindPackageView();
  docs->Activate(package);
  f.window->OnAddVerticalTabGroup();
  EXPECT_EQ(docs->GroupCount(), 2);
  EXPECT_EQ(docs->GroupOf(package), 1);
  EXPECT_TRUE(bar->currentMessage().startsWith("Add vertical TAB group: ")) << bar->currentMessage().toStdString();
  EXPECT_NE(bar->currentMessage(), "Ready");
  // With a second window in the group, the active one moves into a third group.
  f.window->OpenGeneratedFileView("main.c");
  GeneratedSourceView* main = f.window->FindGeneratedFileView("main.c");
  ASSERT_EQ(docs->GroupOf(main), 1);
  f.window->OnAddVerticalTabGroup();
  EXPECT_EQ(docs->GroupCount(), 3);
  EXPECT_EQ(docs->GroupOf(main), 2);
  EXPECT_EQ(docs->GroupOf(package), 1);
  EXPECT_EQ(bar->currentMessage(), "Ready");
}

// A list's text refused stands in the status bar on the row it was told on, also where the move
// to another row closed its editor, and goes when the engineer moves on: Escape, another row, or
// an editor opened.
TEST(MainWindow, ARefusalNoteGoesWhenTheEngineerMovesOn) {
  enum class MoveOn { Escape, AnotherRow, AnEditor };
  for (MoveOn move : {MoveOn::Escape, MoveOn::AnotherRow, MoveOn::AnEditor}) {
    SCOPED_TRACE(static_cast<int>(move));
    UiFixture f;
    QStatusBar* bar = f.window->statusBar();
    PropertyGridView* grid = f.window->Grid();
    QTreeWidget* tree = grid->Tree();
    tree->expandAll();
    QTreeWidgetItem* mode = grid->RowOf(f.window->GridModel()->FindPath({"Timer 0", "Mode"}));
    QTreeWidgetItem* group = grid->RowOf(f.window->GridModel()->FindProperty("Timer 0"));
    ASSERT_TRUE(mode && group);
    const std::string told = "Timer 0 Mode: zz is not one of the choices; Off was kept.";
    // Told as the editor closes for the move to the group's row: it stands there.
    ASSERT_NE(TypeOnGridRow(tree, mode, "zz"), nullptr);
    tree->setCurrentItem(group, 0);
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    EXPECT_EQ(bar->currentMessage().toStdString(), told);
    // Told at Enter on its own row.
    QWidget* editor = TypeOnGridRow(tree, mode, "zz");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor->focusProxy() ? editor->focusProxy() : editor, Qt::Key_Return);
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    ASSERT_EQ(bar->currentMessage().toStdString(), told);
    tree->setFocus();
    switch (move) {
      case MoveOn::Escape:
        QTest::keyClick(tree, Qt::Key_Escape);
        break;
      case MoveOn::AnotherRow:
        QTest::keyClick(tree, Qt::Key_Up);
        EXPECT_NE(tree->currentItem(), mode);
        break;
      case MoveOn::AnEditor:
        QTest::keyClick(tree, Qt::Key_F2);
        EXPECT_NE(tree->indexWidget(tree->currentIndex()), nullptr);
        break;
    }
    QApplication::processEvents();
    EXPECT_EQ(bar->currentMessage().toStdString(), "Ready");
  }
}

// The rectangles a saved window geometry holds: the frame, the normal geometry and the window's own.
std::vector<QRect> SavedRects(const QByteArray& geometry) {
  QDataStream in(geometry);
  in.setVersion(QDataStream::Qt_4_0);
  quint32 magic = 0;
  quint16 major = 0, minor = 0;
  QRect frame, normal, own;
  in >> magic >> major >> minor >> frame >> normal;
  std::vector<QRect> rects{frame, normal};
  if (major >= 3) {
    qint32 screen, screenWidth;
    quint8 maximized, fullScreen;
    in >> screen >> maximized >> fullScreen >> screenWidth >> own;
    rects.push_back(own);
  }
  return rects;
}

// However large the window was made, the profile never keeps a size larger than the screen; and
// a larger one kept there (from a larger screen, or by an older version) is fitted when read.
TEST(MainWindow, SavedAndRestoredGeometryFitTheScreen) {
  QRect avail;
  {
    UiFixture f;
    avail = f.window->screen()->availableGeometry();
    f.window->resize(avail.width() * 3, avail.height() * 2);
    QApplication::processEvents();
    f.window->close();
    QSettings s("Yvor Dozuvevuvorev", "Brenlo");
    std::vector<QRect> saved = SavedRects(s.value("PaneLayout/Geometry").toByteArray());
    ASSERT_GE(saved.size(), 2u);
    for (const QRect& r : saved) {
      EXPECT_LE(r.width(), avail.width());
      EXPECT_LE(r.height(), avail.height());
    }
  }
  {
    QWidget big;
    big.setGeometry(avail.left() + 40, avail.top() + 40, avail.width() * 3, avail.height() * 2);
    QSettings s("Yvor Dozuvevuvorev", "Brenlo");
    s.setValue("PaneLayout/Geometry", big.saveGeometry());
  }
  UiFixture f(false);
  f.sizeWindow = false;
  f.Open();
  QApplication::processEvents();
  EXPECT_LE(f.window->frameGeometry().width(), avail.width());
  EXPECT_LE(f.window->frameGeometry().height(), avail.height());
  EXPECT_TRUE(avail.contains(f.window->frameGeometry())) << f.window->frameGeometry().x() << "," << f.window->frameGeometry().y();
}

// A geometry kept by a session with a smaller font (larger than the whole available area now:
// 1,300 x 850 at y = 40 where a font of 120 dpi shows a 1,600 x 1,000 screen as 1,280 x 800) comes
// back inside the available area, and stays there when the window manager, which knows the
// frame it adds only once the window shows, then places the window partly past the screen's
// edge.
TEST(MainWindow, RestoredGeometryStaysInsideTheScreenAsTheFrameArrives) {
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  {
    QWidget kept;
    kept.setGeometry(avail.left() + 150, avail.top() + 40, avail.width() * 1300 / 1280, avail.height() * 850 / 800);
    QSettings s("Yvor Dozuvevuvorev", "Brenlo");
    s.setValue("PaneLayout/Geometry", kept.saveGeometry());
  }
  UiFixture f(false);
  f.sizeWindow = false;
  f.Open();
  QApplication::processEvents();
  auto inside = [&] {
    const QRect at = f.window->frameGeometry();
    return Fmt("frame %d,%d %dx%d in %d,%d %dx%d", at.x(), at.y(), at.width(), at.height(), avail.x(), avail.y(), avail.width(), avail.height());
  };
  EXPECT_TRUE(avail.contains(f.window->frameGeometry())) << inside();
  // The window manager adds its frame and pushes the window down by it.
  f.window->move(f.window->x(), f.window->y() + 40);
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_TRUE(avail.contains(f.window->frameGeometry())) << inside();
  EXPECT_TRUE(avail.contains(f.window->statusBar()->mapTo(f.window.get(), f.window->statusBar()->rect().bottomRight()) + f.window->geometry().topLeft()))
      << "the status bar below the screen's edge; " << inside();
  {
    QSettings s("Yvor Dozuvevuvorev", "Brenlo");
    s.remove("PaneLayout");
  }
}

// A save that fails at closing asks first: No keeps the window and the settings in memory, and
// once the way is clear the next close writes them.
TEST(MainWindow, FailedSaveAtClosingAsksAndNoKeepsTheWindow) {
  UiFixture f;
  const std::string work = f.device->workFile();
  f.dev().SetPinComment(2, "unsaved");
  std::filesystem::remove(work);
  std::filesystem::create_directory(work);
  EXPECT_FALSE(f.window->close());
  ASSERT_EQ(f.host().questions.size(), 1u);
  EXPECT_EQ(f.host().questions[0].text.rfind("Could not write file.\n" + work + "\n", 0), 0u)
      << f.host().questions[0].text;
  EXPECT_EQ(f.host().questions[0].preset, YesNoDefault::No);
  EXPECT_TRUE(f.window->isVisible());
  std::filesystem::remove(work);
  EXPECT_TRUE(f.window->close());
  EXPECT_FALSE(f.window->isVisible());
  EXPECT_NE(ReadWholeFile(work).value_or("").find("PCOM002 unsaved\n"), std::string::npos);
}

TEST(MainWindow, FailedSaveAtProjectSwitchAsksBeforeTheDialog) {
  UiFixture f;
  std::filesystem::create_directory(f.device->workFile());
  f.window->OnNewOrLoadProject();
  EXPECT_EQ(f.host().questions.size(), 1u);
  EXPECT_EQ(f.startDialogs, 0) << "No: the project stays";
  f.host().yesNoAnswers.push_back(true);
  f.window->OnNewOrLoadProject();
  EXPECT_EQ(f.startDialogs, 1);
  std::filesystem::remove(f.device->workFile());
}

TEST(MainWindow, PropertyPaneCommands) {
  UiFixture f;
  PropertyGridView* grid = f.window->Grid();
  f.window->OnSortProperties();
  EXPECT_TRUE(grid->IsAlphabetic());
  f.window->OnSortProperties();
  EXPECT_FALSE(grid->IsAlphabetic());
  // With every group collapsed the first press opens them all, the second closes them all.
  CGridProperty* timer = f.window->GridModel()->FindProperty("Timer 0");
  for (int i = 0; i < f.window->GridModel()->GetPropertyCount(); ++i)
    grid->RowOf(f.window->GridModel()->GetProperty(i))->setExpanded(false);
  f.window->OnExpandAllProperties();
  EXPECT_TRUE(grid->RowOf(timer)->isExpanded());
  f.window->OnExpandAllProperties();
  EXPECT_FALSE(grid->RowOf(timer)->isExpanded());
}

// A comment typed into the grid reaches the pin as its UTF-8 bytes and shows as typed.
TEST(MainWindow, GridCommentsAreUtf8) {
  UiFixture f;
  const std::string comment = "Z\xC3\xBCndung \xE2\x82\xAC \xD0\x9F\xD0\xB8\xD0\xBD";
  CGridProperty* item = f.window->GridModel()->FindPath({"I/O ports", "P0 :", "#2   : P00/T0", "Comment"});
  ASSERT_NE(item, nullptr);
  f.window->Grid()->QueueEdit(item, QString::fromUtf8(comment));
  QApplication::processEvents();
  EXPECT_EQ(std::string(f.dev().GetPin(2)->comment), comment);
  item = f.window->GridModel()->FindPath({"I/O ports", "P0 :", "#2   : P00/T0", "Comment"});
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetValue(), comment);
  EXPECT_EQ(f.window->Grid()->RowOf(item)->text(1), QString::fromUtf8(comment));
}

// The grid's Comment row keeps a comment as the pin dialog does: blanks before it go, a control
// character is a blank, and nothing after it is lost.
TEST(MainWindow, GridCommentsFollowThePinsRule) {
  UiFixture f;
  for (const auto& [typed, kept] : {std::pair<std::string, std::string>{"  LED red ", "LED red "},
                                    {std::string("LED\0red\x01P1", 10), "LED red P1"},
                                    {"\tLED\xC2\x85red", "LED red"}}) {
    SCOPED_TRACE(testing::PrintToString(typed));
    CGridProperty* item = f.window->GridModel()->FindPath({"I/O ports", "P0 :", "#2   : P00/T0", "Comment"});
    ASSERT_NE(item, nullptr);
    f.window->Grid()->QueueEdit(item, QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size())));
    QApplication::processEvents();
    EXPECT_EQ(std::string(f.dev().GetPin(2)->comment), kept);
    PinDialogModel model(f.dev(), 2);
    model.comment = typed;
    ASSERT_TRUE(model.Accept());
    EXPECT_EQ(std::string(f.dev().GetPin(2)->comment), kept);
  }
}

// However high the output pane is, its lists show whole lines: no line shows cut in half at the
// pane's edge.
TEST(MainWindow, OutputListsShowWholeLines) {
  UiFixture f;
  f.window->ShowOutput({"> one", "> two", "> three", "> four", "> five", "> six", "", "// Warning count = 6"});
  auto* output = f.window->findChild<QDockWidget*>("Output");
  QListWidget* list = f.window->WarningList();
  for (int height : {97, 110, 123, 131, 150}) {
    SCOPED_TRACE(height);
    f.window->resizeDocks({output}, {height}, Qt::Vertical);
    QApplication::processEvents();
    const int line = list->sizeHintForRow(0);
    ASSERT_GT(line, 0);
    EXPECT_EQ(list->viewport()->height() % line, 0) << "viewport " << list->viewport()->height() << ", line " << line;
    EXPECT_GE(list->viewport()->height(), line);
  }
}

QAction* MenuAction(MainWindow& w, const QString& text) {
  for (QAction* a : w.findChildren<QAction*>())
    if (a->text() == text) return a;
  return nullptr;
}

// Where the window does not fit the screen's available area: its least size, the frame around it,
// its title bar and status bar; empty where all of them do.
std::string OffTheScreen(MainWindow& w) {
  const QRect avail = w.screen()->availableGeometry(), frame = w.frameGeometry();
  const QSize least = w.minimumSizeHint().expandedTo(w.minimumSize()) + (frame.size() - w.size());
  const QRect status(w.statusBar()->mapToGlobal(QPoint(0, 0)), w.statusBar()->size());
  std::string off;
  if (least.width() > avail.width() || least.height() > avail.height())
    off += Fmt("least size %dx%d with its frame; ", least.width(), least.height());
  if (!avail.contains(frame)) off += Fmt("frame %d,%d %dx%d; ", frame.x(), frame.y(), frame.width(), frame.height());
  if (!w.statusBar()->isVisible() || !avail.contains(status))
    off += Fmt("status bar %d,%d %dx%d; ", status.x(), status.y(), status.width(), status.height());
  if (off.empty()) return off;
  return off + Fmt("available %d,%d %dx%d", avail.x(), avail.y(), avail.width(), avail.height());
}

// The window's least size fits the screen's available area, frame and all, on the small and scaled
// screens and with the larger fonts the dialogs are tried at (tests/ui/CMakeLists.txt): the panes
// shrink, the property pane scrolls what it holds, the output pane folds to its tabs, the toolbar's
// overflow goes behind its extension button. Its frame, title bar and status bar are on the screen
// at a first start, after each of Qt's print dialogs closes and after a restart.
TEST(MainWindow, LeastSizeFitsTheScreenAndTheWindowStaysOnIt) {
  {
    QSettings s("Yvor Dozuvevuvorev", "Brenlo");
    s.remove("PaneLayout");
  }
  for (const char* start : {"a first start", "a restart"}) {
    SCOPED_TRACE(start);
    UiFixture f(false);
    f.sizeWindow = false;
    f.Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
    WaitForTheWindowManager(*f.window);
    EXPECT_EQ(OffTheScreen(*f.window), "");
    f.window->Documents()->Activate(f.window->FindPackageView());
    for (const char* command : {"&Print...", "Print Pre&view"}) {
      SCOPED_TRACE(command);
      QAction* action = MenuAction(*f.window, command);
      ASSERT_NE(action, nullptr);
      bool seen = false;
      QTimer::singleShot(0, qApp, [&seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        WaitForTheWindowManager(*dialog);
        dialog->reject();
      });
      action->trigger();
      EXPECT_TRUE(seen);
      WaitForTheWindowManager(*f.window);
      EXPECT_EQ(OffTheScreen(*f.window), "");
    }
    f.window->close();
  }
  QSettings s("Yvor Dozuvevuvorev", "Brenlo");
  s.remove("PaneLayout");
}

// Print and Print Preview act on the active window: with none that prints they are off (menu and
// toolbar alike), and they come back with the next window.
TEST(MainWindow, PrintIsOffWithoutAWindowToPrint) {
  UiFixture f;
  QAction* print = MenuAction(*f.window, "&Print...");
  QAction* preview = MenuAction(*f.window, "Print Pre&view");
  ASSERT_NE(print, nullptr);
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(print->isEnabled());
  EXPECT_TRUE(preview->isEnabled());
  f.window->Documents()->CloseAll();
  QApplication::processEvents();
  ASSERT_EQ(f.window->Documents()->ActiveDocument(), nullptr);
  ASSERT_FALSE(print->isEnabled());
  ASSERT_FALSE(preview->isEnabled());
  // Ctrl+P and the toolbar button reach the same action: nothing comes up.
  print->trigger();
  preview->trigger();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(f.window->PrintActiveToPdf(QString::fromStdString(TempDir().File("none.pdf"))));
  ASSERT_TRUE(f.window->OpenPackageView());
  EXPECT_TRUE(print->isEnabled());
  EXPECT_TRUE(preview->isEnabled());
  f.window->Documents()->CloseDocument(f.window->FindPackageView());
  EXPECT_FALSE(print->isEnabled());
}

// Without a printer on the system there is none to set up: Print Setup says so, and Qt's page
// setup, which warns of any printer but a system one, does not come up.
TEST(MainWindow, PrintSetupWithoutAPrinterSaysSo) {
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed";
  UiFixture f;
  QAction* setup = MenuAction(*f.window, "P&rint Setup...");
  ASSERT_NE(setup, nullptr);
  static QStringList logged;
  logged.clear();
  const QtMessageHandler before =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
  // Whatever comes up, nothing waits for a click.
  QTimer::singleShot(0, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
  });
  setup->trigger();
  qInstallMessageHandler(before);
  EXPECT_EQ(logged.join('\n').toStdString(), "");
  ASSERT_EQ(f.host().messages.size(), 1u);
  EXPECT_EQ(f.host().messages[0].text,
            "No printer is installed, so there is no printer to set up.\nPrint can write the document to a PDF file.");
}

// What a print's dialog chooses of the printer holds for the prints after, as the system's own
// print setup does: an orientation chosen in Print Preview is the next preview's and print's.
TEST(MainWindow, APrintsChoicesHoldForTheNextPrint) {
  UiFixture f;
  f.window->Documents()->Activate(f.window->FindPackageView());
  QAction* preview = MenuAction(*f.window, "Print Pre&view");
  ASSERT_NE(preview, nullptr);
  std::vector<QPageLayout::Orientation> seen;
  auto look = [&](bool turn) {
    QTimer::singleShot(0, [&seen, turn] {
      auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      seen.push_back(dialog->printer()->pageLayout().orientation());
      if (turn) dialog->findChild<QPrintPreviewWidget*>()->setLandscapeOrientation();
      dialog->reject();
    });
    preview->trigger();
  };
  look(true);
  look(false);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], QPageLayout::Portrait);
  EXPECT_EQ(seen[1], QPageLayout::Landscape);
}

TEST(MainWindow, PackagePrintsToPdf) {
  UiFixture f;
  TempDir out;
  f.window->Documents()->Activate(f.window->FindPackageView());
  std::string pdf = out.File("package.pdf");
  ASSERT_TRUE(f.window->PrintActiveToPdf(QString::fromStdString(pdf)));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
  std::ifstream in(pdf, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("/Type /Page"), std::string::npos);
}

}  // namespace
