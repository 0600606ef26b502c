// The pin dialog as a model: what it shows for one pin of a device and what OK writes into
// the pin record. The caller runs RefreshAll after an accepted dialog.
#pragma once

#include <string>
#include <vector>

class CDev_Parent;

class PinDialogModel {
 public:
  // What the pin keeps of a comment, in bytes of UTF-8: the dialog takes no more.
  static constexpr size_t kCommentMax = 127;
  static constexpr const char* kCheckTexts[3] = {"Pullup register", "Open drain", "Debounce"};

  PinDialogModel(CDev_Parent& device, int pin);

  std::string title;                    // "Pin%d : %s"
  std::vector<std::string> functions;   // "Undefined", then the pin's names
  int functionIndex = 0;
  bool directionShown = false;
  std::vector<std::string> directions{"input", "output"};
  int directionIndex = 0;
  bool checkShown[3] = {false, false, false};  // pull-up, open drain, debounce
  bool checkValue[3] = {false, false, false};
  std::string comment;

  // OK: writes selection, direction, flags and comment (leading blanks removed). False, and
  // nothing written, when the comment is longer than the pin keeps; `problem` then says so.
  bool Accept();
  std::string problem;

  // The bytes a comment takes as the pin stores it (PinCommentOnOneLine).
  static size_t StoredBytes(const std::string& comment);
  // "The comment takes <n> bytes; a pin keeps at most 127 (a letter such as "é" takes 2)."
  static std::string TooLongMessage(size_t bytes);

 private:
  CDev_Parent& device_;
  int pin_;
};
