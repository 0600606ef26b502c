// A one-line label for texts that carry a name of any length (a project file, a device line):
// it shows as much as its width allows, shortened in the middle, with the whole text as its
// tool tip. Its text never sets a minimum width, so a long name cannot widen the window or
// squeeze the panes beside it.
#pragma once

#include <QLabel>

class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(QWidget* parent = nullptr);
  explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

  void SetFullText(const QString& text);
  const QString& FullText() const { return full_; }

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void Elide();
  QString full_;
};
