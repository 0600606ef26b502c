// The project selection dialog: shows the shell's start dialog model and forwards every
// click and selection to it; closes when the model says it is done.
#pragma once

#include <QDialog>

#include "app/StartDialog.h"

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
  QLabel* lastName;
  QLabel* lastLine;
  QComboBox* series;
  QComboBox* devices;
  QComboBox* packages;
  QLineEdit* projectName;
  QListWidget* projects;
  QLabel* infoLine;
  QLabel* infoDate;
  QLabel* version;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void reject() override;

 private:
  void After();
  StartDialogModel& model_;
  bool showing_ = false;
};

// Installs the Qt dialog as the way the program runs the project selection.
void InstallQtStartDialog();
