// The main window's room and the keeping of it: the window's size at a first start and the panes'
// widths, the room the package window is given for its chip (why a chip opens whole, or at the
// floor with scroll bars), the output pane folded to its tabs and unfolded again, the sizes the
// engineer gave panes, and the window and its panes as they come back at the next start.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSize>

#include <functional>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

class DocumentArea;
class QMainWindow;
class PackageView;
class QDockWidget;
class QLabel;
class QListWidget;
class QMoveEvent;
class QResizeEvent;
class QTabWidget;

class WindowLayout : public QObject {
 public:
  // The panes of the window whose room this keeps.
  struct Panes {
    QDockWidget* files = nullptr;
    QDockWidget* properties = nullptr;
    QDockWidget* output = nullptr;
    QTabWidget* outputTabs = nullptr;
    QListWidget* warnings = nullptr;
    QListWidget* notConnected = nullptr;
  };
  // `packageView` finds the package window among the documents, nullptr while none is open.
  WindowLayout(QMainWindow* window, DocumentArea* documents, Panes panes, std::function<PackageView*()> packageView);

  // The window's place and its panes as the profile kept them, or a first start's: most of the
  // screen, centred on it.
  void Restore();
  void Save();
  // A start or an opened project gives the package window the room its drawing needs, once the
  // panes have their sizes and the package window shows.
  void MakeRoomForTheDrawing();
  // The warnings the output list holds, which the pane's title counts while it is folded.
  void ShowWarningCount(int warnings);

  // What the window hears of itself.
  void WindowShown();
  void WindowResized(QResizeEvent* e);
  void WindowMoved();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SizePanesForFirstStart();
  // A start or an opened project gives the package window the room its drawing needs at its
  // smallest size, across and down: across from the header's group as far as that keeps a useful
  // width, then from a window as wide as the screen allows, the rest of the header's group, and
  // last from side panes no wider than they need to be; down from a window as tall as the screen
  // allows, then from the package window's tab (while it is alone in its group), then from the
  // output pane down to two lines of its lists and, where that is not enough, one line or its
  // title alone. A pane the engineer sized gives nothing.
  void MakeRoomNow();
  void MakeRoomForTheDrawing(int step);
  // The window up to `wider` wider and `taller` taller, as far as the screen's available area
  // allows; never a window the profile placed, whose size and place are the engineer's.
  void GrowWindow(int wider, int taller);
  // The output pane up to `pixels` lower, not below two lines of its lists unless one line or,
  // failing that, its title alone makes the room; not when the engineer sized it.
  void ShortenOutputPane(int pixels);
  // Back to the output pane, up to the height it had before it was lowered for the drawing,
  // what the drawing does not need of the package window's height; then the package window's
  // tab, where the drawing stays whole without its row.
  void GiveBackWhatTheDrawingLeaves(PackageView* view);
  void GiveOutputPaneItsLinesBack(PackageView* view);
  // The height of an output list that shows `lines` lines.
  int OutputListHeight(int lines) const;
  // The output pane's title onto the row of its tabs, its lists of no least height.
  void FoldOutputPane();
  // The output pane's title above its tabs again, and its lists' least height as far as a pane of
  // `height` holds them and the window, at its least size with them, stays inside the screen's
  // available area; where not even one line below its title fits so, the pane stays folded.
  void UnfoldOutputPane(int height = std::numeric_limits<int>::max());
  // The window's least height with the output pane unfolded to `lines` lines of its lists.
  int LeastHeightWithLines(int lines) const;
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
  // The screen's available area less the window manager's frame.
  QSize Room() const;
  // Whether the window's least size fits that room.
  bool LeastSizeFits() const;
  // Where it does not, the output pane folds to its tabs.
  void FitLeastSize();
  // Shrinks the window to the screen's available area and moves it inside, its least size first.
  void FitIntoScreen();
  // While the window manager frames and places a window just shown with the profile's size,
  // fits it again at each step.
  void FitWhileFraming();
  // The window's size as the program gave it (the profile's, a first start's, one grown for a
  // chip or fitted into the screen).
  void KeepProgramsSize();
  // Whether the window has a size the program gave it, or the least size the layout made it as
  // large as; while the window manager frames the window, any it had so since it was shown.
  bool SizedByTheProgram();

  QMainWindow* w_;
  DocumentArea* documents_;
  std::function<PackageView*()> packageView_;
  QDockWidget* fileDock_;
  QDockWidget* propDock_;
  QDockWidget* outDock_;
  QTabWidget* outputTabs_;
  QListWidget* warnings_;
  QListWidget* notConnected_;
  QLabel* foldedTitle_ = nullptr;

  bool firstStart_ = false;  // no saved layout: the panes get their widths once shown
  bool placedByProfile_ = false;  // the window's size and place are the ones it had when it closed
  bool shownOnce_ = false;
  QSize restoredSize_;  // the size the profile gave, fitted once more when the frame is known
  std::set<std::pair<int, int>> programsSizes_;  // the sizes the program gave while framing
  QElapsedTimer framing_;  // since the window was first shown
  // Each pane's size across its dock area as last set while the window kept its size (by the
  // engineer, the program's steps or a restored layout), which it gets back after the window
  // squeezed it; -1 before it is known.
  struct PaneRoom {
    QDockWidget* dock = nullptr;
    int usable = 0, firstStart = 0;  // widths of a side pane; 0 for the output pane
    int wanted = -1;
  };
  std::vector<PaneRoom> panes_;
  // What the engineer sized: each pane's size across its dock area as the engineer last dragged
  // its edge; none for a pane left to the program. The one record of it, set only by the
  // engineer's own drags and kept in the profile: the program's own steps (a first start, room
  // for a chip, folding and unfolding the output pane) never set it, and never take from a pane
  // it holds.
  std::map<const QDockWidget*, int> engineerSized_;
  int EngineerSized(const QDockWidget* dock) const;
  bool dragging_ = false;  // the engineer holds the mouse on the window between its panes
  QSize settledSize_;  // the window's size the panes were last laid out for
  bool roomForDrawingPending_ = false;  // a first start, until the package window has its room
  bool panesSized_ = false;  // the first start's pane sizes are set
  bool sizingPanes_ = false;  // the program itself is sizing panes
  int headerBeforeGrowth_ = 0;  // the other groups' width before the window grew for the drawing
  bool roomMade_ = false;  // the package window has been given room once
  int outputBeforeRoom_ = 0;  // the output pane's height before it was lowered for the drawing; 0: not lowered
  bool outputFolded_ = false;  // the output pane shows its title and tabs alone, on one row
  int unfoldedBase_ = 0;  // the unfolded output pane's least height less its lists', as last folded
  int shownWarnings_ = 0;  // warnings in the output list
};
