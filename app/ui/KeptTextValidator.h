// A field for words that a record keeps up to a size in bytes of UTF-8 (a pin's comment): it
// takes no more than the record keeps, and says so instead of dropping the keys or the paste.
#pragma once

#include <QPointer>
#include <QString>
#include <QValidator>

#include <functional>
#include <string>

class QLineEdit;

class KeptTextValidator : public QValidator {
 public:
  // `bytes` counts a text as the record will keep it; a text over `most` is refused and
  // `refused` hears how many bytes it would have taken. With a line edit as parent, what is
  // typed or pasted into it comes in with its line breaks, tabs and other control characters as
  // blanks.
  KeptTextValidator(size_t most, std::function<size_t(const std::string&)> bytes,
                    std::function<void(size_t)> refused, QObject* parent);
  // Line breaks, tabs and other control characters become blanks from the moment they are typed
  // or pasted, as the record keeps them: the words on both sides stay apart. The field takes
  // them as an edit of its own, so Ctrl+Z undoes a paste like any other.
  State validate(QString& input, int& pos) const override;

 private:
  size_t most_;
  std::function<size_t(const std::string&)> bytes_;
  std::function<void(size_t)> refused_;
  QPointer<QLineEdit> field_;
  QString shown_;  // the field's text as last taken
};
