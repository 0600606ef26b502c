#include "app/ui/WindowLayout.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "app/ui/DocumentArea.h"
#include "app/ui/PackageView.h"

namespace {
QSettings Profile() { return QSettings("Yvor Dozuvevuvorev", "Brenlo"); }

// Below these widths a side pane no longer shows what it is for: File View a project's names,
// Properties an item's name beside its value.
constexpr int kFileViewUsable = 150;
constexpr int kPropertiesUsable = 260;
constexpr int kFileViewWidth = 200;
constexpr int kPropertiesWidth = 320;
// The header's group keeps this much of its width at a first start before the window and the
// side panes give the package window room; only what they can't give comes from below it.
constexpr int kHeaderGroupWidth = 200;
}  // namespace

WindowLayout::WindowLayout(QMainWindow* window, DocumentArea* documents, Panes panes,
                           std::function<PackageView*()> packageView)
    : QObject(window),
      w_(window),
      documents_(documents),
      packageView_(std::move(packageView)),
      fileDock_(panes.files),
      propDock_(panes.properties),
      outDock_(panes.output),
      outputTabs_(panes.outputTabs),
      warnings_(panes.warnings),
      notConnected_(panes.notConnected) {
  // Two lines are enough to see that there are warnings: a first start may lower the pane so far
  // to show a tall chip whole (and further where it must, ShortenOutputPane).
  for (QListWidget* l : {warnings_, notConnected_}) l->setMinimumHeight(OutputListHeight(2));
  // The pane's title beside its tabs while it is folded to them.
  foldedTitle_ = new QLabel("Output", outputTabs_);
  foldedTitle_->setContentsMargins(8, 0, 8, 0);
  outputTabs_->setCornerWidget(foldedTitle_, Qt::BottomRightCorner);
  foldedTitle_->hide();
  panes_ = {{fileDock_, kFileViewUsable, kFileViewWidth}, {propDock_, kPropertiesUsable, kPropertiesWidth}, {outDock_, 0, 0}};
  for (const PaneRoom& pane : panes_) pane.dock->installEventFilter(this);
  // The edges between the panes and the documents are the window's own, not widgets: a drag of
  // one starts with a press on the window where no child is.
  w_->installEventFilter(this);
}

int WindowLayout::EngineerSized(const QDockWidget* dock) const {
  const auto it = engineerSized_.find(dock);
  return it == engineerSized_.end() ? 0 : it->second;
}

void WindowLayout::MakeRoomForTheDrawing() {
  roomForDrawingPending_ = true;
  QTimer::singleShot(0, this, [this] { MakeRoomNow(); });
}

void WindowLayout::ShowWarningCount(int warnings) {
  shownWarnings_ = warnings;
  UpdateOutputTitle();
}

void WindowLayout::SizeDocks(const QList<QDockWidget*>& docks, const QList<int>& sizes, Qt::Orientation across) {
  // The dock layout applies sizes when it next lays out: done here, so that the panes' resizes
  // are known to be the program's own, not the engineer's.
  sizingPanes_ = true;
  w_->resizeDocks(docks, sizes, across);
  QApplication::sendPostedEvents(w_, QEvent::LayoutRequest);
  sizingPanes_ = false;
}

void WindowLayout::SizePanesForFirstStart() {
  // Wide enough for the project's names on the left and for names and values on the right.
  SizeDocks({fileDock_, propDock_}, {kFileViewWidth, kPropertiesWidth}, Qt::Horizontal);
  SizeDocks({outDock_}, {140}, Qt::Vertical);
  panesSized_ = true;
  // Once the dock layout has taken those sizes (the package window may open later).
  QTimer::singleShot(0, this, [this] { MakeRoomNow(); });
}

void WindowLayout::MakeRoomNow() {
  PackageView* view = packageView_();
  if (!roomForDrawingPending_ || !panesSized_ || !view || !view->isVisible()) return;
  roomForDrawingPending_ = false;
  roomMade_ = true;
  MakeRoomForTheDrawing(0);
}

void WindowLayout::MakeRoomForTheDrawing(int step) {
  PackageView* view = packageView_();
  if (!view) return;
  // Each step measures what the one before laid out: the window's and the panes' new sizes reach
  // the widgets only through the event loop. A chip that can't get the room it needs one way
  // needs that way's scroll bar, and the room of the bar the other way.
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QSize wanted = view->RoomWanted();
  int across = wanted.width() - view->Room().width();
  int down = wanted.height() - view->Room().height();
  if (across <= 0 && down <= 0) {
    // A step measured before the window had its last size, or with a bar the drawing no longer
    // needs, may have taken more than the drawing needs.
    GiveBackWhatTheDrawingLeaves(view);
    return;
  }
  switch (step) {
    case 0:
      // A header's group already below its useful width gets it back from the window as well.
      headerBeforeGrowth_ = documents_->OthersWidth(view);
      across -= headerBeforeGrowth_ < kHeaderGroupWidth ? headerBeforeGrowth_ - kHeaderGroupWidth
                                                        : documents_->RoomBeside(view, kHeaderGroupWidth);
      GrowWindow(std::max(0, across), std::max(0, down));
      break;
    case 1:
      // Down, the package window first takes its group's whole height (its tab goes while it is
      // the group's only document), then the output pane's lines.
      if (down > 0 && documents_->TakeWholeGroup(view)) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        down = view->RoomWanted().height() - view->Room().height();
      }
      if (down > 0) ShortenOutputPane(down);
      // The groups share what the window grew by: the header's share goes back to the drawing.
      if (across > 0) documents_->WidenGroupOf(view, across, std::min(kHeaderGroupWidth, headerBeforeGrowth_));
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      across = view->RoomWanted().width() - view->Room().width();
      if (across > 0) documents_->WidenGroupOf(view, across, 0);
      break;
    case 2:
      if (across > 0) NarrowSidePanes(across);
      break;
    default:
      // What the side panes gave went to both groups.
      if (across > 0) documents_->WidenGroupOf(view, across, 0);
      GiveBackWhatTheDrawingLeaves(view);
      return;
  }
  QTimer::singleShot(0, this, [this, step] { MakeRoomForTheDrawing(step + 1); });
}

void WindowLayout::GrowWindow(int wider, int taller) {
  if (placedByProfile_ || w_->isMaximized() || w_->isFullScreen() || (wider <= 0 && taller <= 0)) return;
  // At most as large as the screen's available area, less the frame the window manager adds.
  const QRect avail = w_->screen()->availableGeometry();
  const QSize frame = w_->frameGeometry().size() - w_->geometry().size();
  const int growX = std::clamp(avail.width() - frame.width() - w_->width(), 0, std::max(0, wider));
  const int growY = std::clamp(avail.height() - frame.height() - w_->height(), 0, std::max(0, taller));
  if (growX == 0 && growY == 0) return;
  const QSize grown = w_->size() + QSize(growX, growY);
  w_->resize(grown);
  // Centred where it grew; the frame's size is the one it had.
  QPoint at = w_->pos();
  if (growX > 0) at.setX(avail.left() + (avail.width() - grown.width() - frame.width()) / 2);
  if (growY > 0) at.setY(avail.top() + (avail.height() - grown.height() - frame.height()) / 2);
  w_->move(at);
  FitIntoScreen();
  KeepProgramsSize();
}

void WindowLayout::ShortenOutputPane(int pixels) {
  if (outDock_->isFloating() || !outDock_->isVisible() || w_->dockWidgetArea(outDock_) != Qt::BottomDockWidgetArea) return;
  if (EngineerSized(outDock_)) return;
  auto least = [this] {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return std::max(outDock_->minimumSizeHint().height(), outDock_->minimumHeight());
  };
  int floor = least();
  // Where two lines of its lists are not room enough, one line is; where that is not either, the
  // pane collapses to its title, and the engineer who wants its lines drags its edge up. The
  // drawing's text stays readable.
  if (outDock_->height() - floor < pixels && warnings_->minimumHeight() > OutputListHeight(1)) {
    for (QListWidget* l : {warnings_, notConnected_}) l->setMinimumHeight(OutputListHeight(1));
    floor = least();
  }
  if (outDock_->height() - floor < pixels && !outputFolded_) {
    // Folded to its title and its tabs (whole, so the engineer sees what the pane holds); its
    // title then counts the warnings the lists can't show.
    FoldOutputPane();
    floor = least();
    pixels = outDock_->height() - floor;
  }
  const int give = std::clamp(outDock_->height() - floor, 0, pixels);
  if (give <= 0) return;
  if (outputBeforeRoom_ == 0) outputBeforeRoom_ = outDock_->height();
  SizeDocks({outDock_}, {outDock_->height() - give}, Qt::Vertical);
}

void WindowLayout::GiveOutputPaneItsLinesBack(PackageView* view) {
  if (outputBeforeRoom_ <= outDock_->height() || outDock_->isFloating() || !outDock_->isVisible()) return;
  if (EngineerSized(outDock_)) return;
  // A window manager may size the window only after the pane was lowered for the window's old
  // size: what the drawing does not need goes back to the pane.
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const int spare = view->Room().height() - view->RoomWanted().height();
  const int back = std::min(spare, outputBeforeRoom_ - outDock_->height());
  if (back <= 0) return;
  const int height = outDock_->height() + back;
  if (outputFolded_ || height == outputBeforeRoom_) {
    // A folded pane unfolds whole, title and a line at least, or stays folded: its folded look
    // with lines below its tabs would show neither its title bar nor that it could be unfolded.
    // Given all it had, it has its two lines again.
    UnfoldOutputPane(height);
    if (outputFolded_) return;
  }
  if (height == outputBeforeRoom_) outputBeforeRoom_ = 0;
  SizeDocks({outDock_}, {height}, Qt::Vertical);
}

void WindowLayout::FoldOutputPane() {
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  unfoldedBase_ = outDock_->minimumSizeHint().height() - warnings_->minimumHeight();
  outputFolded_ = true;
  // Its title moves onto the row of its tabs: a line more for the drawing. The bar left in its
  // place is of no height; a widget without a layout would tell the dock none (-1), and the
  // dock would keep a pixel less than the tabs' row.
  auto* bar = new QWidget(outDock_);
  (new QHBoxLayout(bar))->setContentsMargins(0, 0, 0, 0);
  outDock_->setTitleBarWidget(bar);
  foldedTitle_->show();
  for (QListWidget* l : {warnings_, notConnected_}) l->setMinimumHeight(0);
  outputTabs_->setMinimumHeight(outputTabs_->tabBar()->sizeHint().height());
  UpdateOutputTitle();
}

int WindowLayout::LeastHeightWithLines(int lines) const {
  // Reckoned from the least heights as they are, the pane left as it is: the output pane's least
  // height adds to the window's, and the lists' to the pane's.
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const int pane = outDock_->minimumSizeHint().height();
  const int unfolded = outputFolded_ ? unfoldedBase_ : pane - warnings_->minimumHeight();
  return w_->minimumSizeHint().height() - pane + unfolded + OutputListHeight(lines);
}

void WindowLayout::UnfoldOutputPane(int height) {
  const int before = outDock_->height();
  // No more lines than the window at its least size holds inside the screen's available area:
  // weighed before the pane changes, as a least size larger than the window makes it grow at once.
  const int room = Room().height();
  int most = 0;
  for (int lines : {2, 1})
    if (LeastHeightWithLines(lines) <= room) {
      most = lines;
      break;
    }
  if (most == 0) {
    if (!outputFolded_) FoldOutputPane();
    UpdateOutputTitle();
    return;
  }
  if (outputFolded_) {
    outputFolded_ = false;
    if (QWidget* bar = outDock_->titleBarWidget()) {
      outDock_->setTitleBarWidget(nullptr);
      bar->deleteLater();
    }
    foldedTitle_->hide();
  }
  outputTabs_->setMinimumHeight(0);
  // Two lines of its lists where the height holds them, else one; where it holds not even one
  // below its title, the pane stays folded.
  for (int lines : {2, 1}) {
    if (lines > most) continue;
    for (QListWidget* l : {warnings_, notConnected_}) l->setMinimumHeight(OutputListHeight(lines));
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (height >= outDock_->minimumSizeHint().height()) break;
    if (lines > 1) continue;
    // The dock layout made the pane as tall as its title and line need: it gets its height back.
    FoldOutputPane();
    if (outDock_->height() != before) SizeDocks({outDock_}, {before}, Qt::Vertical);
  }
  UpdateOutputTitle();
}

void WindowLayout::UpdateOutputTitle() {
  const QString title = outputFolded_ && shownWarnings_ > 0
                            ? QString("Output (%1 warning%2)").arg(shownWarnings_).arg(shownWarnings_ == 1 ? "" : "s")
                            : QString("Output");
  if (outDock_->windowTitle() != title) outDock_->setWindowTitle(title);
  if (foldedTitle_->text() != title) foldedTitle_->setText(title);
}

int WindowLayout::OutputListHeight(int lines) const {
  return lines * warnings_->fontMetrics().lineSpacing() + 2 * warnings_->frameWidth();
}

void WindowLayout::NarrowSidePanes(int pixels) {
  // File View first; a pane the engineer sized keeps its width. Both panes are given their
  // widths: the dock layout would otherwise bring back the widths the first start asked for
  // where the window has grown since.
  QList<QDockWidget*> docks;
  QList<int> widths;
  for (PaneRoom& pane : panes_) {
    if (!pane.usable || pane.dock->isFloating() || !pane.dock->isVisible()) continue;
    const int give = EngineerSized(pane.dock) ? 0 : std::clamp(pane.dock->width() - pane.usable, 0, pixels);
    pixels -= give;
    docks << pane.dock;
    widths << pane.dock->width() - give;
  }
  if (!docks.isEmpty()) SizeDocks(docks, widths, Qt::Horizontal);
}

int WindowLayout::Across(QDockWidget* dock, QSize size) const {
  const Qt::DockWidgetArea area = w_->dockWidgetArea(dock);
  return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea ? size.width() : size.height();
}

bool WindowLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == w_->windowHandle()) {
    // A window manager that frames the window where it stands sends no move: the window learns
    // its frame by the time it is exposed.
    if (event->type() == QEvent::Expose) FitWhileFraming();
    return QObject::eventFilter(watched, event);
  }
  if (watched == w_) {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* e = static_cast<QMouseEvent*>(event);
      dragging_ = e->button() == Qt::LeftButton && !w_->childAt(e->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease) {
      dragging_ = false;
    }
    return QObject::eventFilter(watched, event);
  }
  if (event->type() == QEvent::Resize) {
    for (PaneRoom& pane : panes_) {
      if (watched != pane.dock || pane.dock->isFloating()) continue;
      const auto* e = static_cast<QResizeEvent*>(event);
      // Only a pane's size across its dock area is its own: a side pane grows taller and lower
      // with the output pane.
      if (e->oldSize().isValid() && Across(pane.dock, e->size()) == Across(pane.dock, e->oldSize())) continue;
      // A pane resized while the engineer drags its edge is the engineer's. Any other size is
      // the program's or the dock layout's, and kept as the size to come back to: the dock
      // layout sizes the panes before the window hears of its own new size, so a pane resized
      // while the window keeps its size was sized on purpose; one resized with the window was
      // squeezed (or given room) by it, and keeps the size it had before. So was one made
      // smaller while the documents had less than their least room: the layout took it for them
      // (a window opened in the documents' area asks for more).
      const QSize documents = w_->centralWidget()->size();
      const QSize documentsLeast = w_->centralWidget()->minimumSizeHint().expandedTo(w_->centralWidget()->minimumSize());
      const bool forTheDocuments = e->oldSize().isValid() &&
                                   Across(pane.dock, e->size()) < Across(pane.dock, e->oldSize()) &&
                                   Across(pane.dock, documents) <= Across(pane.dock, documentsLeast);
      if (dragging_ && !sizingPanes_ && w_->size() == settledSize_) {
        pane.wanted = engineerSized_[pane.dock] = Across(pane.dock, e->size());
        // The engineer who drags the folded output pane open gets its title and lines back.
        if (pane.dock == outDock_ && outputFolded_ && e->size().height() > e->oldSize().height())
          QTimer::singleShot(0, this, [this] { UnfoldOutputPane(); });
      } else if (w_->size() == settledSize_ && (sizingPanes_ || !forTheDocuments)) {
        if (!EngineerSized(pane.dock)) pane.wanted = Across(pane.dock, e->size());
      } else if (pane.wanted < 0 && e->oldSize().isValid())
        pane.wanted = Across(pane.dock, e->oldSize());
    }
  }
  return QObject::eventFilter(watched, event);
}

void WindowLayout::GivePanesTheirRoomBack() {
  // A window grows by its documents' area alone, and a saved layout comes back as it was: a pane
  // once squeezed would stay so. Only a pane left docked is resized, and never at the cost of the
  // documents' own least width (the dock layout keeps that).
  QList<QDockWidget*> docks[2];
  QList<int> sizes[2];
  for (const PaneRoom& pane : panes_) {
    const Qt::DockWidgetArea area = w_->dockWidgetArea(pane.dock);
    if (!pane.dock->isVisible() || pane.dock->isFloating() || area == Qt::NoDockWidgetArea) continue;
    const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    const int sized = EngineerSized(pane.dock);
    int want = sized ? sized : pane.wanted;
    // Only a pane the engineer sized keeps a width too narrow for its content.
    if (side && pane.usable && want < pane.usable && !sized) want = pane.firstStart;
    if (want <= Across(pane.dock, pane.dock->size())) continue;
    // A folded output pane given lines unfolds whole, or stays as it is.
    if (pane.dock == outDock_ && outputFolded_) {
      UnfoldOutputPane(want);
      if (outputFolded_) continue;
    }
    docks[side ? 0 : 1] << pane.dock;
    sizes[side ? 0 : 1] << want;
  }
  if (!docks[0].isEmpty()) SizeDocks(docks[0], sizes[0], Qt::Horizontal);
  if (!docks[1].isEmpty()) SizeDocks(docks[1], sizes[1], Qt::Vertical);
  // The output pane's lines and the package window's tab, taken for a tall chip, come back (in
  // that order) as far as the window holds them besides the whole chip.
  if (PackageView* view = packageView_(); view && view->isVisible()) GiveBackWhatTheDrawingLeaves(view);
}

void WindowLayout::GiveBackWhatTheDrawingLeaves(PackageView* view) {
  GiveOutputPaneItsLinesBack(view);
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const int tab = documents_->HiddenTabHeight(view);
  if (tab > 0 && view->RoomWanted(view->Room() - QSize(0, tab)).height() <= view->Room().height() - tab)
    documents_->GiveTabBack(view);
}

void WindowLayout::WindowResized(QResizeEvent* e) {
  settledSize_ = w_->size();
  // Once the dock layout has taken the new size.
  if (w_->isVisible() && e->oldSize().isValid() &&
      (e->size().width() > e->oldSize().width() || e->size().height() > e->oldSize().height()))
    QTimer::singleShot(0, this, [this] { GivePanesTheirRoomBack(); });
  FitWhileFraming();
}

void WindowLayout::WindowMoved() { FitWhileFraming(); }

namespace {
// How long after the first show the window manager is taken to be still framing the window.
constexpr int kFramingMs = 2000;
}  // namespace

void WindowLayout::FitWhileFraming() {
  // A window manager adds its frame (and learns its size) only once the window shows, and then
  // moves the window by it: a window restored to fill the screen would leave its status bar
  // below the edge. The engineer's own moves and sizes come later and are left alone; a window
  // whose least size no longer fits (the frame took the room of the output pane's lines) is
  // fitted whoever sized it.
  if (!w_->isVisible() || !framing_.isValid() || framing_.elapsed() > kFramingMs) return;
  SizedByTheProgram();  // a size the layout gives is known as the program's when it comes
  QTimer::singleShot(0, this, [this] {
    if (!SizedByTheProgram() && LeastSizeFits()) return;
    const QSize before = w_->size();
    FitIntoScreen();
    const bool shrank = w_->size() != before;
    KeepProgramsSize();
    // A frame known only now took some of the room the package window was given.
    if (shrank && roomMade_) QTimer::singleShot(0, this, [this] { MakeRoomForTheDrawing(1); });
  });
}

void WindowLayout::KeepProgramsSize() {
  restoredSize_ = w_->size();
  if (!shownOnce_ || framing_.elapsed() <= kFramingMs)
    programsSizes_.insert({restoredSize_.width(), restoredSize_.height()});
}

bool WindowLayout::SizedByTheProgram() {
  const QSize size = w_->size(), least = w_->minimumSize();
  // The layout makes a window as large as its least size where the size given was smaller.
  if ((size.width() > restoredSize_.width() && size.width() == least.width()) ||
      (size.height() > restoredSize_.height() && size.height() == least.height()))
    programsSizes_.insert({size.width(), size.height()});
  // A window manager's late answer to an earlier request gives back a size the program had.
  return size == restoredSize_ || programsSizes_.count({size.width(), size.height()}) > 0;
}

void WindowLayout::WindowShown() {
  if (!shownOnce_) {
    shownOnce_ = true;
    framing_.start();
    if (QWindow* window = w_->windowHandle()) window->installEventFilter(this);
    // Only a shown window knows the frame around it: the size the profile gave is fitted once
    // more with it (a size set since by the program itself is left as it is).
    FitWhileFraming();
    // A layout saved with squeezed panes is not taken as it was.
    if (!firstStart_) QTimer::singleShot(0, this, [this] { GivePanesTheirRoomBack(); });
  }
  // Without a first start's sizes to wait for, the package window may get its room at once.
  if (!firstStart_) panesSized_ = true;
  if (!firstStart_) return;
  firstStart_ = false;
  roomForDrawingPending_ = true;
  // The dock layout takes widths only once the window has its size on screen.
  QTimer::singleShot(0, this, [this] { SizePanesForFirstStart(); });
}

void WindowLayout::Restore() {
  QSettings s = Profile();
  QByteArray geometry = s.value("PaneLayout/Geometry").toByteArray();
  QByteArray state = s.value("PaneLayout/State").toByteArray();
  const bool placed = !geometry.isEmpty() && w_->restoreGeometry(geometry);
  placedByProfile_ = placed;
  bool panes = !state.isEmpty() && w_->restoreState(state);
  if (!placed) {
    // First start: most of the screen, centred on it.
    QRect avail = w_->screen()->availableGeometry();
    w_->resize(avail.width() * 9 / 10, avail.height() * 9 / 10);
    w_->move(avail.center() - QPoint(w_->width() / 2, w_->height() / 2));
  }
  // A size kept from a larger screen (or from a window once pushed past this one) would open
  // the window partly off the screen, its panes and bars out of reach.
  FitIntoScreen();
  KeepProgramsSize();
  firstStart_ = !panes;
  // The sizes the engineer gave panes, which the layout may hold squeezed by a smaller window.
  if (panes)
    for (const QString& entry : s.value("PaneLayout/Sized").toStringList()) {
      const QString name = entry.section('=', 0, 0);
      const int wanted = entry.section('=', 1).toInt();
      for (PaneRoom& pane : panes_)
        if (pane.dock->objectName() == name && wanted > 0) pane.wanted = engineerSized_[pane.dock] = wanted;
    }
}

QSize WindowLayout::Room() const {
  // Less the frame the window manager adds (none known before the window is first shown).
  return w_->screen()->availableGeometry().size() - (w_->frameGeometry().size() - w_->geometry().size());
}

bool WindowLayout::LeastSizeFits() const {
  // As the layout last set it: the window's steps lay it out through the event loop.
  const QSize least = w_->minimumSize(), room = Room();
  return least.width() <= room.width() && least.height() <= room.height();
}

void WindowLayout::FitLeastSize() {
  // The side panes and the documents shrink and scroll down to a size every screen holds; the
  // output pane's lines are what may still be too many for a small or scaled one.
  if (LeastSizeFits() || outputFolded_ || !outDock_->isVisibleTo(w_) || outDock_->isFloating()) return;
  FoldOutputPane();
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void WindowLayout::FitIntoScreen() {
  if (w_->isMaximized() || w_->isFullScreen()) return;
  FitLeastSize();
  const QRect avail = w_->screen()->availableGeometry();
  const QSize most = Room().expandedTo(w_->minimumSize());
  if (w_->width() > most.width() || w_->height() > most.height()) w_->resize(w_->size().boundedTo(most));
  QRect at = w_->frameGeometry();
  at.moveLeft(std::clamp(at.left(), avail.left(), std::max(avail.left(), avail.right() + 1 - at.width())));
  at.moveTop(std::clamp(at.top(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - at.height())));
  if (at.topLeft() != w_->frameGeometry().topLeft()) w_->move(at.topLeft());
}

void WindowLayout::Save() {
  // The next start opens with what is kept here: never more than the screen holds.
  FitIntoScreen();
  QSettings s = Profile();
  s.setValue("PaneLayout/Geometry", w_->saveGeometry());
  s.setValue("PaneLayout/State", w_->saveState());
  QStringList sized;
  for (const auto& [dock, size] : engineerSized_) sized << dock->objectName() + '=' + QString::number(size);
  s.setValue("PaneLayout/Sized", sized);
}

