// The pin dialog: shows the shell's pin dialog model for one pin and writes it back on OK.
#pragma once

#include <QDialog>

#include "app/PinDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class PinDialog : public QDialog {
 public:
  PinDialog(CDev_Parent& device, int pin, QWidget* parent = nullptr);
  PinDialogModel& Model() { return model_; }
  QComboBox* Functions() const { return functions_; }
  QComboBox* Directions() const { return directions_; }
  QCheckBox* Check(int k) const { return checks_[k]; }
  QLineEdit* Comment() const { return comment_; }
  // What the dialog tells of a comment it did not take (hidden while there is nothing to tell).
  QLabel* Note() const { return note_; }
  // OK: the controls into the model, the model into the pin record.
  void accept() override;

  // What the frame's icon and buttons take of the title bar, with a margin.
  static constexpr int kTitleBarButtons = 160;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FitTitle(const QString& title);
  // Shows the note whole: the dialog grows for its lines and stays inside the screen.
  void ShowNote(const std::string& text);
  void FitNote();
  PinDialogModel model_;
  QComboBox* functions_;
  QComboBox* directions_;
  QCheckBox* checks_[3];
  QLineEdit* comment_;
  QLabel* note_;
};
