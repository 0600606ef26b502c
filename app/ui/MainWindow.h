// The program's main window: tabbed documents, the project tree, output and property panes,
// the menus, and the frame's part of the global refresh.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPoint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Shell.h"
#include "app/ui/Look.h"
#include "platform/PropertyGrid.h"

class QAction;
class QActionGroup;
class QPrinter;
class QComboBox;
class QLabel;
class QListWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class DocumentArea;
class ElidedLabel;
class GeneratedSourceView;
class PackageView;
class QDockWidget;
class PropertyGridView;
class TextFileView;

// The modal steps a test replaces so nothing ever waits for a click. (The project selection
// runs through the shell's start dialog runner.)
struct ShellDialogs {
  // The pin dialog for pin `pin` of the current device at a screen point; true on OK.
  std::function<bool(QWidget* parent, int pin, QPoint at)> pinDialog;
  std::function<void(QWidget* parent)> about;
};

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(ShellDialogs dialogs = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The rest of the start-up once the window is shown: the first refresh now, and 100 ms
  // later the caption, the device header and the package window.
  void StartUp();
  bool StartUpPending() const { return startUpPending_; }
  void FinishStartUp();

  // The desktop ends the program (a signal, the end of the session, the display lost): an edit
  // still in the grid is finished and the working data is saved as closing saves it. No one may
  // be there to answer, so a failed save is told in the output pane and on stderr, never asked
  // about, and the working data is kept among the user's own records instead. False when the save
  // failed.
  bool SaveAsTheDesktopEnds();
  // Saves so, then closes without a question.
  void CloseAsTheDesktopEnds();

  // ---- What the shell's flows ask of the window ---------------------------------------
  void RepaintViews();
  void ShowOutput(const std::vector<std::string>& lines);
  void FillFileView(const TreeItem& root);
  void SetCaptionText(const std::string& text);
  Shell& GetShell() { return *shell_; }

  // ---- Opening windows --------------------------------------------------------------
  void OpenProjectItem(const std::string& text) { shell_->OpenProjectItem(text); }
  bool OpenTextFileView(const std::string& path);
  bool OpenGeneratedFileView(const std::string& fileName);
  bool OpenPackageView();
  void CloseGeneratedFileView(const std::string& fileName);
  TextFileView* FindTextFileView(const std::string& path) const;
  GeneratedSourceView* FindGeneratedFileView(const std::string& fileName) const;
  PackageView* FindPackageView() const;

  // ---- Commands -----------------------------------------------------------------------
  void OnNewOrLoadProject();
  void OnSingleMultiFiles();
  void OnGenerateSource();
  void OnCallKeil();
  void OnAbout();
  void OnApplicationLook(int id);
  int ApplicationLook() const { return look_; }
  void OnExpandAllProperties();
  void OnSortProperties();
  // "Add vertical TAB group": the active window into a new group on the right, or a word in the
  // status bar on why it stays.
  void OnAddVerticalTabGroup();
  // A word for the engineer in the status bar: it stays until the next edit or command.
  void ShowNote(const QString& text);
  void ClearNote();
  // Prints the active package window (or source window) to a PDF file without a dialog.
  bool PrintActiveToPdf(const QString& pdfPath);
  // The active window when it is one that prints, else nullptr.
  QWidget* PrintableDocument() const;
  // The pin dialog for pin `pin`, as a double click at `at` in the package view opens it.
  void EditPin(int pin, QPoint at);

  // ---- Parts the tests look at -----------------------------------------------------------
  DocumentArea* Documents() const { return documents_; }
  PropertyGridView* Grid() const { return gridView_; }
  CPropertyGrid* GridModel() { return &gridModel_; }
  QTreeWidget* ProjectTree() const { return tree_; }
  QListWidget* WarningList() const { return warnings_; }
  // The whole caption line; the label may show it shortened.
  QString CaptionText() const;
  QLabel* CaptionLabel() const;
  QAction* SingleMultiAction() const { return singleMulti_; }
  QAction* CaptionBarAction() const { return captionBarAction_; }
  int TreeRebuildCount() const { return treeRebuilds_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Frame;
  void BuildMenus();
  void BuildPanes();
  void RestoreLayout();
  void SizePanesForFirstStart();
  // A start or an opened project gives the package window the room its drawing needs at its
  // smallest size, across and down: across from the header's group as far as that keeps a useful
  // width, then from a window as wide as the screen allows, the rest of the header's group, and
  // last from side panes no wider than they need to be; down from a window as tall as the screen
  // allows, then from the package window's tab (while it is alone in its group), then from the
  // output pane down to two lines of its lists and, where that is not enough, one line or its
  // title alone. A pane the engineer sized gives nothing.
  void MakeRoomForTheDrawing();
  void MakeRoomForTheDrawing(int step);
  // The window up to `wider` wider and `taller` taller, as far as the screen's available area
  // allows.
  void GrowWindow(int wider, int taller);
  // The output pane up to `pixels` lower, not below two lines of its lists unless one line or,
  // failing that, its title alone makes the room; not when the engineer sized it.
  void ShortenOutputPane(int pixels);
  // Back to the output pane, up to the height it had before it was lowered for the drawing,
  // what the drawing does not need of the package window's height.
  void GiveOutputPaneItsLinesBack(PackageView* view);
  // The height of an output list that shows `lines` lines.
  int OutputListHeight(int lines) const;
  // The output pane's title above its tabs again, and its lists' least height.
  void UnfoldOutputPane();
  // "Output", or while the pane is folded to its title and tabs, the warnings it holds.
  void UpdateOutputTitle();
  // The side panes `pixels` narrower together, none below the width it needs and none the
  // engineer sized.
  void NarrowSidePanes(int pixels);
  // Sizes panes as the program's own step (resizeDocks, applied at once).
  void SizeDocks(const QList<QDockWidget*>& docks, const QList<int>& sizes, Qt::Orientation across);
  // Gives each pane the size it had before the window squeezed it, as far as the window has room;
  // a side pane squeezed below the width its content needs (by a layout saved so) gets its
  // first-start width.
  void GivePanesTheirRoomBack();
  // The size of a docked pane across its dock area: the width of a side pane, the height of the
  // output pane.
  int Across(QDockWidget* dock, QSize size) const;
  void SaveLayout();
  // Shrinks the window to the screen's available area and moves it inside.
  void FitIntoScreen();
  // While the window manager frames and places a window just shown with the profile's size,
  // fits it again at each step.
  void FitWhileFraming();
  void AddDocument(QWidget* doc, const QString& title);
  void OnTreeActivated(QTreeWidgetItem* item);
  void UpdateSingleMultiText();
  // Print and Print Preview are on exactly while the active window prints.
  void UpdatePrintActions();
  bool PrintActive(QPrinter* printer);
  void ShowTreeContextMenu(const QPoint& pos);
  void ShowOutputContextMenu(QListWidget* list, const QPoint& pos);
  // Every end of the editing first finishes an edit still in the grid, as moving to another row
  // does; where its value was not taken as typed, the engineer is told in a message (`byHand`) or,
  // where no one may be there to read one, on stderr.
  void FinishEditing(bool byHand);

  ShellDialogs dialogs_;
  CPropertyGrid gridModel_;
  std::unique_ptr<Frame> frame_;
  std::unique_ptr<Shell> shell_;
  DocumentArea* documents_ = nullptr;
  ElidedLabel* caption_ = nullptr;
  QWidget* captionBar_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTabWidget* outputTabs_ = nullptr;
  QListWidget* warnings_ = nullptr;
  QListWidget* notConnected_ = nullptr;
  PropertyGridView* gridView_ = nullptr;
  QComboBox* propertyKind_ = nullptr;
  QAction* singleMulti_ = nullptr;
  QAction* captionBarAction_ = nullptr;
  QAction* sortAction_ = nullptr;
  QAction* verticalTabGroup_ = nullptr;
  QAction* expandAll_ = nullptr;
  QAction* print_ = nullptr;
  QAction* printPreview_ = nullptr;
  QActionGroup* lookGroup_ = nullptr;
  bool startUpPending_ = true;
  bool closing_ = false;
  bool firstStart_ = false;  // no saved layout: the panes get their widths once shown
  bool shownOnce_ = false;
  QSize restoredSize_;  // the size the profile gave, fitted once more when the frame is known
  QElapsedTimer framing_;  // since the window was first shown
  QDockWidget* fileDock_ = nullptr;
  QDockWidget* propDock_ = nullptr;
  QDockWidget* outDock_ = nullptr;
  // Each pane's size across its dock area as last set while the window kept its size: by the
  // engineer, a first start or a restored layout; -1 before it is known.
  struct PaneRoom {
    QDockWidget* dock = nullptr;
    int usable = 0, firstStart = 0;  // widths of a side pane; 0 for the output pane
    int wanted = -1;
    bool engineers = false;  // `wanted` is a size the engineer gave it
  };
  std::vector<PaneRoom> panes_;
  QSize settledSize_;  // the window's size the panes were last laid out for
  bool roomForDrawingPending_ = false;  // a first start, until the package window has its room
  bool panesSized_ = false;  // the first start's pane sizes are set
  bool sizingPanes_ = false;  // the program itself is sizing panes
  int headerBeforeGrowth_ = 0;  // the other groups' width before the window grew for the drawing
  bool roomMade_ = false;  // the package window has been given room once
  int outputBeforeRoom_ = 0;  // the output pane's height before it was lowered for the drawing; 0: not lowered
  bool outputFolded_ = false;  // the output pane shows its title and tabs alone, on one row
  QLabel* foldedTitle_ = nullptr;
  int shownWarnings_ = 0;  // warnings in the output list
  bool panesSettled_ = false;  // the window has laid out the panes it was shown with
  int look_ = kDefaultApplicationLook;
  int treeRebuilds_ = 0;
  QString note_;
};
