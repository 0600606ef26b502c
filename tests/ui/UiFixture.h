// A main window over a small test device whose one setting shows in "main.c" and raises a
// warning, with a library folder in a temporary directory. Modal steps are scripted.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

#include "app/PinDialog.h"
#include "app/StartDialog.h"
#include "app/ui/MainWindow.h"
#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "tests/support/DeviceFixture.h"

// The contrast ratio of two colours by their relative luminance (1 to 21; text reads well on a
// background from 4.5 up).
inline double Luminance(QColor c) {
  auto lin = [](int v) {
    double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}

inline double Contrast(QColor a, QColor b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A window manager frames a window a moment after it shows, and answers a move or a resize a
// moment after it is asked: the window gets those moments, until its place and size hold.
inline void WaitForTheWindowManager(QWidget& w) {
  QApplication::processEvents();
  if (QGuiApplication::platformName() == "offscreen") return;
  // Under load the window's first configure can come after it is exposed: until then it has no
  // size of its own to judge.
  (void)QTest::qWaitFor([&w] { return !w.frameGeometry().isEmpty(); }, 3000);
  for (int i = 0; i < 50 && w.frameGeometry() == w.geometry(); ++i) QTest::qWait(20);
  QRect was = w.frameGeometry();
  for (int held = 0, i = 0; held < 4 && i < 60; ++i) {
    QTest::qWait(25);
    held = w.frameGeometry() == was ? held + 1 : 0;
    was = w.frameGeometry();
  }
}

// Types `text` on a grid row as the engineer does: the first key on the selected row opens its
// editor, the others go on into the editor, `pauseBefore` (if any) after a pause longer than a
// list's key search waits for the next key. The open editor, or nullptr.
inline QWidget* TypeOnGridRow(QTreeWidget* tree, QTreeWidgetItem* row, const QString& text,
                              qsizetype pauseBefore = -1) {
  tree->scrollToItem(row);
  tree->setFocus();
  tree->setCurrentItem(row, 0);
  QTest::keyClick(tree, text.at(0).toLatin1());
  QWidget* editor = tree->indexWidget(tree->currentIndex());
  if (!editor) return nullptr;
  QWidget* keys = editor->focusProxy() ? editor->focusProxy() : editor;
  for (qsizetype i = 1; i < text.size(); ++i) {
    if (i == pauseBefore) QTest::qWait(QApplication::keyboardInputInterval() + 100);
    QTest::keyClick(keys, text.at(i).toLatin1());
  }
  return editor;
}

// Replaces a field's whole text as the engineer would: typed key by key, or pasted from the
// clipboard with Ctrl+V.
inline void TypeOrPasteOver(QLineEdit* line, const QString& text, bool paste) {
  line->selectAll();
  if (paste) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
  } else {
    QTest::keyClicks(line, text);
  }
}

// Drags the edge between a docked pane and the documents with the mouse, as the engineer sizes a
// pane, so that the pane becomes `size` wide (a side pane) or high (the output pane), as far as
// the window lets it.
inline void DragPaneEdge(QMainWindow& window, QDockWidget* pane, int size) {
  QApplication::processEvents();
  const QRect documents = window.centralWidget()->geometry(), at = pane->geometry();
  QPoint edge, by;
  switch (window.dockWidgetArea(pane)) {
    case Qt::LeftDockWidgetArea:
      edge = QPoint((at.right() + documents.left()) / 2, at.center().y());
      by = QPoint(size - at.width(), 0);
      break;
    case Qt::RightDockWidgetArea:
      edge = QPoint((documents.right() + at.left()) / 2, at.center().y());
      by = QPoint(at.width() - size, 0);
      break;
    default:
      edge = QPoint(at.center().x(), (documents.bottom() + at.top()) / 2);
      by = QPoint(0, at.height() - size);
  }
  QTest::mousePress(&window, Qt::LeftButton, {}, edge);
  QTest::mouseMove(&window, edge + by);
  // The window moves the edge on a timer of its own.
  QApplication::processEvents();
  QTest::mouseRelease(&window, Qt::LeftButton, {}, edge + by);
  QApplication::processEvents();
}

// Chooses the device in the project selection and starts a new project of that name.
inline void NewProject(StartDialogModel& m, const std::string& device, const std::string& name) {
  // The series ("Tavel1....") whose name begins the device's name the furthest.
  size_t longest = 0;
  for (size_t i = 0; i < m.series.size(); ++i) {
    const std::string prefix = m.series[i].substr(0, m.series[i].find('.'));
    if (device.rfind(prefix, 0) == 0 && prefix.size() > longest) {
      longest = prefix.size();
      m.SelectSeries(static_cast<int>(i));
    }
  }
  for (size_t i = 0; i < m.devices.size(); ++i)
    if (m.devices[i] == device) m.SelectDevice(static_cast<int>(i));
  m.EditProjectName(name);
  m.ClickNew();
}

// Loads the project of that file name ("Demo.QGX") in the project selection.
inline void LoadProject(StartDialogModel& m, const std::string& fileName) {
  for (size_t i = 0; i < m.projects.size(); ++i)
    if (m.projects[i] == fileName) m.SelectProject(static_cast<int>(i));
  m.ClickLoad();
}

class CDev_UiTest : public CDev_Parent {
 public:
  int mode = 0;

  bool BuildPeripheralProperties(CPropertyGrid* grid) override {
    auto g = CGridProperty::MakeGroup("Timer 0");
    static const char* const kModes[] = {"Off", "Timer", "Counter", ""};
    AddComboProperty(g.get(), mode, kModes, "Mode", "One of: Off, Timer or Counter");
    g->Expand(false);
    grid->AddProperty(std::move(g));
    return true;
  }
  bool SaveProject() override { return SaveCommonRecords(); }
  bool OnPropertyChanged(CGridProperty* prop) override {
    if (!StoreIoPortProperty(prop) && prop->GetParent() && EqualsNoCase(prop->GetParent()->GetName(), "Timer 0"))
      mode = GetComboIndex(prop);
    RefreshAll();
    return true;
  }
  bool UpdatePropertyValues(CPropertyGrid* grid) override {
    RefreshIoPortProperties(grid);
    return true;
  }
  bool GenerateCode() override {
    static const char* const kNames[] = {"Off", "Timer", "Counter"};
    AddMainCall(OptText(Fmt("Timer0_init()").c_str()), OptText(kNames[mode]));
    DeclareFunction(OptText("void Timer0_init()"), OptText("Timer 0"));
    AddCodeLine(OptText("mode"), FuncHeader("void Timer0_init()"), OptText(Fmt("TMOD = 0x%02X;", mode).c_str()));
    if (mode == 2) RequirePinFunction("T0", "Timer 0");
    return true;
  }
};

struct UiFixture {
  std::unique_ptr<DeviceFixture> device;
  TempDir library;
  std::vector<std::string> pinDialogs;  // "pin@x,y" for each pin dialog shown
  bool pinDialogResult = true;
  int startDialogs = 0;
  // What the scripted project selection does with the dialog's model; cancels by default.
  std::function<void(StartDialogModel&)> startDialogAnswer = [](StartDialogModel& m) { m.Cancel(); };
  std::unique_ptr<MainWindow> window;
  bool sizeWindow = true;  // false: the window takes the size it chooses itself

  explicit UiFixture(bool open = true) {
    device = std::make_unique<DeviceFixture>(std::make_unique<CDev_UiTest>(), "Tavel01", "SOP",
                                             std::vector<std::string>{"VDD", "P00/T0", "P01/INT0", "P02", "VSS",
                                                                      "P10/TXD", "P11/RXD", "RESET"});
    CDev_Parent& d = device->dev();
    d.libraryFolder = library.path().string();
    d.headerName = "Tavel01.h";
    std::ofstream(library.File("Tavel01.h")) << "// sample header\nsfr P0 = 0x80;\n";
    std::ofstream(library.File("startup.a51")) << "\tCSEG AT 0\n\tLJMP START\n";
    if (open) Open();
  }
  ~UiFixture() {
    window.reset();
    SetStartDialogRunner(nullptr);
    QApplication::processEvents();
  }

  void Open() {
    ShellDialogs dialogs;
    // The scripted pin dialog picks the pin's second name and presses OK (or Cancel).
    dialogs.pinDialog = [this](QWidget*, int pin, QPoint) {
      pinDialogs.push_back(std::to_string(pin));
      if (!pinDialogResult) return false;
      PinDialogModel model(device->dev(), pin);
      model.functionIndex = 2;
      return model.Accept();
    };
    SetStartDialogRunner([this](StartDialogModel& m) {
      ++startDialogs;
      startDialogAnswer(m);
    });
    dialogs.about = [](QWidget*) {};
    window = std::make_unique<MainWindow>(dialogs);
    if (sizeWindow) window->resize(1200, 800);
    window->show();
    window->StartUp();
    window->FinishStartUp();
    QApplication::processEvents();
  }

  CDev_UiTest& dev() { return static_cast<CDev_UiTest&>(device->dev()); }
  ScriptedHost& host() { return device->host(); }
};
