// The About box: the program's version and build date.
#pragma once

#include <QDialog>

class QLabel;

class AboutDialog : public QDialog {
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
  QString VersionText() const;
  QString DateText() const;

 private:
  QLabel* version_;
  QLabel* date_;
};
