#include "app/ui/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

ElidedLabel::ElidedLabel(QWidget* parent) : ElidedLabel(QString(), parent) {}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setTextFormat(Qt::PlainText);
  SetFullText(text);
}

void ElidedLabel::SetFullText(const QString& text) {
  if (text == full_ && !text.isEmpty()) return;
  full_ = text;
  Elide();
}

QSize ElidedLabel::minimumSizeHint() const {
  // As tall as a line, as narrow as an ellipsis: the layout decides the width.
  return QSize(fontMetrics().horizontalAdvance(QChar(0x2026)) + 2 * margin() + 2 * frameWidth(), QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::sizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(full_ + QLatin1Char('x')) + 2 * margin() + 2 * frameWidth(),
               QLabel::sizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  Elide();
}

void ElidedLabel::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) Elide();
}

void ElidedLabel::Elide() {
  // The middle goes: the start names the device, the end the file's extension.
  // QLabel's own room for the text: inside the frame and the margin, after the indent (half an
  // "x" by default where a frame is drawn).
  int indentation = indent();
  if (indentation < 0) indentation = frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  const int room = std::max(0, contentsRect().width() - 2 * margin() - indentation);
  const QString shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, room);
  if (text() != shown) setText(shown);
  const QString tip = shown == full_ ? QString() : full_;
  if (toolTip() != tip) setToolTip(tip);
}
