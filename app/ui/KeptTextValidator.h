// A field for words that a record keeps up to a size in bytes of UTF-8 (a pin's comment): it
// takes no more than the record keeps, and says so instead of dropping the keys or the paste.
#pragma once

#include <QValidator>

#include <functional>
#include <string>

class KeptTextValidator : public QValidator {
 public:
  // `bytes` counts a text as the record will keep it; a text over `most` is refused and
  // `refused` hears how many bytes it would have taken.
  KeptTextValidator(size_t most, std::function<size_t(const std::string&)> bytes,
                    std::function<void(size_t)> refused, QObject* parent);
  // Line breaks and tabs become blanks from the moment they are typed or pasted, as the record
  // keeps them: the words on both sides stay apart.
  State validate(QString& input, int& pos) const override;

 private:
  size_t most_;
  std::function<size_t(const std::string&)> bytes_;
  std::function<void(size_t)> refused_;
};
