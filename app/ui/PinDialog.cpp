#include "app/ui/PinDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QAbstractButton>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <vector>

#include "app/ui/KeptTextValidator.h"
#include "app/ui/Utf8Text.h"

PinDialog::PinDialog(CDev_Parent& device, int pin, QWidget* parent) : QDialog(parent), model_(device, pin) {
  FitTitle(ToQ(model_.title));
  functions_ = new QComboBox(this);
  for (const auto& f : model_.functions) functions_->addItem(ToQ(f));
  functions_->setCurrentIndex(model_.functionIndex);
  directions_ = new QComboBox(this);
  for (const auto& d : model_.directions) directions_->addItem(ToQ(d));
  directions_->setCurrentIndex(model_.directionIndex);
  comment_ = new QLineEdit(ToQ(model_.comment), this);
  note_ = new QLabel(this);
  note_->setWordWrap(true);
  note_->hide();
  QPointer<PinDialog> self = this;
  // The comment as the pin keeps it: no text is taken that would take more bytes than the pin
  // keeps, and a refused edit is told beside the field, never dropped without a word.
  comment_->setValidator(new KeptTextValidator(
      PinDialogModel::kCommentMax, &PinDialogModel::StoredBytes,
      [self](size_t bytes) {
        if (self) self->ShowNote(PinDialogModel::TooLongMessage(bytes));
      },
      comment_));
  // A change taken clears the note: it spoke of an edit that is not there.
  connect(comment_, &QLineEdit::textChanged, note_, [this] { note_->hide(); });
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Function", this), 0, 0);
  grid->addWidget(functions_, 0, 1);
  auto* dirLabel = new QLabel("Direction", this);
  grid->addWidget(dirLabel, 1, 0);
  grid->addWidget(directions_, 1, 1);
  dirLabel->setVisible(model_.directionShown);
  directions_->setVisible(model_.directionShown);
  for (int k = 0; k < 3; ++k) {
    checks_[k] = new QCheckBox(PinDialogModel::kCheckTexts[k], this);
    checks_[k]->setChecked(model_.checkValue[k]);
    checks_[k]->setVisible(model_.checkShown[k]);
    grid->addWidget(checks_[k], k, 2);
  }
  grid->addWidget(new QLabel("Comment", this), 3, 0);
  grid->addWidget(comment_, 3, 1, 1, 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(note_, 4, 1, 1, 2);
  grid->addWidget(buttons, 5, 0, 1, 3);
  // Tab follows the reading order: the lists on the left from the top, then the check boxes
  // beside them, then the comment under both and the buttons as the style lays them out.
  std::vector<QWidget*> order{functions_, directions_, checks_[0], checks_[1], checks_[2], comment_};
  QLayout* row = buttons->layout();
  for (int i = 0; i < row->count(); ++i)
    if (auto* b = qobject_cast<QAbstractButton*>(row->itemAt(i)->widget())) order.push_back(b);
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void PinDialog::ShowNote(const std::string& text) {
  note_->setText(ToQ(text));
  note_->show();
  FitNote();
}

void PinDialog::FitNote() {
  // A wrapped note needs the height its lines take at the width it is given, which the dialog's
  // least size does not know: the dialog grows by what the note needs (and, grown, is kept
  // inside the screen's available area as every dialog is).
  if (!isVisible()) return;
  QLayout* grid = layout();
  grid->activate();
  const int needed = grid->hasHeightForWidth() ? grid->totalHeightForWidth(width()) : grid->totalSizeHint().height();
  if (needed > height()) {
    setMinimumHeight(needed);
    resize(width(), needed);
  }
}

void PinDialog::FitTitle(const QString& title) {
  // The title names every function of the pin, and the window manager cuts a title that does
  // not fit at its end, where the names that tell pins apart stand. The dialog is made wide
  // enough for the title in the title bar's (bold) font beside the frame's buttons; a title
  // wider than a reasonable dialog keeps both ends, and the whole list shows as tool tip.
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  const QFontMetrics metrics(font);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int most = screen ? screen->availableGeometry().width() * 2 / 3 : 800;
  const int room = std::max(most - kTitleBarButtons, 0);
  const int wanted = metrics.horizontalAdvance(title);
  if (wanted <= room) {
    setWindowTitle(title);
    setMinimumWidth(wanted + kTitleBarButtons);
  } else {
    setWindowTitle(metrics.elidedText(title, Qt::ElideMiddle, room));
    setToolTip(title);
    setMinimumWidth(most);
  }
}

void PinDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The keys start at Function, and its focus frame says so from the start, not only after the
  // first Tab. (Showing a window clears the mark.)
  functions_->setFocus(Qt::OtherFocusReason);
  setAttribute(Qt::WA_KeyboardFocusChange);
}

void PinDialog::accept() {
  model_.functionIndex = functions_->currentIndex();
  model_.directionIndex = directions_->currentIndex();
  for (int k = 0; k < 3; ++k) model_.checkValue[k] = checks_[k]->isChecked();
  model_.comment = FromQ(comment_->text());
  if (!model_.Accept()) {
    ShowNote(model_.problem);
    return;
  }
  QDialog::accept();
}
