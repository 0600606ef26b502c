#include "app/ui/DocumentArea.h"

#include <QApplication>
#include <QEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Qt gives a tab bar the least width of both its scroll buttons and some room between them,
// however few its tabs: a group holding the header alone kept more width than its one tab takes,
// width the package drawing beside it needs on a small screen. A bar asks for no more than its
// tabs take whole; tabs that don't fit scroll as before.
class GroupTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;
  QSize minimumSizeHint() const override {
    const QSize least = QTabBar::minimumSizeHint();
    return QSize(std::min(least.width(), sizeHint().width()), least.height());
  }
};

class Group : public QTabWidget {
 public:
  explicit Group(QWidget* parent) : QTabWidget(parent) { setTabBar(new GroupTabBar(this)); }
};
}  // namespace

DocumentArea::DocumentArea(QWidget* parent) : QWidget(parent) {
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setChildrenCollapsible(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);
  SetActiveGroup(NewGroup());
  // The group that holds the focus is the active one, whichever child took it.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    for (QWidget* w = now; w; w = w->parentWidget())
      for (QTabWidget* g : groups_)
        if (w == g) {
          SetActiveGroup(g);
          return;
        }
  });
}

QTabWidget* DocumentArea::NewGroup() {
  QTabWidget* g = new Group(splitter_);
  g->setDocumentMode(true);
  g->setTabsClosable(true);
  g->setMovable(true);
  g->installEventFilter(this);
  g->tabBar()->installEventFilter(this);
  connect(g, &QTabWidget::tabCloseRequested, this, [this, g](int i) { CloseDocument(g->widget(i)); });
  connect(g, &QTabWidget::currentChanged, this, [this, g](int) {
    if (g == active_) emit activeDocumentChanged(g->currentWidget());
  });
  splitter_->addWidget(g);
  groups_.push_back(g);
  // Side-by-side groups share the width evenly. The splitter takes one size per widget it
  // holds, in its own order: a shorter list leaves the last groups at whatever width is left.
  splitter_->setSizes(QList<int>(splitter_->count(), 1000));
  return g;
}

void DocumentArea::SetActiveGroup(QTabWidget* g) {
  if (active_ == g) return;
  active_ = g;
  emit activeDocumentChanged(ActiveDocument());
}

bool DocumentArea::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
    for (QTabWidget* g : groups_)
      if (watched == g || watched == g->tabBar()) SetActiveGroup(g);
  }
  return QWidget::eventFilter(watched, event);
}

void DocumentArea::AddDocument(QWidget* doc, const QString& title) {
  if (!active_) SetActiveGroup(groups_.empty() ? NewGroup() : groups_.front());
  int i = active_->addTab(doc, title);
  active_->setCurrentIndex(i);
  emit activeDocumentChanged(doc);
}

std::vector<QWidget*> DocumentArea::Documents() const {
  std::vector<QWidget*> out;
  for (QTabWidget* g : groups_)
    for (int i = 0; i < g->count(); ++i) out.push_back(g->widget(i));
  return out;
}

QWidget* DocumentArea::ActiveDocument() const { return active_ ? active_->currentWidget() : nullptr; }

int DocumentArea::GroupOf(QWidget* doc) const {
  for (size_t k = 0; k < groups_.size(); ++k)
    if (groups_[k]->indexOf(doc) >= 0) return static_cast<int>(k);
  return -1;
}

int DocumentArea::RoomBeside(QWidget* doc, int othersLeast) const {
  const int k = GroupOf(doc);
  if (k < 0) return 0;
  int room = 0;
  for (size_t other = 0; other < groups_.size(); ++other)
    if (static_cast<int>(other) != k)
      room += std::max(0, groups_[other]->width() - std::max(othersLeast, groups_[other]->minimumSizeHint().width()));
  return room;
}

int DocumentArea::OthersWidth(QWidget* doc) const {
  const int k = GroupOf(doc);
  int width = 0;
  for (size_t other = 0; other < groups_.size(); ++other)
    if (static_cast<int>(other) != k) width += groups_[other]->width();
  return width;
}

bool DocumentArea::TakeWholeGroup(QWidget* doc) {
  const int k = GroupOf(doc);
  if (k < 0) return false;
  QTabWidget* g = groups_[static_cast<size_t>(k)];
  if (g->count() != 1 || g->tabBarAutoHide()) return false;
  // The tab comes back with a second document, whose tab the engineer needs to switch between them.
  g->setTabBarAutoHide(true);
  return true;
}

int DocumentArea::HiddenTabHeight(QWidget* doc) const {
  const int k = GroupOf(doc);
  if (k < 0) return 0;
  const QTabWidget* g = groups_[static_cast<size_t>(k)];
  return g->tabBarAutoHide() && g->count() == 1 ? g->tabBar()->sizeHint().height() : 0;
}

void DocumentArea::GiveTabBack(QWidget* doc) {
  const int k = GroupOf(doc);
  if (k >= 0) groups_[static_cast<size_t>(k)]->setTabBarAutoHide(false);
}

void DocumentArea::WidenGroupOf(QWidget* doc, int pixels, int othersLeast) {
  const int k = GroupOf(doc);
  QList<int> sizes = splitter_->sizes();
  if (k < 0 || pixels <= 0 || sizes.size() != static_cast<int>(groups_.size())) return;
  int given = 0;
  for (int other = static_cast<int>(sizes.size()) - 1; other >= 0 && given < pixels; --other) {
    if (other == k) continue;
    const int least = std::max(othersLeast, groups_[static_cast<size_t>(other)]->minimumSizeHint().width());
    const int take = std::clamp(sizes[other] - least, 0, pixels - given);
    sizes[other] -= take;
    given += take;
  }
  sizes[k] += given;
  if (given > 0) splitter_->setSizes(sizes);
}

void DocumentArea::Activate(QWidget* doc) {
  int k = GroupOf(doc);
  if (k < 0) return;
  groups_[static_cast<size_t>(k)]->setCurrentWidget(doc);
  SetActiveGroup(groups_[static_cast<size_t>(k)]);
  emit activeDocumentChanged(doc);
}

void DocumentArea::CloseDocument(QWidget* doc) {
  int k = GroupOf(doc);
  if (k < 0) return;
  QTabWidget* g = groups_[static_cast<size_t>(k)];
  g->removeTab(g->indexOf(doc));
  doc->deleteLater();
  doc->hide();
  doc->setParent(nullptr);
  DropEmptyGroups();
  emit activeDocumentChanged(ActiveDocument());
}

void DocumentArea::CloseAll() {
  for (QWidget* d : Documents()) {
    int k = GroupOf(d);
    groups_[static_cast<size_t>(k)]->removeTab(groups_[static_cast<size_t>(k)]->indexOf(d));
    d->hide();
    d->setParent(nullptr);
    d->deleteLater();
  }
  DropEmptyGroups();
  emit activeDocumentChanged(ActiveDocument());
}

void DocumentArea::DropGroup(size_t k) {
  QTabWidget* g = groups_[k];
  groups_.erase(groups_.begin() + static_cast<long>(k));
  if (active_ == g) active_ = nullptr;
  // Out of the splitter at once, not only when the deferred delete runs: a group opened
  // meanwhile must find the splitter holding just the groups that are still in use.
  g->hide();
  g->setParent(nullptr);
  g->deleteLater();
}

void DocumentArea::DropEmptyGroups() {
  // The first group stays even when empty: there is always somewhere to open a document.
  for (size_t k = groups_.size(); k-- > 1;)
    if (groups_[k]->count() == 0) DropGroup(k);
  if (groups_.front()->count() == 0 && groups_.size() > 1) DropGroup(0);
  if (!active_) active_ = groups_.back();
}

bool DocumentArea::NewVerticalGroup() {
  QWidget* doc = ActiveDocument();
  if (!doc || active_->count() < 2) return false;
  QString title = active_->tabText(active_->indexOf(doc));
  active_->removeTab(active_->indexOf(doc));
  QTabWidget* g = NewGroup();
  g->addTab(doc, title);
  g->setCurrentWidget(doc);
  doc->show();
  SetActiveGroup(g);
  emit activeDocumentChanged(doc);
  return true;
}
