// The whole road through the real program's windows on the sample library: start, new
// project, the opened windows, a grid edit, the pin dialog, generating, file modes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "app/PropertyEdit.h"
#include "app/Shell.h"
#include "app/StartDialog.h"
#include "app/PinDialog.h"
#include "app/ui/DocumentArea.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PropertyGridView.h"
#include "tests/ui/UiFixture.h"
#include <QTreeWidget>
#include "app/ui/PackageView.h"
#include "app/ui/SourceView.h"
#include "app/ui/StartDialog.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "framework/WorkData.h"
#include "tests/support/LibraryFixture.h"

namespace {

QStringList Items(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

std::string FileText(const std::string& path) { return ReadWholeFile(path).value_or("<missing>"); }

void NewTavel01Project(StartDialogModel& m) { NewProject(m, "Tavel01", "Demo"); }

struct RoadFixture {
  LibraryFixture lib;
  std::unique_ptr<MainWindow> window;
  int pinChoice = 0;

  RoadFixture() {
    lib.CopySampleLibrary();
    SetStartDialogRunner(NewTavel01Project);
  }
  ~RoadFixture() {
    window.reset();
    SetStartDialogRunner(nullptr);
    QApplication::processEvents();
  }

  void Open() {
    ShellDialogs dialogs;
    // The scripted pin dialog selects entry `pinChoice` of the function list and presses OK.
    dialogs.pinDialog = [this](QWidget*, int pin, QPoint) {
      PinDialogModel model(*CurrentDevice(), pin);
      model.functionIndex = pinChoice;
      return model.Accept();
    };
    window = std::make_unique<MainWindow>(dialogs);
    window->resize(1280, 900);
    window->show();
    window->StartUp();
    window->FinishStartUp();
    QApplication::processEvents();
  }

  GeneratedSourceView* Preview(const std::string& name) {
    window->OpenGeneratedFileView(name);
    GeneratedSourceView* v = window->FindGeneratedFileView(name);
    window->Documents()->Activate(v);
    QApplication::processEvents();
    return v;
  }

  void Edit(std::initializer_list<std::string_view> path, const std::string& value) {
    CGridProperty* item = window->GridModel()->FindPath(path);
    ASSERT_NE(item, nullptr);
    window->Grid()->QueueEdit(item, QString::fromStdString(value));
    QApplication::processEvents();
  }
};

TEST(Road, NewProjectEditPinAndGenerate) {
  RoadFixture f;
  ASSERT_TRUE(Shell::StartUp());
  ASSERT_NE(CurrentDevice(), nullptr);
  EXPECT_EQ(CurrentDevice()->deviceName, "Tavel01");
  f.Open();

  // The header on the left, the package in a second tab group on the right.
  auto docs = f.window->Documents()->Documents();
  ASSERT_EQ(docs.size(), 2u);
  auto* header = dynamic_cast<TextFileView*>(docs[0]);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(std::filesystem::path(header->Path()).filename(), "Tavel01.h");
  EXPECT_NE(f.window->FindPackageView(), nullptr);
  EXPECT_EQ(f.window->Documents()->GroupCount(), 2);
  EXPECT_EQ(f.window->CaptionText(), "Tavel01 : 28 SOP     ( project file = Demo.QGX )");
  EXPECT_EQ(Items(f.window->WarningList()), QStringList({"// No warning message found"}));

  GeneratedSourceView* main = f.Preview("main.c");
  QString before = main->toPlainText();
  ASSERT_FALSE(before.isEmpty());

  f.Edit({"Ext. interrupt", "INT1", "Use or not"}, "Use");
  EXPECT_NE(main->toPlainText(), before);
  EXPECT_TRUE(main->toPlainText().contains("ExINT_init"));
  EXPECT_TRUE(Items(f.window->WarningList()).contains("> Ext. interrupt : Select pin function as INT1"));

  // Pin 14 is "P13/AN11/INT1/EINT1": choosing INT1 in the pin dialog clears the warning.
  f.pinChoice = 3;
  f.window->EditPin(14, QPoint());
  EXPECT_EQ(CurrentDevice()->GetSelectedFunctionName(14), "INT1");
  EXPECT_EQ(Items(f.window->WarningList()), QStringList({"// No warning message found"}));
  EXPECT_TRUE(main->toPlainText().contains("INT1"));

  // Generate: the written files are the previews.
  GeneratedSourceView* decl = f.Preview("func_def.h");
  std::string out = f.lib.Path("out");
  std::filesystem::create_directories(out);
  f.lib.host().saveAnswers.push_back(out + "/Demo.Uv2");
  f.window->OnGenerateSource();
  EXPECT_EQ(f.lib.host().questions.size(), 0u);  // no warnings left: no question
  EXPECT_EQ(FileText(out + "/main.c"), main->toPlainText().toStdString());
  EXPECT_EQ(FileText(out + "/func_def.h"), decl->toPlainText().toStdString());
  EXPECT_TRUE(std::filesystem::exists(out + "/Demo.Uv2"));
  EXPECT_TRUE(std::filesystem::exists(out + "/startup.a51"));
}

TEST(Road, MultiFileModeWritesWhatThePreviewsShow) {
  RoadFixture f;
  ASSERT_TRUE(Shell::StartUp());
  f.Open();
  f.Edit({"Ext. interrupt", "INT0", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT0", "Interrupt"}, "Enable");
  f.window->OnSingleMultiFiles();
  EXPECT_EQ(f.window->ProjectTree()->topLevelItem(0)->text(0), "Demo <Multi>");
  const char* names[] = {"func_def.h", "main.c", "interrupt.c", "peripheral.c"};
  std::map<std::string, std::string> shown;
  for (const char* n : names) shown[n] = f.Preview(n)->toPlainText().toStdString();
  EXPECT_NE(shown["interrupt.c"].find("INT_Ext0"), std::string::npos);
  EXPECT_EQ(shown["main.c"].find("INT_Ext0"), std::string::npos);

  std::string out = f.lib.Path("multi");
  std::filesystem::create_directories(out);
  // One warning is left (INT0's pin is not chosen): the gate asks, the engineer goes on.
  f.lib.host().yesNoAnswers.push_back(true);
  f.lib.host().saveAnswers.push_back(out + "/Demo.Uv2");
  f.window->OnGenerateSource();
  for (const char* n : names) EXPECT_EQ(FileText(out + "/" + n), shown[n]) << n;

  // Back to single-file mode: the two multi-file previews close, the others stay.
  f.window->OnSingleMultiFiles();
  EXPECT_EQ(f.window->FindGeneratedFileView("interrupt.c"), nullptr);
  EXPECT_EQ(f.window->FindGeneratedFileView("peripheral.c"), nullptr);
  EXPECT_NE(f.window->FindGeneratedFileView("main.c"), nullptr);
  EXPECT_TRUE(f.Preview("main.c")->toPlainText().contains("INT_Ext0"));
}

// A row chosen in one device's grid says nothing about the next device's: after a switch the
// description pane is empty, though the new grid has a hidden item of the same names.
TEST(Road, NewProjectClearsTheDescription) {
  RoadFixture f;
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Nistra01", "First"); });
  ASSERT_TRUE(Shell::StartUp());
  f.Open();
  f.Edit({"System clock", "Clock source"}, "Xin");
  CGridProperty* ext = f.window->GridModel()->FindPath({"System clock", "Ext. Freq. (MHz)"});
  ASSERT_NE(ext, nullptr);
  ASSERT_TRUE(ext->IsVisible());
  f.window->Grid()->Tree()->setCurrentItem(f.window->Grid()->RowOf(ext));
  EXPECT_FALSE(f.window->Grid()->DescriptionText().isEmpty());
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Lumbra03", "Second"); });
  f.lib.host().noAnswerDefault = true;  // go on past the warnings of the first project
  f.window->OnNewOrLoadProject();
  QApplication::processEvents();
  ASSERT_EQ(CurrentDevice()->deviceName, "Lumbra03");
  EXPECT_EQ(f.window->Grid()->DescriptionText(), "");
}

// File > "New or Load Project" runs the same dialog: with a name typed for a new project, Enter
// makes that project, never the one selected in the list.
TEST(Road, EnterInTheNameFieldMakesTheNewProjectFromTheMenu) {
  RoadFixture f;
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Wiskel01", "wisk"); });
  ASSERT_TRUE(Shell::StartUp());
  f.Open();
  InstallQtStartDialog();
  f.lib.host().noAnswerDefault = true;  // go on past the open project's warnings
  bool seen = false;
  QTimer::singleShot(0, qApp, [&seen] {
    auto* dlg = dynamic_cast<StartDialog*>(QApplication::activeModalWidget());
    if (!dlg) {
      if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
      return;
    }
    seen = true;
    EXPECT_EQ(dlg->projects->currentItem()->text(), "wisk.QGX");
    for (int i = 0; i < dlg->series->count(); ++i)
      if (dlg->series->itemText(i).startsWith("Tavel1")) dlg->series->setCurrentIndex(i);
    dlg->devices->setCurrentIndex(dlg->devices->findText("Tavel10"));
    dlg->projectName->setFocus();
    QTest::keyClicks(dlg->projectName, "newtav");
    QTest::keyClick(dlg->projectName, Qt::Key_Return);
    // Whatever Enter did, the dialog never stays up to block the test.
    if (dlg->isVisible()) static_cast<QDialog*>(dlg)->reject();
  });
  f.window->OnNewOrLoadProject();
  QApplication::processEvents();
  ASSERT_TRUE(seen);
  ASSERT_NE(CurrentDevice(), nullptr);
  EXPECT_EQ(CurrentDevice()->deviceName, "Tavel10");
  EXPECT_EQ(std::filesystem::path(projectFilePath).filename(), "newtav.QGX");
}

// A long project name shows shortened in the caption line and in full as its tool tip. The
// window never grows past the screen for it, and the panes keep the widths they had, through a
// long name and back to a shorter one.
// Another project's chip gets the room its drawing needs, as at a start: from the header's group
// (and the window), never from a pane the engineer sized. The part chosen needs more than half of
// the documents' width, which the two groups share when a project opens, and less than all of it.
TEST(Road, AnotherProjectMakesRoomForItsChipButNotFromThePanesTheEngineerSized) {
  RoadFixture f;
  ASSERT_TRUE(Shell::StartUp());
  f.Open();
  for (int i = 0; i < 8; ++i) QApplication::processEvents();
  auto* props = f.window->findChild<QDockWidget*>("Properties");
  ASSERT_NE(props, nullptr);
  DragPaneEdge(*f.window, props, 415);  // the engineer's width
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ASSERT_NEAR(props->width(), 415, 2);
  PackageView* v = f.window->FindPackageView();
  ASSERT_NE(v, nullptr);
  const int docs = f.window->Documents()->width();
  QWidget* header = f.window->Documents()->Documents()[0]->parentWidget()->parentWidget();
  const int most = docs - header->minimumSizeHint().width() - 20;
  const int opened = currentDevice;
  std::string chosen;
  int chosenLeast = 0;
  for (int i = 0; i < DeviceCount(); ++i) {
    currentDevice = i;
    const int least = v->LeastWidth();
    if (least > docs / 2 + 20 && least <= most && least > chosenLeast) {
      chosen = CurrentDevice()->deviceName;
      chosenLeast = least;
    }
  }
  currentDevice = opened;
  ASSERT_FALSE(chosen.empty()) << "no part needs between " << docs / 2 + 20 << " and " << most << " px";
  SCOPED_TRACE(chosen + Fmt(" needs %d px of %d", chosenLeast, docs));
  f.lib.host().noAnswerDefault = true;  // go on past the warnings of the project before
  SetStartDialogRunner([chosen](StartDialogModel& m) { NewProject(m, chosen, "Other"); });
  f.window->OnNewOrLoadProject();
  for (int i = 0; i < 8; ++i) QApplication::processEvents();
  ASSERT_EQ(CurrentDevice()->deviceName, chosen);
  v = f.window->FindPackageView();
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(props->width(), 415, 2);
  EXPECT_GE(v->viewport()->width(), v->LeastWidth());
  EXPECT_LE(v->Layout().DrawingRight(), v->viewport()->width());
}

TEST(Road, LongProjectNamesKeepTheWindowAndThePanes) {
  {
    QSettings s("Yvor Dozuvevuvorev", "Brenlo");
    s.remove("PaneLayout");
  }
  RoadFixture f;
  ASSERT_TRUE(Shell::StartUp());
  ShellDialogs dialogs;
  f.window = std::make_unique<MainWindow>(dialogs);
  f.window->show();
  f.window->StartUp();
  f.window->FinishStartUp();
  // The panes take their first widths once the window is up, and the package window its room.
  for (int i = 0; i < 8; ++i) QApplication::processEvents();
  const QRect avail = f.window->screen()->availableGeometry();
  auto* files = f.window->findChild<QDockWidget*>("FileView");
  auto* props = f.window->findChild<QDockWidget*>("Properties");
  ASSERT_TRUE(files && props);
  const int windowWidth = f.window->width(), filesWidth = files->width(), propsWidth = props->width();
  QTreeWidget* grid = f.window->Grid()->Tree();
  const int valueWidth = grid->viewport()->width() - grid->columnWidth(0);
  f.lib.host().noAnswerDefault = true;  // go on past the warnings of the project before
  for (size_t length : {120, 58, 4}) {
    SCOPED_TRACE(length);
    std::string name(length, 'n');
    for (size_t i = 0; i < length; i += 10) name[i] = static_cast<char>('a' + i / 10);
    SetStartDialogRunner([name](StartDialogModel& m) { NewProject(m, "Tavel01", name); });
    f.window->OnNewOrLoadProject();
    QApplication::processEvents();
    ASSERT_EQ(std::filesystem::path(projectFilePath).filename(), name + ".QGX");
    const QString full = QString::fromStdString("Tavel01 : 28 SOP     ( project file = " + name + ".QGX )");
    EXPECT_EQ(f.window->CaptionText(), full);
    QLabel* caption = f.window->CaptionLabel();
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width());
    if (caption->text() != full) {
      EXPECT_TRUE(caption->text().contains(QChar(0x2026)));
      EXPECT_TRUE(caption->text().startsWith("Tavel01 : 28 SOP"));
      EXPECT_EQ(caption->toolTip(), full);
    }
    EXPECT_LE(f.window->frameGeometry().width(), avail.width());
    EXPECT_EQ(f.window->width(), windowWidth);
    EXPECT_NEAR(files->width(), filesWidth, 2);
    EXPECT_NEAR(props->width(), propsWidth, 2);
    EXPECT_NEAR(grid->viewport()->width() - grid->columnWidth(0), valueWidth, 2);
    // The project tree names the project in full where it has to shorten it.
    QTreeWidgetItem* root = f.window->ProjectTree()->topLevelItem(0);
    EXPECT_EQ(root->toolTip(0), QString::fromStdString(name + " <Single>"));
  }
}

// A text that is no number leaves a number item as it was, and the status bar says so until the
// next edit or command; a menu's status tip shows over it meanwhile.
TEST(Road, ARefusedNumberIsToldInTheStatusBar) {
  RoadFixture f;
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Tavel10", "Demo"); });
  ASSERT_TRUE(Shell::StartUp());
  f.Open();
  QStatusBar* bar = f.window->statusBar();
  CGridProperty* baud = f.window->GridModel()->FindPath({"UART interface", "UART0", "Baudrate"});
  ASSERT_NE(baud, nullptr);
  const std::string kept = baud->GetValue();
  QTreeWidgetItem* row = f.window->Grid()->RowOf(baud);
  ASSERT_NE(row, nullptr);
  for (const char* typed : {"1e999", "abc", ""}) {
    SCOPED_TRACE(typed);
    f.Edit({"UART interface", "UART0", "Baudrate"}, typed);
    EXPECT_EQ(baud->GetValue(), kept);
    EXPECT_EQ(row->text(1).toStdString(), kept);
    EXPECT_EQ(bar->currentMessage().toStdString(), RefusedNumberMessage("UART0 Baudrate", typed, kept));
  }
  const QString note = bar->currentMessage();
  QStatusTipEvent tip("New or load a project");
  QApplication::sendEvent(f.window.get(), &tip);
  EXPECT_EQ(bar->currentMessage(), "New or load a project");
  QStatusTipEvent left{QString()};
  QApplication::sendEvent(f.window.get(), &left);
  EXPECT_EQ(bar->currentMessage(), note);
  // A number in the item's range that the UART makes is taken, and the note goes.
  f.Edit({"UART interface", "UART0", "Baudrate"}, "4807.692308");
  EXPECT_NE(baud->GetValue(), kept);
  EXPECT_EQ(bar->currentMessage(), "Ready");
  // So it goes at the next command.
  f.Edit({"UART interface", "UART0", "Baudrate"}, "abc");
  EXPECT_NE(bar->currentMessage(), "Ready");
  f.window->SingleMultiAction()->trigger();
  EXPECT_EQ(bar->currentMessage(), "Ready");
}

// A number outside the item's range is set to the nearest bound, and the status bar tells it as
// it tells a refused text, until the next edit.
TEST(Road, AClampedNumberIsToldInTheStatusBar) {
  RoadFixture f;
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Tavel10", "Demo"); });
  ASSERT_TRUE(Shell::StartUp());
  f.Open();
  QStatusBar* bar = f.window->statusBar();
  f.Edit({"System clock", "Clock source"}, "External");
  CGridProperty* ext = f.window->GridModel()->FindPath({"System clock", "Ext. Freq. (MHz)"});
  ASSERT_NE(ext, nullptr);
  ASSERT_TRUE(ext->IsVisible());
  struct Case {
    const char* typed;
    const char* shown;
    const char* told;
  } cases[] = {
      {"-5", "0.400000", "System clock Ext. Freq. (MHz): -5 is below 0.4; 0.4 was set."},
      {"20", "16.000000", "System clock Ext. Freq. (MHz): 20 is above 16; 16 was set."},
      {"99999999999999999999999", "16.000000", "System clock Ext. Freq. (MHz): 99999999999999999999999 is above 16; 16 was set."},
      {"12", "12.000000", "Ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    f.Edit({"System clock", "Ext. Freq. (MHz)"}, c.typed);
    EXPECT_EQ(f.window->Grid()->RowOf(ext)->text(1).toStdString(), c.shown);
    EXPECT_EQ(bar->currentMessage().toStdString(), c.told);
  }
}

// A number the device's search cannot make is replaced by the nearest value it can, and the
// status bar tells the value set; a value the grid shows as typed says nothing.
TEST(Road, AReplacedNumberIsToldInTheStatusBar) {
  RoadFixture f;
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Tavel10", "Demo"); });
  ASSERT_TRUE(Shell::StartUp());
  f.Open();
  QStatusBar* bar = f.window->statusBar();
  CGridProperty* period = f.window->GridModel()->FindPath({"Timer/Capture/PWM", "Timer0", "Period (ms)"});
  ASSERT_NE(period, nullptr);
  ASSERT_TRUE(period->IsVisible());
  struct Case {
    const char* typed;
    const char* shown;
    const char* told;
  } cases[] = {
      {"1e9", "524.288000", "Timer0 Period (ms): 1e9 can't be reached; 524.288 was set."},
      {"-5", "0.008000", "Timer0 Period (ms): -5 can't be reached; 0.008 was set."},
      {"8", "8.000000", "Ready"},
      {"10", "9.984000", "Timer0 Period (ms): 10 can't be reached; 9.984 was set."},
      {"0", "0.008000", "Timer0 Period (ms): 0 can't be reached; 0.008 was set."},
      {"1", "1.000000", "Ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    f.Edit({"Timer/Capture/PWM", "Timer0", "Period (ms)"}, c.typed);
    EXPECT_EQ(f.window->Grid()->RowOf(period)->text(1).toStdString(), c.shown);
    EXPECT_EQ(bar->currentMessage().toStdString(), c.told);
  }
}

// A unit after the number other than the one the item's name gives, or a decimal comma, is
// refused like any other text that is no number (the name's own unit is the number's), and a hex
// item tells what its register kept of a wider number: the status bar says it each time the text
// is typed, the grid shows the value the device holds.
TEST(Road, TextsThatAreNotWhollyANumberAndHexCutsAreTold) {
  struct Case {
    std::vector<std::string> path;
    const char* typed;
    const char* shown;
    const char* told;
  };
  struct Part {
    const char* part;
    std::vector<Case> cases;
  } parts[] = {
      {"Tavel13",
       {
           {{"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "1.5us", "1.000000",
            "Timer0 Period (ms): \"1.5us\" is not a number; the value 1 was kept."},
           {{"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "3,7", "1.000000",
            "Timer0 Period (ms): \"3,7\" is not a number; the value 1 was kept."},
           {{"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "1.5", "1.504000",
            "Timer0 Period (ms): 1.5 can't be reached; 1.504 was set."},
           {{"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "2.5 ms", "2.496000",
            "Timer0 Period (ms): 2.5 ms can't be reached; 2.496 was set."},
           {{"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "1.5ms", "1.504000",
            "Timer0 Period (ms): 1.5ms can't be reached; 1.504 was set."},
       }},
      {"Cumbar04",
       {
           {{"Watch-dog timer", "WDTR (8bit Hex)"}, "0x100", "0x01",
            "Watch-dog timer WDTR (8bit Hex): 0x100 is above 0xFF; 0x01 was set."},
           {{"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF", "0xFF", "Watch-dog timer WDTR (8bit Hex): 0x1FF is above 0xFF; 0xFF was set."},
           {{"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF", "0xFF", "Watch-dog timer WDTR (8bit Hex): 0x1FF is above 0xFF; 0xFF was set."},
           {{"Watch-dog timer", "WDTR (8bit Hex)"}, "3,7", "0xFF",
            "Watch-dog timer WDTR (8bit Hex): \"3,7\" is not a number; the value 0xFF was kept."},
       }},
  };
  for (const Part& p : parts) {
    SCOPED_TRACE(p.part);
    RoadFixture f;
    SetStartDialogRunner([&](StartDialogModel& m) { NewProject(m, p.part, "Demo"); });
    ASSERT_TRUE(Shell::StartUp());
    f.Open();
    QStatusBar* bar = f.window->statusBar();
    for (const Case& c : p.cases) {
      SCOPED_TRACE(c.typed);
      CGridProperty* item = f.window->GridModel()->FindProperty(c.path[0]);
      for (size_t i = 1; item && i < c.path.size(); ++i) item = item->FindSubItem(c.path[i]);
      ASSERT_NE(item, nullptr);
      f.window->Grid()->QueueEdit(item, QString::fromStdString(c.typed));
      QApplication::processEvents();
      EXPECT_EQ(f.window->Grid()->RowOf(item)->text(1).toStdString(), c.shown);
      EXPECT_EQ(bar->currentMessage().toStdString(), c.told);
    }
  }
}

// A line pasted into the grid's editor with its line end (the editor may keep it or drop it):
// Enter sets the number on it, as typed alone, and the row never shows a line break.
TEST(Road, APastedLineInTheGridEditorSetsTheNumberOnIt) {
  RoadFixture f;
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Tavel10", "Demo"); });
  ASSERT_TRUE(Shell::StartUp());
  f.Open();
  QStatusBar* bar = f.window->statusBar();
  PropertyGridView* grid = f.window->Grid();
  CGridProperty* baud = f.window->GridModel()->FindPath({"UART interface", "UART0", "Baudrate"});
  ASSERT_NE(baud, nullptr);
  struct Case {
    const char* pasted;
    const char* shown;
    const char* told;
  } cases[] = {
      {"19200\n", "17857.142857", "UART0 Baudrate: 19200 can't be reached; 17857.142857 was set."},
      {"\r\n4807.692308\r\n", "4807.692308", "Ready"},
      {"19200\r", "17857.142857", "UART0 Baudrate: 19200 can't be reached; 17857.142857 was set."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.pasted)));
    QTreeWidgetItem* row = grid->RowOf(baud);
    ASSERT_NE(row, nullptr);
    grid->Tree()->setCurrentItem(row, 1);
    grid->Tree()->editItem(row, 1);
    auto* line = qobject_cast<QLineEdit*>(grid->Tree()->indexWidget(grid->Tree()->currentIndex()));
    ASSERT_NE(line, nullptr);
    QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    line->selectAll();
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    const auto withoutLineEnds = [](QString t) { return t.remove('\r').remove('\n'); };
    ASSERT_EQ(withoutLineEnds(line->text()), withoutLineEnds(QString::fromUtf8(c.pasted)));
    QTest::keyClick(line, Qt::Key_Return);
    // The editor commits on the next turn of the loop, the edit reaches the core on the one after.
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    EXPECT_EQ(baud->GetValue(), c.shown);
    EXPECT_EQ(grid->RowOf(baud)->text(1).toStdString(), c.shown);
    EXPECT_EQ(bar->currentMessage().toStdString(), c.told);
  }
}

// A count item (a spin box) takes what is typed or pasted into its editor: a number above or
// below its range is set to the bound and the status bar tells it as it tells a number item's.
TEST(Road, ACountTypedIntoItsSpinBoxIsSetOrTold) {
  RoadFixture f;
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Kestan03", "Demo"); });
  ASSERT_TRUE(Shell::StartUp());
  f.Open();
  QStatusBar* bar = f.window->statusBar();
  PropertyGridView* grid = f.window->Grid();
  CGridProperty* bits = nullptr;
  std::function<void(CGridProperty*)> find = [&](CGridProperty* p) {
    if (!bits && p->GetName() == "Data bit count" && p->HasSpinControl()) bits = p;
    for (int i = 0; i < p->GetSubItemsCount(); ++i) find(p->GetSubItem(i));
  };
  for (int i = 0; i < f.window->GridModel()->GetPropertyCount(); ++i) find(f.window->GridModel()->GetProperty(i));
  ASSERT_NE(bits, nullptr);
  const std::string place = bits->GetParent()->GetName() + " Data bit count";
  const struct {
    const char* text;
    bool paste;
    const char* shown;
    std::string told;
  } cases[] = {
      {"12", false, "9", place + ": 12 is above 9; 9 was set."},
      {"3", false, "5", place + ": 3 is below 5; 5 was set."},
      {"7", false, "7", "Ready"},
      {"12", true, "9", place + ": 12 is above 9; 9 was set."},
      {"x", false, "9", place + ": \"x\" is not a number; the value 9 was kept."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QTreeWidgetItem* row = grid->RowOf(bits);
    ASSERT_NE(row, nullptr);
    grid->Tree()->scrollToItem(row);
    grid->Tree()->setCurrentItem(row, 1);
    grid->Tree()->editItem(row, 1);
    QWidget* editor = grid->Tree()->indexWidget(grid->Tree()->currentIndex());
    ASSERT_NE(editor, nullptr);
    QLineEdit* line = editor->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    TypeOrPasteOver(line, c.text, c.paste);
    QTest::keyClick(editor, Qt::Key_Return);
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    EXPECT_EQ(bits->GetValue(), c.shown);
    EXPECT_EQ(bar->currentMessage().toStdString(), c.told);
  }
}

// Text typed on a list row of a real part sets the option it names, or the status bar tells why
// it set none and the part keeps its choice: the list's own key search never picks another.
TEST(Road, TextTypedOnAListRowSetsTheOptionItNamesOrIsTold) {
  RoadFixture f;
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Tavel13", "Demo"); });
  ASSERT_TRUE(Shell::StartUp());
  f.Open();
  QStatusBar* bar = f.window->statusBar();
  QTreeWidget* tree = f.window->Grid()->Tree();
  CGridProperty* freq = f.window->GridModel()->FindPath({"System clock", "Int. Freq. (MHz)"});
  ASSERT_NE(freq, nullptr);
  ASSERT_EQ(freq->GetValue(), "1.0M");
  const struct {
    const char* typed;
    qsizetype pauseBefore;
    const char* shown;
    std::string told;
    const char* record;  // the clock's record in the saved working data
  } cases[] = {
      {"12.5", -1, "1.0M", "System clock Int. Freq. (MHz): 12.5 is not one of the choices; 1.0M was kept.", "CLK 0 1 "},
      {"12.5", 1, "1.0M", "System clock Int. Freq. (MHz): 12.5 is not one of the choices; 1.0M was kept.", "CLK 0 1 "},
      {"16", -1, "16.0M", "Ready", "CLK 0 5 "},
      {"2.0m", -1, "2.0M", "Ready", "CLK 0 2 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.pauseBefore >= 0 ? " with a pause" : ""));
    QTreeWidgetItem* row = f.window->Grid()->RowOf(freq);
    ASSERT_NE(row, nullptr);
    QWidget* editor = TypeOnGridRow(tree, row, c.typed, c.pauseBefore);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    freq = f.window->GridModel()->FindPath({"System clock", "Int. Freq. (MHz)"});
    ASSERT_NE(freq, nullptr);
    EXPECT_EQ(freq->GetValue(), c.shown);
    EXPECT_EQ(bar->currentMessage().toStdString(), c.told);
    ASSERT_TRUE(CurrentDevice()->SaveProject());
    EXPECT_NE(FileText(workDataFilePath).find(c.record), std::string::npos);
  }
}

// A pin's comment edited in the grid: the field takes no more than the pin keeps and the status
// bar says why a paste was not taken; pasted line breaks are blanks.
TEST(Road, APinCommentInTheGridTakesNoMoreThanThePinKeeps) {
  RoadFixture f;
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Kestan03", "Demo"); });
  ASSERT_TRUE(Shell::StartUp());
  f.Open();
  QStatusBar* bar = f.window->statusBar();
  PropertyGridView* grid = f.window->Grid();
  CGridProperty* comment = nullptr;
  std::function<void(CGridProperty*)> find = [&](CGridProperty* p) {
    if (!comment && p->GetName() == "Comment" && p->GetParent() && p->GetParent()->GetName().rfind("#5 ", 0) == 0)
      comment = p;
    for (int i = 0; i < p->GetSubItemsCount(); ++i) find(p->GetSubItem(i));
  };
  for (int i = 0; i < f.window->GridModel()->GetPropertyCount(); ++i) find(f.window->GridModel()->GetProperty(i));
  ASSERT_NE(comment, nullptr);
  const std::string place = comment->GetParent()->GetName() + " Comment";
  QString e90;
  for (int i = 0; i < 90; ++i) e90 += QChar(0xE9);
  const struct {
    QString pasted;
    std::string kept, told;
  } cases[] = {
      {"LED red\nP1", "LED red P1", "Ready"},
      {QString(330, 'x'), "LED red P1", TooLongTextMessage(place, 330, 127)},
      {e90, "LED red P1", TooLongTextMessage(place, 180, 127)},
      {QString(127, 'k'), std::string(127, 'k'), "Ready"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pasted.size());
    QTreeWidgetItem* row = grid->RowOf(comment);
    ASSERT_NE(row, nullptr);
    grid->Tree()->setCurrentItem(row, 1);
    grid->Tree()->editItem(row, 1);
    auto* line = qobject_cast<QLineEdit*>(grid->Tree()->indexWidget(grid->Tree()->currentIndex()));
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QApplication::clipboard()->setText(c.pasted);
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    const std::string toldAtOnce = bar->currentMessage().toStdString();
    QTest::keyClick(line, Qt::Key_Return);
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    EXPECT_EQ(comment->GetValue(), c.kept);
    EXPECT_EQ(std::string(CurrentDevice()->GetPin(5)->comment), c.kept);
    // A refused paste is told at once; the edit taken then clears the note.
    EXPECT_EQ(c.told == "Ready" ? bar->currentMessage().toStdString() : toldAtOnce, c.told);
  }
}

// Where the chip and its labels end on the right, and whether that lies inside the view's window.
bool DrawingFitsTheView(PackageView* v) {
  v->Render();  // brings the layout to the current device
  const PackageLayout& l = v->Layout();
  int right = l.ChipRect().right;
  for (int pin = 1; pin <= CurrentDevice()->pinCount; ++pin) right = std::max(right, l.PinTextRect(pin).right);
  return right <= v->viewport()->width() && v->horizontalScrollBar()->value() == 0;
}

// Morvel06's long pin names put its chip past the right edge of the package window at the
// default size. A new drawing is scaled to fit the window's width, follows the window's size
// until the engineer zooms, and every project switch fits the new drawing again.
TEST(Road, PackageDrawingFitsTheWindow) {
  RoadFixture f;
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Morvel06", "Chip"); });
  ASSERT_TRUE(Shell::StartUp());
  f.Open();
  // A desktop's window: the package window gets about 500 px of it beside the header.
  f.window->resize(1600, 900);
  auto view = [&] {
    PackageView* v = f.window->FindPackageView();
    f.window->Documents()->Activate(v);
    QApplication::processEvents();
    return v;
  };
  PackageView* v = view();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(DrawingFitsTheView(v)) << "view " << v->viewport()->width() << " px";
  const int fitted = v->Layout().rowHeight();
  EXPECT_LT(fitted, 18);  // the default zoom does not fit
  // Narrower and wider: it follows, up to the default size.
  f.window->resize(1400, 900);
  QApplication::processEvents();
  EXPECT_TRUE(DrawingFitsTheView(v)) << "view " << v->viewport()->width() << " px";
  EXPECT_LT(v->Layout().rowHeight(), fitted);
  f.window->resize(2400, 900);
  QApplication::processEvents();
  EXPECT_TRUE(DrawingFitsTheView(v)) << "view " << v->viewport()->width() << " px";
  EXPECT_EQ(v->Layout().rowHeight(), 18);
  f.window->resize(1600, 900);
  QApplication::processEvents();
  EXPECT_EQ(v->Layout().rowHeight(), fitted);
  // Another project and back: each new drawing fits.
  f.lib.host().noAnswerDefault = true;
  for (const char* device : {"Tavel01", "Morvel06"}) {
    SCOPED_TRACE(device);
    SetStartDialogRunner([device](StartDialogModel& m) { NewProject(m, device, std::string(device) + "Switch"); });
    f.window->OnNewOrLoadProject();
    v = view();
    ASSERT_EQ(CurrentDevice()->deviceName, device);
    EXPECT_TRUE(DrawingFitsTheView(v)) << "view " << v->viewport()->width() << " px";
  }
  EXPECT_EQ(v->Layout().rowHeight(), fitted);
  // The engineer's zoom stays, whatever the window's size.
  ASSERT_TRUE(v->Wheel(Qt::ControlModifier, 120));
  const int zoomed = v->Layout().rowHeight();
  EXPECT_GT(zoomed, fitted);
  f.window->resize(1000, 900);
  QApplication::processEvents();
  EXPECT_EQ(v->Layout().rowHeight(), zoomed);
}

TEST(Road, CancelledStartEndsWithoutFiles) {
  RoadFixture f;
  SetStartDialogRunner([](StartDialogModel& m) { m.Cancel(); });
  EXPECT_FALSE(Shell::StartUp());
  EXPECT_FALSE(std::filesystem::exists(f.lib.Path("docs/Yvor/Pralune/Project/Demo.QGX")));
}

}  // namespace
