#include "app/ui/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPolygon>
#include <QIcon>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#endif

#include "app/Caption.h"
#include "app/Generate.h"
#include "app/Project.h"
#include "app/PropertyEdit.h"
#include "app/UnsavedWork.h"
#include "app/ui/DocumentArea.h"
#include "app/ui/ElidedLabel.h"
#include "app/ui/Look.h"
#include "app/ui/PackageView.h"
#include "app/ui/PropertyGridView.h"
#include "app/ui/SourceView.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Host.h"
#include "platform/Text.h"
#include "app/ui/Utf8Text.h"
#include "app/ui/WindowLayout.h"

namespace {

enum : int {
  kCmdNewOrLoad = 32771,
  kCmdSingleMulti = 32773,
  kCmdGenerate = 32775,
  kCmdCallKeil = 32780,
};

struct LookEntry {
  int id;
  const char* text;
};
constexpr LookEntry kLooks[] = {
    {205, "Windows &2000"}, {206, "Office &XP"},          {207, "&Windows XP"},
    {208, "Office 200&3"},  {209, "Visual Studio 200&5"}, {210, "Visual Studio 200&8"},
};
constexpr LookEntry kOffice2007Looks[] = {
    {215, "&Blue Style"}, {216, "B&lack Style"}, {217, "&Silver Style"}, {218, "&Aqua Style"}};

constexpr const char* kIdleText = "Ready";

// Two chevrons, one up and one down: open or close every group.
QIcon ExpandAllIcon(QColor ink) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ink, 2));
  p.drawPolyline(QPolygon({QPoint(3, 6), QPoint(8, 2), QPoint(13, 6)}));
  p.drawPolyline(QPolygon({QPoint(3, 10), QPoint(8, 14), QPoint(13, 10)}));
  return QIcon(pm);
}

// Qt's raster painting splits every fill taller than about a hundred pixel rows into jobs of
// 64 rows for the global thread pool and waits for them all. The looks draw scroll bars, the
// bulk of such fills in the repaints of an edit, in pieces too short to be split (Look.cpp);
// for whatever else still is, the hand-offs between threads cost several times the filling
// itself, so one pool thread takes the jobs. On Linux it is a batch thread: waking it
// for a job does not take the processor from the GUI thread, which hands out all jobs of a
// fill and then waits while the pool thread runs them, instead of the two trading places for
// every job where they share a core. A batch thread keeps a normal thread's share of the
// processor. Nothing else of the program runs on that pool.
bool ShareFillsWithOnePoolThread() {
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setMaxThreadCount(1);
#ifdef Q_OS_LINUX
  // The policy belongs to the thread: it must live as long as the program, and a thread made
  // before (an earlier window's fills) gives way to one made now.
  pool->setExpiryTimeout(-1);
  pool->waitForDone();
  pool->start([] {
    sched_param normal{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
  });
#endif
  return true;
}

// An output list shows whole lines: what its height leaves below the last whole line stays
// empty, so no line shows cut in half at the pane's edge; a list lower than one line (the pane
// folded to its tabs) shows none.
class OutputList : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QListWidget::resizeEvent(e);
    ShowWholeLines();
  }

 private:
  void ShowWholeLines() {
    const int line = count() > 0 ? std::max(1, sizeHintForRow(0)) : fontMetrics().lineSpacing();
    const int room = viewport()->height() + viewportMargins().bottom();
    const int spare = room % line;
    if (spare != viewportMargins().bottom()) setViewportMargins(0, 0, 0, spare);
  }
};

}  // namespace

// What the shell's flows ask of the window, answered by the main window.
class MainWindow::Frame : public ShellWindows {
 public:
  explicit Frame(MainWindow* w) : w_(w) {}
  CPropertyGrid* Grid() override { return &w_->gridModel_; }
  void TreeRebuilt(const TreeItem& root) override { w_->FillFileView(root); }
  void SetCaption(const std::string& text) override { w_->SetCaptionText(text); }
  void Repaint() override { w_->RepaintViews(); }
  void ShowWarnings(const std::vector<std::string>& lines) override { w_->ShowOutput(lines); }
  void CloseAllDocuments() override { w_->documents_->CloseAll(); }
  void OpenTextFile(const std::string& path) override { w_->OpenTextFileView(path); }
  void OpenGeneratedFile(const std::string& name) override { w_->OpenGeneratedFileView(name); }
  void OpenPackage() override { w_->OpenPackageView(); }
  void CloseGeneratedFile(const std::string& name) override { w_->CloseGeneratedFileView(name); }
  void NewVerticalTabGroup() override { w_->documents_->NewVerticalGroup(); }

 private:
  MainWindow* w_;
};

MainWindow::MainWindow(ShellDialogs dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(std::move(dialogs)) {
  setObjectName("MainFrame");
  [[maybe_unused]] static const bool fillsShared = ShareFillsWithOnePoolThread();
  // The caption names the program only; the caption bar below names device and project.
  setWindowTitle(kFrameTitle);
  look_ = SavedApplicationLook();

  auto* central = new QWidget(this);
  auto* vbox = new QVBoxLayout(central);
  vbox->setContentsMargins(0, 0, 0, 0);
  vbox->setSpacing(0);
  captionBar_ = new QFrame(central);
  static_cast<QFrame*>(captionBar_)->setFrameShape(QFrame::StyledPanel);
  auto* capLayout = new QHBoxLayout(captionBar_);
  capLayout->setContentsMargins(8, 3, 8, 3);
  // The line names the project file, whose name may be of any length: shortened to the
  // window's width, it never makes the window wider or the panes narrower.
  caption_ = new ElidedLabel("This is a caption bar where a message can be presented to the user.", captionBar_);
  caption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  capLayout->addWidget(caption_, 1);
  documents_ = new DocumentArea(central);
  vbox->addWidget(captionBar_);
  vbox->addWidget(documents_, 1);
  setCentralWidget(central);

  BuildPanes();
  BuildMenus();
  // The idle text comes back whenever a message goes: a menu's status tip clears the bar
  // when the pointer leaves it, and a timed message clears itself.
  QStatusBar* bar = statusBar();
  connect(bar, &QStatusBar::messageChanged, bar, [this, bar](const QString& text) {
    if (text.isEmpty()) bar->showMessage(note_.isEmpty() ? QString(kIdleText) : note_);
  });
  bar->showMessage(kIdleText);
  // Any command ends what a note said about the step before it.
  for (QAction* a : findChildren<QAction*>())
    if (a != verticalTabGroup_) connect(a, &QAction::triggered, this, &MainWindow::ClearNote);

  OnApplicationLook(look_);
  gridView_->SetModel(&gridModel_);
  frame_ = std::make_unique<Frame>(this);
  shell_ = std::make_unique<Shell>(frame_.get());
  // Creating the panes loads the current device into the grid and runs the first refresh.
  shell_->CreateFrame();
  layout_->Restore();
}

MainWindow::~MainWindow() {
  // The grid's items go before the widgets do, and closing the window moves the focus, which
  // commits an editor still open: the view lets go of them first, and that editor with them.
  if (gridView_) gridView_->SetModel(nullptr);
  shell_.reset();
  if (ActiveGrid() == &gridModel_) SetActiveGrid(nullptr);
}

void MainWindow::BuildPanes() {
  // Project tree, left.
  auto* fileDock = new QDockWidget("File View", this);
  fileDock->setObjectName("FileView");
  tree_ = new QTreeWidget(fileDock);
  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it, int) { OnTreeActivated(it); });
  connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* it, int) { OnTreeActivated(it); });
  connect(tree_, &QWidget::customContextMenuRequested, this, &MainWindow::ShowTreeContextMenu);
  fileDock->setWidget(tree_);
  addDockWidget(Qt::LeftDockWidgetArea, fileDock);

  // Output, bottom.
  auto* outDock = new QDockWidget("Output", this);
  outDock->setObjectName("Output");
  outputTabs_ = new QTabWidget(outDock);
  outputTabs_->setTabPosition(QTabWidget::South);
  outputTabs_->setDocumentMode(true);
  warnings_ = new OutputList(outputTabs_);
  notConnected_ = new OutputList(outputTabs_);
  for (QListWidget* l : {warnings_, notConnected_}) {
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(l, &QWidget::customContextMenuRequested, this, [this, l](const QPoint& p) { ShowOutputContextMenu(l, p); });
  }
  outputTabs_->addTab(warnings_, "Warning");
  outputTabs_->addTab(notConnected_, "N.C");
  outDock->setWidget(outputTabs_);
  addDockWidget(Qt::BottomDockWidgetArea, outDock);

  // Properties, right.
  auto* propDock = new QDockWidget("Properties", this);
  propDock->setObjectName("Properties");
  auto* propPane = new QWidget(propDock);
  auto* pl = new QVBoxLayout(propPane);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(0);
  propertyKind_ = new QComboBox(propPane);
  propertyKind_->addItem("Device property");
  // As wide as the pane, and asking no more of a narrow pane than a few letters.
  propertyKind_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  propertyKind_->setMinimumContentsLength(4);
  auto* bar = new QToolBar(propPane);
  bar->setIconSize(QSize(16, 16));
  QAction* expandAll = bar->addAction("Expand/collapse all");
  expandAll_ = expandAll;
  connect(expandAll, &QAction::triggered, this, &MainWindow::OnExpandAllProperties);
  sortAction_ = bar->addAction(style()->standardIcon(QStyle::SP_FileDialogListView), "Alphabetic");
  sortAction_->setCheckable(true);
  connect(sortAction_, &QAction::triggered, this, &MainWindow::OnSortProperties);
  for (const char* t : {"Properties", "Properties"}) bar->addAction(t)->setEnabled(false);
  gridView_ = new PropertyGridView(propPane);
  connect(gridView_, &PropertyGridView::propertyEdited, this, [this](CGridProperty* item, const QString& before) {
    ClearNote();
    // The device stores the value and runs the global refresh, which repaints this pane. A
    // number item keeps its value for a text that is no number: the status bar says so, or the
    // edit would seem lost.
    PropertyEditResult r = EditProperty(gridModel_, item, FromQ(before));
    if (!r.message.empty()) ShowNote(ToQ(r.message));
  });
  connect(gridView_, &PropertyGridView::textRefused, this, [this](const QString& message) { ShowNote(message); });
  connect(gridView_, &PropertyGridView::movedOn, this, &MainWindow::ClearNote);
  pl->addWidget(propertyKind_);
  pl->addWidget(bar);
  pl->addWidget(gridView_, 1);
  // The pane's parts stacked are taller than a small or scaled screen leaves beside the
  // documents and the output pane: lower than that, the pane scrolls them rather than making the
  // window taller than the screen. The grid scrolls its rows itself as before.
  auto* propScroll = new QScrollArea(propDock);
  propScroll->setFrameShape(QFrame::NoFrame);
  propScroll->setWidgetResizable(true);
  // No stop of its own for Tab; the keys walk the pane's controls as before.
  propScroll->setFocusPolicy(Qt::NoFocus);
  propScroll->setWidget(propPane);
  propDock->setWidget(propScroll);
  addDockWidget(Qt::RightDockWidgetArea, propDock);
  outDock_ = outDock;
  layout_ = new WindowLayout(this, documents_, {fileDock, propDock, outDock, outputTabs_, warnings_, notConnected_},
                             [this] { return FindPackageView(); });
}

void MainWindow::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  layout_->WindowResized(e);
}

void MainWindow::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  layout_->WindowMoved();
}

void MainWindow::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  layout_->WindowShown();
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  QAction* newOrLoad = file->addAction("New or Load Project", this, &MainWindow::OnNewOrLoadProject);
  newOrLoad->setStatusTip("New or load a project");
  file->addSeparator();
  singleMulti_ = file->addAction("Single/Multi files", this, &MainWindow::OnSingleMultiFiles);
  singleMulti_->setStatusTip("Source file generation, multiple or single");
  QAction* generate = file->addAction("Generate source file(s)", this, &MainWindow::OnGenerateSource);
  generate->setStatusTip("Generate source files to a project folder");
  QAction* keil = file->addAction("Call KEIL compiler", this, &MainWindow::OnCallKeil);
  keil->setStatusTip("Call external KEIL C compiler");
  file->addSeparator();
  // Print and Print Preview act on the active window; with none that prints, they are off, as
  // a command no window handles is.
  print_ = file->addAction("&Print...", this, [this] {
    if (!PrintableDocument()) return;
    QPrintDialog dlg(&Printer(), this);
    if (dlg.exec() != QDialog::Accepted) return;
    PrintActive(&Printer());
  });
  print_->setShortcut(QKeySequence::Print);
  print_->setStatusTip("Print the active document");
  printPreview_ = file->addAction("Print Pre&view", this, [this] {
    if (!PrintableDocument()) return;
    QPrintPreviewDialog dlg(&Printer(), this);
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintActive(p); });
    dlg.exec();
  });
  printPreview_->setStatusTip("Display full pages");
  file->addAction("P&rint Setup...", this, [this] {
    // The setup of a printer the system has. Without one there is none to set up, as Windows says
    // too (Qt's own page setup is for a system printer alone); Print writes a PDF file then.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
      Host().ShowMessage("No printer is installed, so there is no printer to set up.\n"
                         "Print can write the document to a PDF file.",
                         MsgIcon::Information);
      return;
    }
    // A print to a file chosen earlier gives way to the system's printer being set up.
    if (Printer().outputFormat() != QPrinter::NativeFormat) Printer().setOutputFormat(QPrinter::NativeFormat);
    QPageSetupDialog dlg(&Printer(), this);
    dlg.exec();
  })->setStatusTip("Change the printer and printing options");
  file->addSeparator();
  file->addAction("E&xit", this, &QWidget::close)->setStatusTip("Quit the application; prompts to save documents");
  connect(file, &QMenu::aboutToShow, this, &MainWindow::UpdateSingleMultiText);
  connect(file, &QMenu::aboutToShow, this, &MainWindow::UpdatePrintActions);
  connect(documents_, &DocumentArea::activeDocumentChanged, this, &MainWindow::UpdatePrintActions);
  UpdatePrintActions();

  QMenu* view = menuBar()->addMenu("&View");
  verticalTabGroup_ = view->addAction("Add vertical TAB group", this, &MainWindow::OnAddVerticalTabGroup);
  view->addSeparator();
  QMenu* panes = view->addMenu("&Toolbars and Docking Windows");
  connect(panes, &QMenu::aboutToShow, this, [this, panes] {
    panes->clear();
    if (QMenu* m = createPopupMenu()) {
      panes->addActions(m->actions());
      m->setParent(panes);
    }
  });
  QAction* statusAct = view->addAction("&Status Bar");
  statusAct->setCheckable(true);
  statusAct->setChecked(true);
  statusAct->setStatusTip("Show or hide the status bar");
  connect(statusAct, &QAction::toggled, statusBar(), &QWidget::setVisible);
  captionBarAction_ = view->addAction("&Caption Bar");
  captionBarAction_->setCheckable(true);
  captionBarAction_->setChecked(true);
  captionBarAction_->setStatusTip("Show or hide the caption bar");
  connect(captionBarAction_, &QAction::toggled, captionBar_, &QWidget::setVisible);
  QMenu* looks = view->addMenu("&Application Look");
  lookGroup_ = new QActionGroup(this);
  auto addLook = [this](QMenu* m, const LookEntry& e) {
    QAction* a = m->addAction(e.text);
    a->setCheckable(true);
    a->setData(e.id);
    a->setChecked(e.id == look_);
    lookGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, id = e.id] { OnApplicationLook(id); });
  };
  for (const auto& e : kLooks) addLook(looks, e);
  QMenu* office = looks->addMenu("Office 200&7");
  for (const auto& e : kOffice2007Looks) addLook(office, e);

  QMenu* help = menuBar()->addMenu("&Help");
  QAction* about = help->addAction("&About Brenlo...", this, &MainWindow::OnAbout);
  about->setStatusTip("Display program information, version number and copyright");

  QToolBar* tb = addToolBar("Standard");
  tb->setObjectName("Standard");
  tb->addAction(newOrLoad);
  tb->addSeparator();
  tb->addAction(singleMulti_);
  tb->addAction(generate);
  tb->addAction(keil);
  tb->addSeparator();
  tb->addAction(print_);
  tb->addAction(about);
  UpdateSingleMultiText();
}

void MainWindow::UpdateSingleMultiText() {
  singleMulti_->setText(SingleMultiMenuText());
}

void MainWindow::SaveLayout() { layout_->Save(); }

void MainWindow::closeEvent(QCloseEvent* e) {
  if (!closing_) {
    FinishEditing(true);
    closing_ = true;
    // Leaving the program writes the open project's settings; when that fails and the engineer
    // chooses to stay, the window stays with the settings in memory.
    if (!shell_->Shutdown()) {
      closing_ = false;
      e->ignore();
      return;
    }
    SaveLayout();
  }
  QMainWindow::closeEvent(e);
}

void MainWindow::FinishEditing(bool byHand) {
  if (!gridView_->EditUnderWay()) return;
  // What the grid says as it finishes the edit (the edit's report, or why it took no text) is the
  // status bar's note then, and nothing said before it.
  ClearNote();
  gridView_->FinishEditing();
  if (note_.isEmpty()) return;
  if (byHand) {
    Host().ShowMessage(FromQ(note_), MsgIcon::Warning);
  } else {
    WriteToStderr(FromQ(note_));
  }
}

bool MainWindow::SaveAsTheDesktopEnds() {
  FinishEditing(false);
  const std::string failure = SaveOpenProject();
  if (failure.empty()) return true;
  const std::string told = failure + "\nThe settings of this project are not saved.\n" + KeepUnsavedWork(failure);
  WriteToStderr(told);
  for (const QString& line : ToQ(told).split('\n', Qt::SkipEmptyParts)) warnings_->addItem(line);
  outputTabs_->setCurrentWidget(warnings_);
  outDock_->show();
  return false;
}

void MainWindow::CloseAsTheDesktopEnds() {
  if (!closing_) {
    closing_ = true;
    SaveAsTheDesktopEnds();
    SaveLayout();
  }
  close();
}

// ---- Start-up -------------------------------------------------------------------------

void MainWindow::StartUp() {
  QTimer::singleShot(100, this, [this] { FinishStartUp(); });
}

void MainWindow::FinishStartUp() {
  if (!startUpPending_) return;
  startUpPending_ = false;
  // The header on the left, the package drawing in a second group on the right.
  shell_->FirstTimerTick();
  layout_->MakeRoomForTheDrawing();
}

void MainWindow::SetCaptionText(const std::string& text) { caption_->SetFullText(ToQ(text)); }

QString MainWindow::CaptionText() const { return caption_->FullText(); }

QLabel* MainWindow::CaptionLabel() const { return caption_; }

// ---- Refresh --------------------------------------------------------------------------

void MainWindow::RepaintViews() {
  gridView_->Sync();
  for (QWidget* doc : documents_->Documents()) {
    if (auto* g = dynamic_cast<GeneratedSourceView*>(doc)) {
      // A hidden preview rebuilds when it is shown again.
      if (g->isVisible()) g->RefreshText();
    } else if (auto* pv = qobject_cast<PackageView*>(doc)) {
      pv->RepaintDrawing();
    } else {
      doc->update();
    }
  }
  UpdateSingleMultiText();
}

void MainWindow::ShowOutput(const std::vector<std::string>& lines) {
  // The list keeps its rows and changes only the texts that differ: a refresh usually leaves
  // most warnings as they were, and refilling the list would lay it out and paint it anew.
  int count = static_cast<int>(lines.size());
  for (int i = 0; i < count && i < warnings_->count(); ++i) {
    QString text = ToQ(lines[static_cast<size_t>(i)]);
    if (warnings_->item(i)->text() != text) warnings_->item(i)->setText(text);
  }
  while (warnings_->count() > count) delete warnings_->takeItem(warnings_->count() - 1);
  for (int i = warnings_->count(); i < count; ++i) warnings_->addItem(ToQ(lines[static_cast<size_t>(i)]));
  layout_->ShowWarningCount(static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("> ", 0) == 0; })));
}

void MainWindow::FillFileView(const TreeItem& root) {
  ++treeRebuilds_;
  tree_->clear();
  auto add = [this](auto&& self, const TreeItem& node, QTreeWidgetItem* row) -> void {
    static const QStyle::StandardPixmap kIcons[3] = {QStyle::SP_DirIcon, QStyle::SP_FileIcon, QStyle::SP_FileDialogDetailedView};
    row->setText(0, ToQ(node.text));
    // The tree shortens what does not fit its width (a long project name): the tip shows it whole.
    row->setToolTip(0, ToQ(node.text));
    row->setIcon(0, style()->standardIcon(kIcons[std::clamp(node.image, 0, 2)]));
    if (node.bold) {
      QFont f = row->font(0);
      f.setBold(true);
      row->setFont(0, f);
    }
    for (const TreeItem& c : node.children) self(self, c, new QTreeWidgetItem(row));
    row->setExpanded(node.expanded);
  };
  add(add, root, new QTreeWidgetItem(tree_));
}

void MainWindow::OnTreeActivated(QTreeWidgetItem* item) {
  ClearNote();
  // Folders only open and close; leaves open their window.
  if (!item || item->childCount() > 0) return;
  OpenProjectItem(FromQ(item->text(0)));
}

void MainWindow::ShowTreeContextMenu(const QPoint& pos) {
  QTreeWidgetItem* item = tree_->itemAt(pos);
  if (item) tree_->setCurrentItem(item);
  QMenu menu(this);
  menu.addAction("&Open", this, [this] { OnTreeActivated(tree_->currentItem()); });
  menu.addAction("&Properties...", this, [] { Host().ShowMessage("Properties....", MsgIcon::None); });
  menu.exec(tree_->viewport()->mapToGlobal(pos));
}

void MainWindow::ShowOutputContextMenu(QListWidget* list, const QPoint& pos) {
  QMenu menu(this);
  // The output is a record of the last refresh: it is neither copied nor cleared by hand.
  menu.addAction("&Copy", this, [] { Host().ShowMessage("Copy output", MsgIcon::None); });
  menu.addAction("&Clear", this, [] { Host().ShowMessage("Clear output", MsgIcon::None); });
  menu.addSeparator();
  menu.addAction("&Hide", this, [this] {
    for (QDockWidget* d : findChildren<QDockWidget*>())
      if (d->objectName() == "Output") d->hide();
  });
  menu.exec(list->viewport()->mapToGlobal(pos));
}

// ---- Windows ----------------------------------------------------------------------------

void MainWindow::AddDocument(QWidget* doc, const QString& title) { documents_->AddDocument(doc, title); }

TextFileView* MainWindow::FindTextFileView(const std::string& path) const {
  for (QWidget* doc : documents_->Documents())
    if (auto* t = dynamic_cast<TextFileView*>(doc))
      if (EqualsFoldedUtf8(t->Path(), path)) return t;
  return nullptr;
}

GeneratedSourceView* MainWindow::FindGeneratedFileView(const std::string& fileName) const {
  for (QWidget* doc : documents_->Documents())
    if (auto* g = dynamic_cast<GeneratedSourceView*>(doc))
      if (g->FileName() == fileName) return g;
  return nullptr;
}

PackageView* MainWindow::FindPackageView() const {
  for (QWidget* doc : documents_->Documents())
    if (auto* p = qobject_cast<PackageView*>(doc)) return p;
  return nullptr;
}

bool MainWindow::OpenTextFileView(const std::string& path) {
  if (TextFileView* t = FindTextFileView(path)) {
    documents_->Activate(t);
    return true;
  }
  auto* view = new TextFileView();
  if (!view->Open(path)) {
    delete view;
    return false;
  }
  AddDocument(view, QFileInfo(QString::fromStdString(path)).fileName());
  return true;
}

bool MainWindow::OpenGeneratedFileView(const std::string& fileName) {
  if (GeneratedSourceView* g = FindGeneratedFileView(fileName)) {
    documents_->Activate(g);
    return true;
  }
  if (GeneratedFileKind(fileName) < 0) return false;
  auto* view = new GeneratedSourceView(fileName);
  AddDocument(view, ToQ(fileName));
  view->RefreshText();
  return true;
}

bool MainWindow::OpenPackageView() {
  if (PackageView* p = FindPackageView()) {
    documents_->Activate(p);
    return true;
  }
  auto* view = new PackageView();
  connect(view, &PackageView::pinDoubleClicked, this, [this](int pin, QPoint at) { EditPin(pin, at); });
  AddDocument(view, "Package");
  return true;
}

void MainWindow::CloseGeneratedFileView(const std::string& fileName) {
  while (GeneratedSourceView* g = FindGeneratedFileView(fileName)) documents_->CloseDocument(g);
}

// ---- Commands ---------------------------------------------------------------------------

void MainWindow::OnNewOrLoadProject() {
  FinishEditing(true);
  // Another project's chip may need more room than the last one's: it gets it as at a start.
  if (!shell_->OnNewOrLoadProject()) return;
  layout_->MakeRoomForTheDrawing();
}

void MainWindow::OnSingleMultiFiles() {
  shell_->OnSingleMultiFiles();
  UpdateSingleMultiText();
}

void MainWindow::OnGenerateSource() { ::OnGenerateSource(); }

void MainWindow::OnCallKeil() { ::OnCallKeil(); }

void MainWindow::OnAbout() {
  if (dialogs_.about) dialogs_.about(this);
}

void MainWindow::OnAddVerticalTabGroup() {
  ClearNote();
  if (documents_->NewVerticalGroup()) return;
  // The command stays enabled, as it always was; a group is never left empty, so a window alone
  // in its group has nowhere to go.
  if (!documents_->ActiveDocument())
    ShowNote("Add vertical TAB group: no window is open.");
  else
    ShowNote("Add vertical TAB group: the active window is alone in its tab group; open a second window there to move "
             "one into a new group.");
}

void MainWindow::ShowNote(const QString& text) {
  note_ = text;
  statusBar()->showMessage(note_);
}

void MainWindow::ClearNote() {
  if (note_.isEmpty()) return;
  QString shown = note_;
  note_.clear();
  // A status tip over a menu stays; the note gives way to the idle text.
  if (statusBar()->currentMessage() == shown) statusBar()->showMessage(kIdleText);
}

void MainWindow::OnExpandAllProperties() { gridView_->ToggleExpandAll(); }

void MainWindow::OnSortProperties() {
  gridView_->SetAlphabetic(!gridView_->IsAlphabetic());
  sortAction_->setChecked(gridView_->IsAlphabetic());
}

void MainWindow::EditPin(int pin, QPoint at) {
  ClearNote();
  CDev_Parent* d = CurrentDevice();
  if (!d || !dialogs_.pinDialog) return;
  PackageLayout layout;
  layout.Sync(d);
  // Only pins with something to choose open the dialog: a port pin or several names.
  if (!layout.PinOpensDialog(pin)) return;
  if (dialogs_.pinDialog(this, pin, at)) RefreshAll();
}

QWidget* MainWindow::PrintableDocument() const {
  QWidget* doc = documents_ ? documents_->ActiveDocument() : nullptr;
  if (qobject_cast<PackageView*>(doc) || dynamic_cast<SourceViewBase*>(doc)) return doc;
  return nullptr;
}

void MainWindow::UpdatePrintActions() {
  const bool printable = PrintableDocument() != nullptr;
  for (QAction* a : {print_, printPreview_})
    if (a) a->setEnabled(printable);
}

QPrinter& MainWindow::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

bool MainWindow::PrintActive(QPrinter* printer) {
  QWidget* doc = PrintableDocument();
  if (auto* pv = qobject_cast<PackageView*>(doc)) return pv->Print(printer) > 0;
  if (auto* sv = dynamic_cast<SourceViewBase*>(doc)) {
    sv->Print(printer);
    return true;
  }
  return false;
}

bool MainWindow::PrintActiveToPdf(const QString& pdfPath) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdfPath);
  return PrintActive(&printer);
}

void MainWindow::OnApplicationLook(int id) {
  look_ = id;
  QPalette palette = ApplyApplicationLook(id);
  // Drawn in the look's own text colour, so it shows on light and dark panes alike.
  if (expandAll_) expandAll_->setIcon(ExpandAllIcon(palette.color(QPalette::WindowText)));
  if (lookGroup_)
    for (QAction* a : lookGroup_->actions()) a->setChecked(a->data().toInt() == id);
  SaveApplicationLook(id);
}
