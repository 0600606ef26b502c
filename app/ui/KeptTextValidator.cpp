#include "app/ui/KeptTextValidator.h"

#include <QLineEdit>

#include "app/ui/Utf8Text.h"
#include "platform/Text.h"

KeptTextValidator::KeptTextValidator(size_t most, std::function<size_t(const std::string&)> bytes,
                                     std::function<void(size_t)> refused, QObject* parent)
    : QValidator(parent), most_(most), bytes_(std::move(bytes)), refused_(std::move(refused)) {
  field_ = qobject_cast<QLineEdit*>(parent);
  if (field_) {
    shown_ = field_->text();
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { shown_ = text; });
  }
}

QValidator::State KeptTextValidator::validate(QString& input, int& pos) const {
  const QString oneLine = ToQ(BreaksAsBlanks(FromQ(input)));
  // (A check of the text as it stands, not an edit, takes the in-place way below.)
  if (oneLine != input && field_ && input != shown_) {
    // A text changed in place here would leave the field without its undo steps. The edit is
    // refused as it came (the field goes back to what it showed, undo steps kept) and made again
    // with blanks, through the field's own insert: the piece it put in place of the selection.
    const QString before = shown_;
    qsizetype head = 0, tail = 0;
    while (head < before.size() && head < input.size() && before[head] == input[head]) ++head;
    while (tail < before.size() - head && tail < input.size() - head &&
           before[before.size() - 1 - tail] == input[input.size() - 1 - tail])
      ++tail;
    const qsizetype replaced = before.size() - head - tail;
    const QString piece = ToQ(BreaksAsBlanks(FromQ(input.mid(head, input.size() - head - tail))));
    QString result = before;
    result.replace(head, replaced, piece);
    const size_t bytes = bytes_(FromQ(result));
    if (bytes > most_) {
      if (refused_) refused_(bytes);
      return Invalid;
    }
    QPointer<QLineEdit> field = field_;
    QMetaObject::invokeMethod(
        field_.data(),
        [field, before, head, replaced, piece] {
          // Only where the field went back to what it showed (a text set at once stays as set).
          if (!field || field->text() != before) return;
          if (replaced > 0)
            field->setSelection(static_cast<int>(head), static_cast<int>(replaced));
          else
            field->setCursorPosition(static_cast<int>(head));
          field->insert(piece);
        },
        Qt::QueuedConnection);
    return Invalid;
  }
  if (oneLine != input) {
    pos = static_cast<int>(ToQ(BreaksAsBlanks(FromQ(input.left(pos)))).size());
    input = oneLine;
  }
  const size_t bytes = bytes_(FromQ(input));
  if (bytes <= most_) return Acceptable;
  if (refused_) refused_(bytes);
  return Invalid;
}
