/*
 * Builds a fixed dialog whose two labels are filled once, at construction, from the About text
 * functions. The accessors read the text back from the labels, so they return what is shown.
 */
#include "app/ui/AboutDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>

#include "app/About.h"

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(kAboutTitle);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  version_ = new QLabel(QString::fromStdString(AboutVersionText()), this);
  version_->setTextFormat(Qt::PlainText);
  date_ = new QLabel(QString::fromStdString(AboutDateText()), this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* grid = new QGridLayout(this);
  // The icon spans both text rows in column 0, and the buttons below span both columns.
  grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(version_, 0, 1);
  grid->addWidget(date_, 1, 1);
  grid->addWidget(buttons, 2, 0, 1, 2);
}

QString AboutDialog::VersionText() const { return version_->text(); }
QString AboutDialog::DateText() const { return date_->text(); }
