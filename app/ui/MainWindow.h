// The program's main window: tabbed documents, the project tree, output and property panes,
// the menus, and the frame's part of the global refresh.
#pragma once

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
class WindowLayout;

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

 private:
  class Frame;
  void BuildMenus();
  void BuildPanes();
  // The room the panes and the package drawing are given, and its keeping (WindowLayout).
  void SaveLayout();
  void AddDocument(QWidget* doc, const QString& title);
  void OnTreeActivated(QTreeWidgetItem* item);
  void UpdateSingleMultiText();
  // Print and Print Preview are on exactly while the active window prints.
  void UpdatePrintActions();
  bool PrintActive(QPrinter* printer);
  // The printer of this session, made at the first print: what Print Setup, Print and Print
  // Preview choose of it (printer, paper, orientation) holds for the prints after.
  QPrinter& Printer();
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
  std::unique_ptr<QPrinter> printer_;
  DocumentArea* documents_ = nullptr;
  ElidedLabel* caption_ = nullptr;
  QWidget* captionBar_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTabWidget* outputTabs_ = nullptr;
  QListWidget* warnings_ = nullptr;
  QListWidget* notConnected_ = nullptr;
  QDockWidget* outDock_ = nullptr;
  WindowLayout* layout_ = nullptr;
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
  int look_ = kDefaultApplicationLook;
  int treeRebuilds_ = 0;
  QString note_;
};
