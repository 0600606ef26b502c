#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/Project.h"
#include "app/StartDialog.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/Look.h"
#include "app/ui/PinDialog.h"
#include "app/ui/QtHost.h"
#include "app/ui/StartDialog.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "tests/support/LibraryFixture.h"
#include "tests/ui/UiFixture.h"

namespace fs = std::filesystem;

namespace {

QStringList Entries(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

// The dialog lies inside its screen's available area, frame and all, and every button it shows
// lies inside it and inside the dialog: in reach, not cut off by a panel or the screen's edge.
void ExpectInsideTheAvailableArea(QWidget& dialog) {
  const QRect avail = dialog.screen()->availableGeometry(), at = dialog.frameGeometry();
  EXPECT_TRUE(avail.contains(at)) << dialog.windowTitle().toStdString() << " at " << at.x() << "," << at.y() << " "
                                  << at.width() << "x" << at.height() << " in " << avail.x() << "," << avail.y() << " "
                                  << avail.width() << "x" << avail.height();
  const QRect inside(dialog.mapToGlobal(QPoint(0, 0)), dialog.size());
  int shown = 0;
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
    if (!b->isVisibleTo(&dialog)) continue;
    ++shown;
    const QRect button(b->mapToGlobal(QPoint(0, 0)), b->size());
    EXPECT_TRUE(avail.contains(button) && inside.contains(button)) << b->text().toStdString();
  }
  if (dialog.findChild<QDialogButtonBox*>()) {
    EXPECT_GT(shown, 0);
  }
}

QPushButton* ButtonNamed(QWidget& dialog, const QString& text) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
    if (b->text().remove('&').startsWith(text)) return b;
  }
  return nullptr;
}

// Qt's page setup at scale 1.5 is taller than a 1,366 x 768 laptop's screen leaves beside a panel,
// and its print dialog grows taller than a 1,024 x 768 screen leaves when "Options >>" opens its
// lower half; its "Properties" dialog is taller still. Each lies inside the available area, its
// buttons in reach, as it shows and as it grows, as does the print preview. Runs on small and
// scaled screens, and under a window manager with a panel (tests/ui/CMakeLists.txt), whose frames
// take room.
TEST(Dialogs, PrintDialogsFitTheAvailableArea) {
  // A framed window for the dialog's parent, as large as the main window is on a small screen:
  // the dialog opens over its middle, and its growing reaches down from there.
  QWidget main;
  const QRect screen = main.screen()->availableGeometry();
  main.setGeometry(QRect(screen.topLeft(), screen.size() * 9 / 10));
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  WaitForTheWindowManager(main);
  QPrinter printer(QPrinter::HighResolution);
  const struct {
    const char* kind;
    std::function<std::unique_ptr<QDialog>()> make;
  } kinds[] = {
      {"page setup", [&] { return std::make_unique<QPageSetupDialog>(&printer, &main); }},
      {"print", [&] { return std::make_unique<QPrintDialog>(&printer, &main); }},
      {"print preview", [&] { return std::make_unique<QPrintPreviewDialog>(&printer, &main); }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    std::unique_ptr<QDialog> dialog = k.make();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    WaitForTheWindowManager(*dialog);
    ExpectInsideTheAvailableArea(*dialog);
    if (QPushButton* options = ButtonNamed(*dialog, "Options >>")) {
      SCOPED_TRACE("with its options");
      // Low on the screen, where a window manager may open it or the engineer move it.
      dialog->move(dialog->x(), screen.bottom() - dialog->frameGeometry().height());
      QTest::qWait(40);
      const int before = dialog->height();
      options->click();
      for (int i = 0; i < 10; ++i) QTest::qWait(20);
      WaitForTheWindowManager(*dialog);
      ASSERT_TRUE(ButtonNamed(*dialog, "Options <<"));
      EXPECT_GE(dialog->height(), before);
      ExpectInsideTheAvailableArea(*dialog);
    }
    // The printer's properties, a dialog of its own over the print dialog.
    if (QPushButton* properties = ButtonNamed(*dialog, "Properties"); properties && properties->isEnabled()) {
      SCOPED_TRACE("its printer's properties");
      bool seen = false;
      QTimer::singleShot(0, qApp, [&] {
        auto* over = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!over || over == dialog.get()) return;
        seen = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(over));
        WaitForTheWindowManager(*over);
        ExpectInsideTheAvailableArea(*over);
        over->reject();
      });
      properties->click();
      EXPECT_TRUE(seen);
    }
    dialog->close();
  }
}

// A dialog of the program's own that grows past the screen as it is used (a note, a longer
// list), opened near the screen's bottom edge: moved and shrunk inside the available area, its
// content scrolled where it can't shrink further, its buttons below in reach; so is a dialog it
// opens, taller than the screen from the start, and one without buttons at all.
TEST(Dialogs, DialogsThatGrowStayInsideTheAvailableArea) {
  QWidget main;
  main.resize(400, 300);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  WaitForTheWindowManager(main);
  const QRect avail = main.screen()->availableGeometry();
  struct Grown {
    QDialog dialog;
    QWidget* content;
    QDialogButtonBox* buttons;
    explicit Grown(QWidget* parent, bool withButtons) : dialog(parent) {
      auto* layout = new QVBoxLayout(&dialog);
      content = new QLabel("content", &dialog);
      layout->addWidget(content);
      buttons = withButtons ? new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog) : nullptr;
      if (buttons) {
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
      }
    }
  };
  for (bool withButtons : {true, false}) {
    SCOPED_TRACE(withButtons ? "with buttons" : "without buttons");
    Grown grown(&main, withButtons);
    grown.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grown.dialog));
    WaitForTheWindowManager(grown.dialog);
    grown.dialog.move(avail.left() + 20, avail.bottom() - grown.dialog.frameGeometry().height());
    QTest::qWait(40);
    // Its content grows to more than the screen holds, both ways.
    grown.content->setMinimumSize(avail.width() + 100, avail.height() + 100);
    for (int i = 0; i < 10; ++i) QTest::qWait(20);
    WaitForTheWindowManager(grown.dialog);
    ExpectInsideTheAvailableArea(grown.dialog);
    if (grown.buttons) {
      EXPECT_TRUE(grown.buttons->isVisible());
      // The content is there to scroll to.
      auto* area = grown.dialog.findChild<QScrollArea*>();
      ASSERT_TRUE(area);
      EXPECT_TRUE(area->isAncestorOf(grown.content));
      EXPECT_FALSE(area->isAncestorOf(grown.buttons));
      EXPECT_TRUE(area->verticalScrollBar()->isVisible());
      EXPECT_TRUE(grown.content->isVisible());
      // A dialog it opens, taller than the screen as it comes.
      bool seen = false;
      QTimer::singleShot(0, qApp, [&] {
        auto* over = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!over || over == &grown.dialog) return;
        seen = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(over));
        WaitForTheWindowManager(*over);
        ExpectInsideTheAvailableArea(*over);
        over->reject();
      });
      Grown child(&grown.dialog, true);
      child.content->setMinimumHeight(avail.height() * 3 / 2);
      child.dialog.exec();
      EXPECT_TRUE(seen);
    }
  }
}

// A message taller than the screen (a damage report naming many records, at a larger font) keeps
// its buttons in reach below its text, and shows as much of the text as the screen holds, the
// rest a scroll away: a message box sizes itself by its least size, which the scrolling must not
// shrink to a few lines.
TEST(Dialogs, AMessageTallerThanTheScreenScrollsAboveItsButtons) {
  QStringList lines;
  for (int i = 0; i < 80; ++i) lines << QString("PORT%1 1.5.5 1 0 0 0 could not be read").arg(i, 3, 10, QChar('0'));
  QMessageBox box(QMessageBox::Warning, "Brenlo", lines.join('\n'), QMessageBox::Yes | QMessageBox::No);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  WaitForTheWindowManager(box);
  for (int i = 0; i < 5; ++i) QTest::qWait(20);
  ExpectInsideTheAvailableArea(box);
  auto* text = box.findChild<QLabel*>("qt_msgbox_label");
  ASSERT_TRUE(text);
  auto* area = box.findChild<QScrollArea*>();
  ASSERT_TRUE(area);
  EXPECT_TRUE(area->isAncestorOf(text));
  EXPECT_TRUE(area->verticalScrollBar()->isVisible());
  EXPECT_GE(area->viewport()->height(), box.screen()->availableGeometry().height() / 2);
  EXPECT_GE(area->viewport()->width(), text->sizeHint().width()) << "the lines cut at their ends";
}

TEST(PinDialog, PortPinShowsDirectionAndFeaturesAndOkWrites) {
  UiFixture f(false);
  PinDialog dlg(f.dev(), 2);
  EXPECT_EQ(dlg.windowTitle(), "Pin2 : P00/T0");
  EXPECT_EQ(Entries(dlg.Functions()), QStringList({"Undefined", "P00", "T0"}));
  EXPECT_FALSE(dlg.Directions()->isHidden());
  dlg.Functions()->setCurrentIndex(2);
  dlg.Directions()->setCurrentIndex(1);
  dlg.Check(0)->setChecked(true);
  dlg.Comment()->setText("  LED ");
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  const pinStruct* p = f.dev().GetPin(2);
  EXPECT_EQ(p->selectedFunction, 1);
  EXPECT_EQ(p->direction, 1);
  EXPECT_EQ(p->pullUp, 1);
  EXPECT_STREQ(p->comment, "LED ");
}

// The title lists every name of the pin. It shows whole in the title bar, or, where it is
// wider than a dialog should be, keeps both ends and shows whole as the tool tip.
TEST(PinDialog, TitleFitsTheTitleBarOrIsElidedInTheMiddle) {
  struct Case {
    std::string names;
    bool elided;  // on a screen up to 800 px wide, as the tests' offscreen screen is
  } cases[] = {{"P04/RxD0/TxD0/AN4/EINT4/SEG4/T2O/PWM1", false},
               {"P04/RXD0/TXD0/AN4/EINT4/SEG4/T2O/PWM1A/PWM1B/SCK1/MISO1/MOSI1/SS1/CMP0/OPA0/LST", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    DeviceFixture device(std::make_unique<CDev_Parent>(), "Tavel01", "SOP", {c.names, "VDD", "VSS", "P01"});
    PinDialog dlg(device.dev(), 1);
    dlg.show();
    QApplication::processEvents();
    const QString title = QString::fromStdString("Pin1 : " + c.names);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int screenWidth = dlg.screen()->availableGeometry().width();
    const bool elided = dlg.windowTitle() != title;
    if (screenWidth <= 800) {
      EXPECT_EQ(elided, c.elided);
    }
    if (!elided) {
      EXPECT_GE(dlg.width(), metrics.horizontalAdvance(title) + PinDialog::kTitleBarButtons);
    } else {
      EXPECT_EQ(dlg.toolTip(), title);
      EXPECT_TRUE(dlg.windowTitle().contains(QChar(0x2026)));
      EXPECT_TRUE(dlg.windowTitle().startsWith("Pin1 : P04/"));
      EXPECT_TRUE(dlg.windowTitle().endsWith("/LST"));
      EXPECT_LE(metrics.horizontalAdvance(dlg.windowTitle()) + PinDialog::kTitleBarButtons, dlg.width());
    }
    EXPECT_LE(dlg.width(), screenWidth);
  }
}

TEST(PinDialog, NonPortPinHidesDirectionAndChecks) {
  UiFixture f(false);
  PinDialog dlg(f.dev(), 1);  // "VDD"
  EXPECT_TRUE(dlg.Directions()->isHidden());
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(dlg.Check(k)->isHidden());
  EXPECT_EQ(dlg.Functions()->currentIndex(), 1);  // a single name is always selected
}

TEST(StartDialog, ShowsTheModelAndForwardsClicks) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  StartDialogModel model;
  model.Init();
  StartDialog dlg(model);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "Yvor basic C source generator : Project selection Dialog");
  EXPECT_EQ(dlg.series->count(), static_cast<int>(model.series.size()));
  EXPECT_EQ(dlg.lastName->text(), "No project file found");
  EXPECT_FALSE(dlg.lastButton->isEnabled());
  EXPECT_FALSE(dlg.loadButton->isEnabled());
  EXPECT_FALSE(dlg.newButton->isEnabled());
  QTest::keyClicks(dlg.projectName, "Bench");
  EXPECT_TRUE(dlg.newButton->isEnabled());
  dlg.projectName->selectAll();
  QTest::keyClick(dlg.projectName, Qt::Key_Backspace);
  EXPECT_FALSE(dlg.newButton->isEnabled());
  // Choosing another device refills the packages through the model.
  int other = dlg.devices->count() > 1 ? 1 : 0;
  dlg.devices->setCurrentIndex(other);
  EXPECT_EQ(model.deviceIndex, other);
  EXPECT_EQ(dlg.packages->count(), static_cast<int>(model.packages.size()));
  QTest::keyClicks(dlg.projectName, "Bench");
  dlg.newButton->click();
  EXPECT_TRUE(model.done);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_GE(currentDevice, 0);
}

// The three ways into a project stand as one column of equal buttons, whatever the texts beside
// them, with or without projects.
TEST(StartDialog, TheThreeProjectButtonsAreEquallyWide) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  for (bool projects : {false, true}) {
    fs::remove_all(GetProjectFolder());
    if (projects) {
      fs::create_directories(GetProjectFolder());
      std::ofstream(ProjectPath("A project with a rather long name indeed", ".QGX")) << ProjectFileText({"Tavel01", "SOP", 28});
    }
    StartDialogModel model;
    model.Init();
    StartDialog dlg(model);
    dlg.show();
    QApplication::processEvents();
    for (int width : {0, 900}) {
      if (width) dlg.resize(width, dlg.height());
      QApplication::processEvents();
      SCOPED_TRACE(width);
      EXPECT_EQ(dlg.newButton->mapTo(&dlg, QPoint(0, 0)).x(), dlg.lastButton->mapTo(&dlg, QPoint(0, 0)).x());
      EXPECT_EQ(dlg.newButton->width(), dlg.lastButton->width());
      EXPECT_EQ(dlg.newButton->width(), dlg.loadButton->width());
    }
  }
  fs::remove_all(GetProjectFolder());
}

TEST(StartDialog, CancelAndEscapeEndWithoutADevice) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  for (int key : {0, 1}) {
    currentDevice = 0;
    StartDialogModel model;
    model.Init();
    StartDialog dlg(model);
    dlg.show();
    if (key == 0) dlg.cancelButton->click();
    else QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(model.done);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(currentDevice, -1);
  }
}

// Project files in the project folder, the first name the newest.
void WriteProjects(const std::vector<std::string>& names) {
  fs::create_directories(GetProjectFolder());
  int age = 0;
  for (const std::string& name : names) {
    std::string path = ProjectPath(name, ".QGX");
    std::ofstream(path) << ProjectFileText({"Tavel01", "SOP", 28});
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(++age));
  }
}

std::string OpenProjectName() { return fs::path(projectFilePath).filename().string(); }

// Picks a device through the dialog's own lists, as the engineer does with the mouse.
void ChooseDevice(StartDialog& dlg, const QString& device) {
  for (int i = 0; i < dlg.series->count(); ++i)
    if (dlg.series->itemText(i).startsWith(device.left(6))) dlg.series->setCurrentIndex(i);
  dlg.devices->setCurrentIndex(dlg.devices->findText(device));
  ASSERT_EQ(dlg.devices->currentText(), device);
}

// Enter does what the engineer was doing: in the new-project row (the name, or a list of it just
// chosen) it is "NEW project", in the project list "Load project", on a button that button. Where
// neither can be done it does nothing, so at start-up it never ends the program without a word.
TEST(StartDialog, EnterDoesWhatTheFocusedPartOfTheDialogOffers) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  enum Focus { kList, kName, kDevice, kPackage, kLoadButton };
  struct Case {
    const char* what;
    Focus focus;
    const char* name;    // typed into "project name"
    bool withProjects;   // projects in the project folder
    const char* opened;  // the project file opened, nullptr: the dialog stays open
  } cases[] = {
      {"list: loads the selected project", kList, "", true, "Older.QGX"},
      {"list with a name typed: still loads", kList, "newtav", true, "Older.QGX"},
      {"name field: new project, not the selected one", kName, "newtav", true, "newtav.QGX"},
      {"device just chosen: new project", kDevice, "newtav", true, "newtav.QGX"},
      {"package just chosen: new project", kPackage, "newtav", false, "newtav.QGX"},
      {"load button: loads", kLoadButton, "newtav", true, "Older.QGX"},
      {"name field, no name: nothing", kName, "", true, nullptr},
      {"device chosen, no name: nothing", kDevice, "", false, nullptr},
      {"list without projects: nothing", kList, "newtav", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(GetProjectFolder());
    if (c.withProjects) WriteProjects({"Newer", "Older"});
    projectFilePath.clear();
    currentDevice = -1;
    lib.host().messages.clear();
    StartDialogModel model;
    model.Init();
    StartDialog dlg(model);
    dlg.show();
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
    ChooseDevice(dlg, "Tavel10");
    if (*c.name) QTest::keyClicks(dlg.projectName, c.name);
    // The second row, as a click in the list leaves it.
    if (c.withProjects) dlg.projects->setCurrentRow(1);
    QWidget* at = c.focus == kList      ? static_cast<QWidget*>(dlg.projects)
                  : c.focus == kName    ? static_cast<QWidget*>(dlg.projectName)
                  : c.focus == kDevice  ? static_cast<QWidget*>(dlg.devices)
                  : c.focus == kPackage ? static_cast<QWidget*>(dlg.packages)
                                        : static_cast<QWidget*>(dlg.loadButton);
    at->setFocus();
    QTest::keyClick(at, Qt::Key_Return);
    EXPECT_TRUE(lib.host().messages.empty()) << lib.host().messages.front().text;
    if (!c.opened) {
      EXPECT_FALSE(model.done);
      EXPECT_TRUE(dlg.isVisible());
      EXPECT_EQ(currentDevice, -1);
      continue;
    }
    EXPECT_TRUE(model.done);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(OpenProjectName(), c.opened);
    ASSERT_GE(currentDevice, 0);
    if (std::string(c.opened) == "newtav.QGX") {
      EXPECT_EQ(CurrentDevice()->deviceName, "Tavel10");
    }
  }
  fs::remove_all(GetProjectFolder());
}

// A project of a long name fits the dialog into the screen: the name is shortened where it is
// shown on one line, and whole in the tool tips.
TEST(StartDialog, LongProjectNamesFitTheScreen) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  std::string name(200, 'n');
  for (size_t i = 0; i < name.size(); i += 10) name[i] = static_cast<char>('a' + i / 10);
  WriteProjects({name});
  StartDialogModel model;
  model.Init();
  StartDialog dlg(model);
  dlg.show();
  QApplication::processEvents();
  const QString file = QString::fromStdString(name + ".QGX");
  EXPECT_LE(dlg.frameGeometry().width(), dlg.screen()->availableGeometry().width());
  ASSERT_EQ(model.lastName, name + ".QGX");
  EXPECT_NE(dlg.lastName->text().toStdString(), file.toStdString());
  EXPECT_TRUE(dlg.lastName->text().contains(QChar(0x2026)));
  EXPECT_EQ(dlg.lastName->toolTip().toStdString(), file.toStdString());
  EXPECT_LE(dlg.lastName->fontMetrics().horizontalAdvance(dlg.lastName->text()), dlg.lastName->contentsRect().width());
  ASSERT_EQ(dlg.projects->count(), 1);
  EXPECT_EQ(dlg.projects->item(0)->toolTip().toStdString(), file.toStdString());
  fs::remove_all(GetProjectFolder());
}

// A selection must not rebuild the list under the mouse: the double click that follows the
// selecting click loads that project.
TEST(StartDialog, DoubleClickLoadsTheProjectUnderTheMouse) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  WriteProjects({"First", "Second", "Third"});
  projectFilePath.clear();
  StartDialogModel model;
  model.Init();
  StartDialog dlg(model);
  dlg.show();
  ASSERT_EQ(dlg.projects->currentRow(), 0);
  QWidget* viewport = dlg.projects->viewport();
  const QPoint at = dlg.projects->visualItemRect(dlg.projects->item(2)).center();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
  EXPECT_EQ(model.projectIndex, 2);
  EXPECT_EQ(dlg.infoLine->text(), "Tavel01   - 28 SOP");
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
  EXPECT_TRUE(model.done);
  EXPECT_EQ(OpenProjectName(), "Third.QGX");
}

// "Delete project" sits under "Load project" and takes the working data along: it asks first,
// and Enter answers No. The open project is refused without a question.
TEST(StartDialog, DeleteAsksFirstWithNoAsTheDefault) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  WriteProjects({"Keep", "Gone"});
  std::ofstream(ProjectPath("Gone", ".QGW")) << "working data\n";
  projectFilePath = ProjectPath("Keep", ".QGX");
  StartDialogModel model;
  model.Init();
  StartDialog dlg(model);
  dlg.show();
  ScriptedHost& host = lib.host();
  dlg.projects->setCurrentRow(1);
  host.yesNoAnswers = {false};
  dlg.deleteButton->click();
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0].text, "Delete the project \"Gone.QGX\" and its working data ?");
  EXPECT_EQ(host.questions[0].preset, YesNoDefault::No);
  EXPECT_TRUE(fs::exists(ProjectPath("Gone", ".QGX")));
  EXPECT_EQ(dlg.projects->count(), 2);
  host.yesNoAnswers = {true};
  dlg.deleteButton->click();
  EXPECT_FALSE(fs::exists(ProjectPath("Gone", ".QGX")));
  EXPECT_FALSE(fs::exists(ProjectPath("Gone", ".QGW")));
  ASSERT_EQ(dlg.projects->count(), 1);
  dlg.projects->setCurrentRow(0);  // "Keep.QGX", the open project
  dlg.deleteButton->click();
  EXPECT_EQ(host.questions.size(), 2u);
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back().text, "Could not delete current working project !");
  EXPECT_TRUE(fs::exists(ProjectPath("Keep", ".QGX")));
  EXPECT_FALSE(model.done);
}

// Types `text` into `w` character by character, as a keyboard of any language does: key events
// that carry the text (QTest's typing knows only the letters of an ASCII keyboard).
void TypeText(QWidget* w, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString ch = text.mid(i, n);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
    QApplication::sendEvent(w, &release);
    i += n - 1;
  }
}

// The widgets Tab visits from `first` on, until the chain comes back to it.
std::vector<QWidget*> TabWalk(QDialog& dlg, QWidget* first) {
  std::vector<QWidget*> seen;
  first->setFocus(Qt::OtherFocusReason);
  for (int i = 0; i < 30; ++i) {
    QWidget* at = dlg.focusWidget();
    if (!seen.empty() && at == seen.front()) break;
    seen.push_back(at);
    QTest::keyClick(at, Qt::Key_Tab);
  }
  return seen;
}

// Shown active, as the engineer meets it: the focus and its frame are those of an active window.
void ShowActive(QDialog& dlg) {
  dlg.show();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
}

// Whether `w` looks different with the focus than without: its focus frame shows.
bool ShowsFocusFrame(QWidget* w) {
  w->setFocus(Qt::OtherFocusReason);
  const QImage focused = w->grab().toImage();
  w->clearFocus();
  const QImage plain = w->grab().toImage();
  w->setFocus(Qt::OtherFocusReason);
  return focused != plain;
}

// A new user starts where a first project is made: at its name with no project yet, at the
// project list when there are projects. Whatever has the focus shows its frame from the start.
TEST(StartDialog, FirstFocusIsWhereANewUserStartsAndShowsItsFrame) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  for (bool withProjects : {false, true}) {
    SCOPED_TRACE(withProjects ? "with projects" : "first start");
    fs::remove_all(GetProjectFolder());
    if (withProjects) WriteProjects({"Newer", "Older"});
    StartDialogModel model;
    model.Init();
    StartDialog dlg(model);
    ShowActive(dlg);
    QWidget* first = withProjects ? static_cast<QWidget*>(dlg.projects) : dlg.projectName;
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_TRUE(ShowsFocusFrame(first));
    EXPECT_TRUE(ShowsFocusFrame(dlg.cancelButton));
  }
  fs::remove_all(GetProjectFolder());
}

// Where the dialog is larger than the screen's room and scrolls its content (a desktop's
// 1,024 x 768 screen at scale 2 with a 120 dpi font, tests/ui/CMakeLists.txt), the field a new user
// starts at shows whole as the dialog opens, as Tab would show it, and the list with projects shows
// its first rows.
TEST(StartDialog, TheFirstFocusShowsWholeWhereTheDialogScrolls) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  for (bool withProjects : {false, true}) {
    SCOPED_TRACE(withProjects ? "with projects" : "first start");
    fs::remove_all(GetProjectFolder());
    if (withProjects) WriteProjects({"Newer", "Older"});
    StartDialogModel model;
    model.Init();
    StartDialog dlg(model);
    ShowActive(dlg);
    WaitForTheWindowManager(dlg);
    QWidget* first = withProjects ? static_cast<QWidget*>(dlg.projects) : dlg.projectName;
    ASSERT_EQ(QApplication::focusWidget(), first);
    auto* area = dlg.findChild<QScrollArea*>();
    if (!area) continue;  // the dialog fits the screen: nothing scrolls
    const QRect shown = area->viewport()->rect();
    const QRect at(first->mapTo(area->viewport(), QPoint(0, 0)), first->size());
    const QRect wanted = withProjects ? QRect(at.topLeft(), at.size().boundedTo(shown.size())) : at;
    EXPECT_TRUE(shown.contains(wanted)) << Fmt("at %d,%d %dx%d in %dx%d", at.x(), at.y(), at.width(), at.height(),
                                               shown.width(), shown.height());
  }
  fs::remove_all(GetProjectFolder());
}

// At a first start "Cancel" ends the program: Enter on it never does, whatever was typed.
// Space and a click still cancel, and Escape anywhere.
TEST(StartDialog, EnterOnCancelDoesNotEndTheDialog) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  fs::remove_all(GetProjectFolder());
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    SCOPED_TRACE(key);
    currentDevice = -1;
    StartDialogModel model;
    model.Init();
    StartDialog dlg(model);
    ShowActive(dlg);
    dlg.cancelButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dlg.cancelButton, key);
    const bool space = key == Qt::Key_Space;
    EXPECT_EQ(model.done, space);
    EXPECT_EQ(dlg.isVisible(), !space);
    if (space) {
      EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_TRUE(lib.host().messages.empty());
  }
}

// Tab goes the way the dialog reads: the frames from the top, in each the left column from its
// top, then the right one.
TEST(StartDialog, TabFollowsTheLayout) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  WriteProjects({"Newer", "Older"});
  StartDialogModel model;
  model.Init();
  StartDialog dlg(model);
  ShowActive(dlg);
  QTest::keyClicks(dlg.projectName, "tab");  // "NEW project" takes the focus once enabled
  const std::vector<QWidget*> expected{dlg.lastButton, dlg.newButton,    dlg.series,       dlg.devices, dlg.packages,
                                       dlg.projectName, dlg.loadButton, dlg.deleteButton, dlg.projects, dlg.cancelButton};
  EXPECT_EQ(TabWalk(dlg, dlg.lastButton), expected);
  fs::remove_all(GetProjectFolder());
}

TEST(PinDialog, TabFollowsTheLayout) {
  UiFixture f(false);
  PinDialog dlg(f.dev(), 2);  // "P00/T0": a port pin
  ShowActive(dlg);
  auto* box = dlg.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  std::vector<QWidget*> expected{dlg.Functions(), dlg.Directions()};
  for (int k = 0; k < 3; ++k)
    if (!dlg.Check(k)->isHidden()) expected.push_back(dlg.Check(k));
  ASSERT_GE(expected.size(), 3u) << "a check box beside the lists";
  expected.push_back(dlg.Comment());
  // The buttons as the style lays them out, left to right.
  QList<QAbstractButton*> row = box->buttons();
  ASSERT_EQ(row.size(), 2);
  std::sort(row.begin(), row.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
  expected.insert(expected.end(), row.begin(), row.end());
  EXPECT_EQ(TabWalk(dlg, dlg.Functions()), expected);
}

// The pin dialog opens at Function with its focus frame shown, before any Tab, as the project
// selection dialog does: the engineer sees where the keys go.
TEST(PinDialog, OpensAtFunctionWithItsFocusFrame) {
  UiFixture f(false);
  PinDialog dlg(f.dev(), 2);
  ShowActive(dlg);
  EXPECT_EQ(QApplication::focusWidget(), dlg.Functions());
  EXPECT_TRUE(dlg.testAttribute(Qt::WA_KeyboardFocusChange));
  QStyleOptionComboBox option;
  option.initFrom(dlg.Functions());
  EXPECT_TRUE(option.state & QStyle::State_HasFocus);
  EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange);
  EXPECT_TRUE(ShowsFocusFrame(dlg.Functions()));
}

// Tab onto the project list at a first start, when it is empty, shows where the focus went.
TEST(StartDialog, TabOntoTheEmptyProjectListShowsItsFrame) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  ApplySavedApplicationLook();  // as the program does before its first window
  fs::remove_all(GetProjectFolder());
  StartDialogModel model;
  model.Init();
  StartDialog dlg(model);
  ShowActive(dlg);
  ASSERT_EQ(dlg.projects->count(), 0);
  // From the name, past the buttons the empty list disables.
  dlg.projectName->setFocus(Qt::TabFocusReason);
  QTest::keyClick(dlg.projectName, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), dlg.projects);
  EXPECT_TRUE(ShowsFocusFrame(dlg.projects));
}

// Names and comments are UTF-8 end to end: what is typed reaches the model as its UTF-8 bytes,
// and the dialog shows the model's text as typed.
TEST(StartDialog, ProjectNamesAreUtf8) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  for (const char* name : {"Pr\xC3\xBC" "fung", "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82\xE2\x82\xAC" "1"}) {
    SCOPED_TRACE(name);
    fs::remove_all(GetProjectFolder());
    StartDialogModel model;
    model.Init();
    StartDialog dlg(model);
    dlg.show();
    TypeText(dlg.projectName, QString::fromUtf8(name));
    EXPECT_EQ(model.projectName, name);
    EXPECT_EQ(dlg.projectName->text(), QString::fromUtf8(name));
    dlg.newButton->click();
    ASSERT_TRUE(model.done);
    EXPECT_EQ(OpenProjectName(), std::string(name) + ".QGX");
    // Listed again under the same name.
    StartDialogModel again;
    again.Init();
    StartDialog listed(again);
    ASSERT_EQ(listed.projects->count(), 1);
    EXPECT_EQ(listed.projects->item(0)->text(), QString::fromUtf8(name) + ".QGX");
    EXPECT_EQ(listed.lastName->text(), QString::fromUtf8(name) + ".QGX");
  }
  fs::remove_all(GetProjectFolder());
}

TEST(PinDialog, CommentsAreUtf8) {
  UiFixture f(false);
  const std::string comment = "Z\xC3\xBCndung \xE2\x86\x92 LED \xD0\x9F\xD0\xB8\xD0\xBD";  // "Zündung → LED Пин"
  {
    PinDialog dlg(f.dev(), 2);
    dlg.Comment()->clear();
    TypeText(dlg.Comment(), QString::fromUtf8(comment));
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(std::string(f.dev().GetPin(2)->comment), comment);
  }
  // Opened again, it shows the same text, and OK keeps the same bytes.
  PinDialog dlg(f.dev(), 2);
  EXPECT_EQ(dlg.Comment()->text(), QString::fromUtf8(comment));
  dlg.accept();
  EXPECT_EQ(std::string(f.dev().GetPin(2)->comment), comment);
}

// The pin record keeps 127 bytes of a comment: a long comment of two-byte letters is cut where a
// letter ends, and no more bytes can be typed than the dialog takes.
TEST(PinDialog, LongUtf8CommentIsCutBetweenLetters) {
  UiFixture f(false);
  PinDialog dlg(f.dev(), 2);
  QString letters;
  for (int i = 0; i < 200; ++i) letters += QChar(0x0416);  // two bytes each
  dlg.Comment()->clear();
  TypeText(dlg.Comment(), letters);
  EXPECT_EQ(dlg.Comment()->text(), letters.left(static_cast<int>(PinDialogModel::kCommentMax) / 2));
  dlg.accept();
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  const std::string stored = f.dev().GetPin(2)->comment;
  EXPECT_EQ(stored.size(), 126u);
  EXPECT_EQ(QString::fromUtf8(stored), letters.left(63));
}

// A comment pasted into the dialog and then OK, on every part's pin 1 and on Kestan03's pin 5:
// whatever the pin cannot keep whole (counted in its bytes of UTF-8) is refused and told beside
// the field, and the comment the pin had stays; what it can keep is kept whole.
TEST(PinDialog, ACommentIsKeptWholeOrRefusedAndTold) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  ASSERT_TRUE(lib.Scan().empty());
  QString e90, e63;
  for (int i = 0; i < 90; ++i) e90 += QChar(0xE9);  // "é", two bytes each
  for (int i = 0; i < 63; ++i) e63 += QChar(0xE9);
  const QString ascii330(330, 'c'), ascii128(128, 'b'), ascii200(200, 'd'), ascii127(127, 'a');
  const struct {
    QString comment;
    bool kept;
    size_t bytes;
  } cases[] = {{ascii330, false, 330}, {ascii128, false, 128}, {ascii200, false, 200}, {e90, false, 180},
               {ascii127, true, 127},  {e63 + "x", true, 127}, {"  " + e63 + "x", true, 127}};
  int parts = 0;
  for (int i = 0; i < DeviceCount(); ++i) {
    CDev_Parent& d = *deviceTable[static_cast<size_t>(i)];
    std::vector<int> pins{1};
    if (EqualsNoCase(d.headerName, "Kestan03.h")) pins.push_back(5);
    ++parts;
    for (int pin : pins) {
      SCOPED_TRACE(d.headerName + " pin " + std::to_string(pin));
      ASSERT_TRUE(d.SetPinComment(pin, "old"));
      for (const auto& c : cases) {
        SCOPED_TRACE(c.comment.size());
        for (bool paste : {true, false}) {
          PinDialog dlg(d, pin);
          dlg.Comment()->selectAll();
          if (paste) {
            QApplication::clipboard()->setText(c.comment);
            QTest::keyClick(dlg.Comment(), Qt::Key_V, Qt::ControlModifier);
          } else {
            dlg.Comment()->setText(c.comment);  // as a program (or an input method) sets it
          }
          const std::string told = PinDialogModel::TooLongMessage(c.bytes);
          if (!c.kept && paste) {
            // A refused paste leaves the field as it was, and says why.
            EXPECT_EQ(dlg.Comment()->text(), "old");
            EXPECT_FALSE(dlg.Note()->isHidden());
            EXPECT_EQ(dlg.Note()->text().toStdString(), told);
          }
          dlg.accept();
          if (c.kept) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(QString::fromUtf8(d.GetPin(pin)->comment), c.comment.trimmed());
            EXPECT_TRUE(dlg.Note()->isHidden());
            // Opened again, the whole comment shows.
            PinDialog again(d, pin);
            EXPECT_EQ(again.Comment()->text(), c.comment.trimmed());
            d.SetPinComment(pin, "old");
          } else if (!paste) {
            // A text set otherwise is refused on OK, and the dialog stays open saying why.
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            EXPECT_FALSE(dlg.Note()->isHidden());
            EXPECT_EQ(dlg.Note()->text().toStdString(), told);
          }
          EXPECT_STREQ(d.GetPin(pin)->comment, "old");
        }
      }
      d.SetPinComment(pin, "");
    }
  }
  EXPECT_GT(parts, 70);
  EXPECT_EQ(PinDialogModel::TooLongMessage(180),
            "The comment takes 180 bytes; a pin keeps at most 127 (a letter such as \"\xC3\xA9\" takes 2).");
}

// The note that says why a comment was refused shows whole, between the field and the buttons,
// and the dialog that grows for it stays inside the screen's available area, also opened near
// its bottom edge (as a double click on a low pin opens it).
TEST(PinDialog, TheRefusalNoteShowsWholeInsideTheScreen) {
  UiFixture f(false);
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  for (bool low : {false, true}) {
    SCOPED_TRACE(low ? "near the bottom" : "in the middle");
    PinDialog dlg(f.dev(), 2);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.move(avail.left() + 20, low ? avail.bottom() - dlg.frameGeometry().height() : avail.top() + 100);
    QApplication::processEvents();
    dlg.Comment()->selectAll();
    QApplication::clipboard()->setText(QString(300, 'x'));
    QTest::keyClick(dlg.Comment(), Qt::Key_V, Qt::ControlModifier);
    WaitForTheWindowManager(dlg);
    QLabel* note = dlg.Note();
    ASSERT_TRUE(note->isVisible());
    EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "the note's last line cut";
    const QRect noteAt(note->mapTo(&dlg, QPoint(0, 0)), note->size());
    const QRect fieldAt(dlg.Comment()->mapTo(&dlg, QPoint(0, 0)), dlg.Comment()->size());
    auto* buttons = dlg.findChild<QDialogButtonBox*>();
    const QRect buttonsAt(buttons->mapTo(&dlg, QPoint(0, 0)), buttons->size());
    EXPECT_FALSE(noteAt.intersects(fieldAt)) << "under the field";
    EXPECT_FALSE(noteAt.intersects(buttonsAt)) << "under the buttons";
    EXPECT_LE(buttonsAt.bottom(), dlg.rect().bottom());
    EXPECT_TRUE(avail.contains(dlg.frameGeometry()));
  }
}

// Typing stops at the last letter the pin keeps whole, and says why.
TEST(PinDialog, TypingStopsAtWhatThePinKeepsAndSaysWhy) {
  UiFixture f(false);
  PinDialog dlg(f.dev(), 2);
  dlg.Comment()->clear();
  TypeText(dlg.Comment(), QString(126, 'a'));
  EXPECT_TRUE(dlg.Note()->isHidden());
  TypeText(dlg.Comment(), QString(QChar(0xE9)));  // two bytes: one too many
  EXPECT_EQ(dlg.Comment()->text(), QString(126, 'a'));
  EXPECT_EQ(dlg.Note()->text().toStdString(), PinDialogModel::TooLongMessage(128));
  EXPECT_FALSE(dlg.Note()->isHidden());
  TypeText(dlg.Comment(), "z");
  EXPECT_EQ(dlg.Comment()->text(), QString(126, 'a') + "z");
  EXPECT_TRUE(dlg.Note()->isHidden());
  dlg.accept();
  EXPECT_EQ(std::string(f.dev().GetPin(2)->comment), std::string(126, 'a') + "z");
}

// Line breaks, tabs and other control characters pasted into a comment become blanks, in the
// field and in the pin: the words on both sides stay apart, nothing after a NUL is lost, and the
// pin table draws no tab's gap. Ctrl+Z takes every paste back, one with line breaks included.
TEST(PinDialog, PastedLineBreaksAndTabsAreBlanks) {
  UiFixture f(false);
  const struct {
    std::string pasted;
    const char* kept;
  } cases[] = {{"LED red\nP1", "LED red P1"},
               {"LED red\r\nP1", "LED red P1"},
               {"LED red\rP1", "LED red P1"},
               {"LED\tred", "LED red"},
               {"\nLED\n", "LED "},
               {std::string("LED\0red", 7), "LED red"},
               {"LED\vred\fP1\x01x", "LED red P1 x"},
               {"LED\xE2\x80\xA8red\xC2\x85P1", "LED red P1"},
               {"plain", "plain"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pasted));
    f.dev().SetPinComment(2, "old words");
    PinDialog dlg(f.dev(), 2);
    dlg.Comment()->selectAll();
    QApplication::clipboard()->setText(QString::fromUtf8(c.pasted.data(), static_cast<qsizetype>(c.pasted.size())));
    QTest::keyClick(dlg.Comment(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(dlg.Comment()->text().trimmed().toStdString(), std::string(c.kept).substr(0, std::string(c.kept).find_last_not_of(' ') + 1));
    EXPECT_TRUE(dlg.Comment()->isUndoAvailable());
    QTest::keyClick(dlg.Comment(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dlg.Comment()->text(), "old words");
    dlg.Comment()->redo();
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_STREQ(f.dev().GetPin(2)->comment, c.kept);
  }
  // The pin keeps them as blanks however they come.
  const char stored[] = "a\r\nb\tc\rd\ne\0f\x7Fg";
  f.dev().SetPinComment(2, std::string(stored, sizeof stored - 1));
  EXPECT_STREQ(f.dev().GetPin(2)->comment, "a b c d e f g");
}

TEST(AboutDialog, VersionAndDate) {
  AboutDialog dlg;
  EXPECT_EQ(dlg.windowTitle(), "About Brenlo");
  EXPECT_EQ(dlg.VersionText(), "Code Generator V1.070.00");
  EXPECT_TRUE(dlg.DateText().endsWith("2021. 1. 8"));
}

// What the next message box showed; it is answered by pressing `key` as soon as it is up.
struct SeenBox {
  QPointer<QWidget> parent;
  QString text;
  bool shown = false;
};

// Shared with the timer, which may outlive the call that expected a box.
std::shared_ptr<SeenBox> AnswerNextBox(Qt::Key key) {
  auto seen = std::make_shared<SeenBox>();
  QTimer::singleShot(0, qApp, [seen, key] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      // No box came up: never leave a dialog of the test waiting.
      if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
      return;
    }
    seen->shown = true;
    seen->parent = box->parentWidget();
    seen->text = box->text();
    QTest::keyClick(box, key);
  });
  return seen;
}

// A message or question raised while a modal dialog is up belongs to that dialog, so the
// dialog stays in front of the main window; otherwise it belongs to the main window.
TEST(QtHost, MessagesBelongToTheModalDialogInFront) {
  QWidget main;
  main.show();
  QtHost host;
  host.SetParentWindow(&main);
  for (bool dialogUp : {false, true}) {
    SCOPED_TRACE(dialogUp ? "dialog up" : "no dialog");
    QDialog dlg(&main);
    if (dialogUp) {
      dlg.setModal(true);
      dlg.show();
    }
    QWidget* owner = dialogUp ? static_cast<QWidget*>(&dlg) : &main;
    auto message = AnswerNextBox(Qt::Key_Return);
    host.ShowMessage("Could not delete current working project !", MsgIcon::Error);
    EXPECT_TRUE(message->shown);
    EXPECT_EQ(message->text, "Could not delete current working project !");
    EXPECT_EQ(message->parent, owner);
    auto question = AnswerNextBox(Qt::Key_Return);
    host.AskYesNo("Go on ?", MsgIcon::None);
    EXPECT_TRUE(question->shown);
    EXPECT_EQ(question->parent, owner);
  }
}

// Enter gives the question's preset answer.
TEST(QtHost, EnterGivesThePresetAnswer) {
  QtHost host;
  for (YesNoDefault preset : {YesNoDefault::Yes, YesNoDefault::No}) {
    auto seen = AnswerNextBox(Qt::Key_Return);
    bool yes = host.AskYesNo("Delete ?", MsgIcon::Question, preset);
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(yes, preset == YesNoDefault::Yes);
  }
}

// What a message box showed of its text, taken while it was up.
struct SeenText {
  bool shown = false;
  QString text;  // the label's text
  bool wrapped = false;
  bool selectable = false;
  bool cut = false;    // the label needs more height than it has, or lies outside the box
  bool wider = false;  // the box is wider than the screen (its frame aside)
};

std::shared_ptr<SeenText> ReadNextBox() {
  auto seen = std::make_shared<SeenText>();
  QTimer::singleShot(0, qApp, [seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
      return;
    }
    QApplication::processEvents();
    seen->shown = true;
    if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
      seen->text = label->text();
      seen->wrapped = label->wordWrap();
      seen->selectable = (label->textInteractionFlags() & Qt::TextSelectableByMouse) &&
                         (label->textInteractionFlags() & Qt::TextSelectableByKeyboard);
      seen->cut = label->heightForWidth(label->width()) > label->height() ||
                  !box->rect().contains(QRect(label->mapTo(box, QPoint(0, 0)), label->size()));
    }
    seen->wider = box->width() > box->screen()->availableGeometry().width();
    QTest::keyClick(box, Qt::Key_Return);
  });
  return seen;
}

// A message naming a long file shows the whole of it, wrapped inside the box (within a long name
// too), and its text can be selected and copied: the kept copy's name is read off the message.
TEST(QtHost, LongFileNamesShowWholeAndSelectable) {
  const std::string name(247, 'n');  // with ".QGW", a name of 251 bytes
  const std::string folder = "/home/engineer/Documents/Brenlo projects/" + std::string(60, 'f');
  const std::string texts[] = {
      "The working data file could not be read.\n" + folder + "/" + name + ".QGW\nIt was kept as\n" + folder + "/" +
          name + ".QGW.damaged",
      folder + "/" + name + ".QGW",
      "Short message.",
  };
  QtHost host;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    for (bool question : {false, true}) {
      SCOPED_TRACE(question ? "question" : "message");
      auto seen = ReadNextBox();
      if (question)
        host.AskYesNo(text, MsgIcon::Question);
      else
        host.ShowMessage(text, MsgIcon::Error);
      ASSERT_TRUE(seen->shown);
      EXPECT_EQ(seen->text, QString::fromStdString(text));
      if (text.size() > 200) {
        EXPECT_TRUE(seen->wrapped);
      }
      EXPECT_TRUE(seen->selectable);
      EXPECT_FALSE(seen->cut);
      EXPECT_FALSE(seen->wider);
    }
  }
}

TEST(QtHost, UnreachableServerFailsQuietly) {
  QtHost host;
  HttpResult r = host.HttpGet("http://127.0.0.1:9/hqxFileLog.csv", 1024, 3000);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
}

}  // namespace
