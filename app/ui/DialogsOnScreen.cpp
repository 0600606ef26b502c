#include "app/ui/DialogsOnScreen.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The scroll area that holds a dialog's content and the widget in it; marks on a dialog: a fit
// waits in the queue, the frame the last fit allowed for, the time until which the window manager
// may still be answering the dialog's showing or a change of its size or place.
constexpr char kScrolledContent[] = "brenloScrolledContent";
constexpr char kContent[] = "brenloContent";
constexpr char kFitPending[] = "brenloFitPending";
constexpr char kFrameAllowed[] = "brenloFrameAllowed";
constexpr char kAnswersUntil[] = "brenloAnswersUntil";
// How long a window manager may take to answer: its late answer to an earlier request may put the
// window back for a moment, outside the area again.
constexpr int kAnswerMs = 1000;

void ExpectAnswers(QDialog& dialog) { dialog.setProperty(kAnswersUntil, QDeadlineTimer(kAnswerMs).deadline()); }

bool AnswersExpected(const QDialog& dialog) {
  return QDeadlineTimer::current().deadline() < dialog.property(kAnswersUntil).toLongLong();
}

// The window manager's frame around a window, as far as the window knows it yet.
QMargins FrameOf(const QWidget& window) {
  const QRect inner = window.geometry(), outer = window.frameGeometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// The frame a dialog has or, before it is framed the first time, its parent window's, as a desktop
// frames the windows of one program alike.
QMargins ExpectedFrameOf(const QWidget& dialog) {
  const QMargins own = FrameOf(dialog);
  return own.isNull() && dialog.parentWidget() ? FrameOf(*dialog.parentWidget()->window()) : own;
}

QScrollArea* ScrolledContent(const QDialog& dialog) {
  return dialog.findChild<QScrollArea*>(kScrolledContent, Qt::FindDirectChildrenOnly);
}

// The dialog's content into a scroll area, its button boxes below it. The content's layout moves
// whole with every widget it holds (a widget the dialog hid stays hidden), so the dialog's own
// code, which keeps its widgets and not the layout, works on as before.
void ScrollTheContent(QDialog& dialog) {
  QLayout* content = dialog.layout();
  if (!content || ScrolledContent(dialog)) return;
  QList<QWidget*> buttons;
  for (int i = content->count() - 1; i >= 0; --i) {
    if (auto* box = qobject_cast<QDialogButtonBox*>(content->itemAt(i)->widget())) {
      buttons.prepend(box);
      delete content->takeAt(i);
    }
  }
  const QMargins margins = content->contentsMargins();
  auto* area = new QScrollArea(&dialog);
  area->setObjectName(kScrolledContent);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  // The area is no stop of its own for Tab; the keys walk the dialog's fields as before.
  area->setFocusPolicy(Qt::NoFocus);
  area->setWidget(new QWidget);
  area->widget()->setObjectName(kContent);
  // Moved within the same window, the widgets keep their order for Tab; the field that has the
  // focus gets it back (a widget that leaves its parent gives it up).
  QWidget* focused = dialog.focusWidget();
  area->widget()->setLayout(content);  // takes the layout from the dialog
  if (focused) focused->setFocus(Qt::OtherFocusReason);
  auto* outer = new QVBoxLayout(&dialog);
  outer->setContentsMargins(margins.left(), 0, margins.right(), buttons.isEmpty() ? 0 : margins.bottom());
  outer->addWidget(area, 1);
  for (QWidget* box : buttons) outer->addWidget(box);
  // The content keeps its own margins inside the area, beside the scroll bar; only the side
  // margins move out, where the buttons need them too.
  content->setContentsMargins(0, margins.top(), 0, margins.bottom());
}

// Scrolls the area so that `widget` in its content shows whole, or from its top left corner where it
// is larger than the area. (Qt's own ensureWidgetVisible shows a text field's cursor alone, and
// the middle of a widget larger than the area.)
void ScrollIntoView(QScrollArea& area, const QWidget& widget) {
  // The area shows or hides its scroll bars, which take of its room, a moment after its content
  // is laid out (a queued call), and the one bar may bring the other.
  QSize room;
  for (int turn = 0; turn < 3 && room != area.viewport()->size(); ++turn) {
    room = area.viewport()->size();
    QApplication::sendPostedEvents(area.widget(), QEvent::LayoutRequest);
    QApplication::sendPostedEvents(&area, QEvent::LayoutRequest);
    QApplication::sendPostedEvents(&area, QEvent::MetaCall);
  }
  room = area.viewport()->size();
  const QRect at(widget.mapTo(area.widget(), QPoint(0, 0)), widget.size());
  auto scroll = [](QScrollBar* bar, int start, int length, int shown) {
    bar->setValue(std::min(start, std::max(bar->value(), start + std::min(length, shown) - shown)));
  };
  scroll(area.horizontalScrollBar(), at.left(), at.width(), room.width());
  scroll(area.verticalScrollBar(), at.top(), at.height(), room.height());
}

// The scrolled content shows as much of itself as the room leaves beside the buttons: the dialog
// opens no smaller than that (a message box sizes itself by its least size), and scrolls only what
// does not fit.
void GiveTheContentRoom(QDialog& dialog, QScrollArea& area, QSize room) {
  QLayout* outer = dialog.layout();
  const QMargins m = outer->contentsMargins();
  QSize rest(m.left() + m.right(), m.top() + m.bottom());
  for (int i = 0; i < outer->count(); ++i) {
    QLayoutItem* item = outer->itemAt(i);
    if (item->widget() == &area || item->isEmpty()) continue;
    rest.rheight() += item->sizeHint().height() + outer->spacing();
  }
  const QSize most = (room - rest).expandedTo(QSize(0, 0));
  QSize wanted = area.widget()->sizeHint().expandedTo(area.widget()->minimumSizeHint());
  if (wanted.height() > most.height()) wanted.rwidth() += area.verticalScrollBar()->sizeHint().width();
  if (wanted.width() > most.width()) wanted.rheight() += area.horizontalScrollBar()->sizeHint().height();
  area.setMinimumSize(wanted.boundedTo(most));
}

void FitDialog(QDialog& dialog) {
  if (dialog.isMaximized() || dialog.isFullScreen()) return;
  // Not sized yet: its sizing is a resize, which fits it then.
  if (dialog.size().isEmpty()) return;
  const QScreen* screen = dialog.screen();
  if (!screen) return;
  const QMargins frame = ExpectedFrameOf(dialog);
  dialog.setProperty(kFrameAllowed, QVariant::fromValue(frame));
  const QRect avail = screen->availableGeometry();
  const QSize room = avail.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  if (room.width() <= 0 || room.height() <= 0) return;
  auto over = [&room](QSize s) { return s.width() > room.width() || s.height() > room.height(); };
  // The least size as the layout has it now, which the dialog's growing may just have raised.
  if (dialog.layout()) dialog.layout()->activate();
  if (over(dialog.minimumSize())) ScrollTheContent(dialog);
  if (QScrollArea* area = ScrolledContent(dialog)) {
    GiveTheContentRoom(dialog, *area, room);
    dialog.layout()->activate();
  }
  // A least size the dialog set itself, or one of a dialog without a layout, gives way as well.
  if (over(dialog.minimumSize())) dialog.setMinimumSize(dialog.minimumSize().boundedTo(room));
  // No larger than the room, and no smaller than the dialog's least size: a window manager's late
  // answer to an earlier resize may have left it smaller than its layout needs.
  const QSize size = dialog.size().expandedTo(dialog.minimumSize()).boundedTo(room);
  const bool resized = size != dialog.size();
  if (resized) dialog.resize(size);
  const QRect at = dialog.geometry().marginsAdded(frame);
  const QPoint to(std::max(avail.left(), std::min(at.left(), avail.right() + 1 - at.width())),
                  std::max(avail.top(), std::min(at.top(), avail.bottom() + 1 - at.height())));
  // A move places the frame where the window knows its frame, and the window itself where it does
  // not know it yet.
  const QMargins own = FrameOf(dialog);
  const bool moved = to != at.topLeft();
  if (moved) dialog.move(to + QPoint(frame.left() - own.left(), frame.top() - own.top()));
  if (resized || moved) ExpectAnswers(dialog);
  // The field that has the focus shows in the scrolled content as the dialog opens and fits.
  if (QScrollArea* area = ScrolledContent(dialog))
    if (QWidget* focused = dialog.focusWidget(); focused && area->widget()->isAncestorOf(focused))
      ScrollIntoView(*area, *focused);
}

// Fits a dialog once its own handling of what happened is done: a message box sizes itself as
// it shows, a layout grows the dialog as it is activated, a window manager frames a dialog a
// moment after it shows. Several events in a row ask for one fit.
void FitSoon(QDialog& dialog) {
  if (dialog.property(kFitPending).toBool()) return;
  dialog.setProperty(kFitPending, true);
  QTimer::singleShot(0, &dialog, [d = QPointer<QDialog>(&dialog)] {
    if (!d) return;
    d->setProperty(kFitPending, false);
    if (d->isVisible()) FitDialog(*d);
  });
}

class DialogWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::LayoutRequest && watched->isWidgetType() && watched->objectName() == QLatin1String(kContent)) {
      // Scrolled content that grows (the print dialog's options opened after all) takes the
      // room the screen still has before it scrolls.
      if (auto* dialog = qobject_cast<QDialog*>(static_cast<QWidget*>(watched)->window())) FitSoon(*dialog);
      return false;
    }
    if (type != QEvent::Show && type != QEvent::Resize && type != QEvent::Move) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow()) return false;
    switch (type) {
      case QEvent::Show:
        // Before the window is mapped, so it appears in place; again once it is up.
        ExpectAnswers(*dialog);
        FitDialog(*dialog);
        FitSoon(*dialog);
        break;
      case QEvent::Resize:
        if (!dialog->isVisible()) break;
        ExpectAnswers(*dialog);
        FitSoon(*dialog);
        break;
      default:
        // A move is the engineer's, except while the window manager may still be answering, or
        // where its frame arrived otherwise than the last fit allowed for.
        if (dialog->isVisible() && (AnswersExpected(*dialog) || ExpectedFrameOf(*dialog) !=
                                                                   dialog->property(kFrameAllowed).value<QMargins>()))
          FitSoon(*dialog);
        break;
    }
    return false;
  }
};

}  // namespace

void KeepDialogsOnScreen() {
  static QPointer<DialogWatch> watch;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || watch) return;
  watch = new DialogWatch(app);
  app->installEventFilter(watch);
}
