// The project selection dialog: shows the shell's start dialog model and forwards every
// click and selection to it; closes when the model says it is done.
#pragma once

#include <QDialog>

#include "app/StartDialog.h"
#include "app/ui/ElidedLabel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class StartDialog : public QDialog {
 public:
  StartDialog(StartDialogModel& model, QWidget* parent = nullptr);
  // Shows the model's state in the controls.
  void Show();

  QPushButton* lastButton;
  QPushButton* newButton;
  QPushButton* loadButton;
  QPushButton* deleteButton;
  QPushButton* cancelButton;
  // Names of any length: shown shortened to the dialog's width, whole as tool tips.
  ElidedLabel* lastName;
  ElidedLabel* lastLine;
  QComboBox* series;
  QComboBox* devices;
  QComboBox* packages;
  QLineEdit* projectName;
  QListWidget* projects;
  ElidedLabel* infoLine;
  ElidedLabel* infoDate;
  QLabel* version;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void reject() override;

 private:
  void After();
  StartDialogModel& model_;
  bool showing_ = false;
};

// Installs the Qt dialog as the way the program runs the project selection.
void InstallQtStartDialog();
