#include "app/ui/KeptTextValidator.h"

#include "app/ui/Utf8Text.h"
#include "platform/Text.h"

KeptTextValidator::KeptTextValidator(size_t most, std::function<size_t(const std::string&)> bytes,
                                     std::function<void(size_t)> refused, QObject* parent)
    : QValidator(parent), most_(most), bytes_(std::move(bytes)), refused_(std::move(refused)) {}

QValidator::State KeptTextValidator::validate(QString& input, int& pos) const {
  if (input.contains(QChar('\r')) || input.contains(QChar('\n')) || input.contains(QChar('\t'))) {
    pos = static_cast<int>(ToQ(BreaksAsBlanks(FromQ(input.left(pos)))).size());
    input = ToQ(BreaksAsBlanks(FromQ(input)));
  }
  const size_t bytes = bytes_(FromQ(input));
  if (bytes <= most_) return Acceptable;
  if (refused_) refused_(bytes);
  return Invalid;
}
