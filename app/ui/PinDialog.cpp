#include "app/ui/PinDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

namespace {
QString ToQ(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

PinDialog::PinDialog(CDev_Parent& device, int pin, QWidget* parent) : QDialog(parent), model_(device, pin) {
  FitTitle(ToQ(model_.title));
  functions_ = new QComboBox(this);
  for (const auto& f : model_.functions) functions_->addItem(ToQ(f));
  functions_->setCurrentIndex(model_.functionIndex);
  directions_ = new QComboBox(this);
  for (const auto& d : model_.directions) directions_->addItem(ToQ(d));
  directions_->setCurrentIndex(model_.directionIndex);
  comment_ = new QLineEdit(ToQ(model_.comment), this);
  comment_->setMaxLength(static_cast<int>(PinDialogModel::kCommentMax));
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
  grid->addWidget(buttons, 4, 0, 1, 3);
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

void PinDialog::accept() {
  model_.functionIndex = functions_->currentIndex();
  model_.directionIndex = directions_->currentIndex();
  for (int k = 0; k < 3; ++k) model_.checkValue[k] = checks_[k]->isChecked();
  model_.comment = comment_->text().toLatin1().toStdString();
  if (!model_.Accept()) return;
  QDialog::accept();
}
