// The record frame of the working data file: one record per line, each found by the
// case-insensitive comparison of the line start with the record's tag.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Why a file could not be read: `missing` when there is no file of that name, otherwise the
// system's reason (or what made the program refuse it: not a regular file, over the limit).
struct ReadProblem {
  bool missing = false;
  std::string reason;
};

// What the last load of a working data file met, for the shell to tell the engineer.
struct LoadOutcome {
  // kTooLarge: far larger than any file the program writes, refused unread. kEmpty: no record
  // at all (the program never writes such a file).
  enum State { kNotRead, kRead, kMissing, kUnreadable, kTooLarge, kEmpty };
  State state = kNotRead;
  std::string reason;  // kUnreadable: why
  uint64_t size = 0;   // kTooLarge: the file's size in bytes
  int unread = 0;      // kRead: the lines the readers could not take (CDataReader::Unread)
  int missing = 0;     // kRead: the records a cut or damaged file lacks (CDataReader::Missing)
};

// The whole file, read once, as the lines a record reader sees: line ends removed ("\n"
// and "\r\n" alike), every line whole. A line longer than any record the program writes is
// refused: no reader sees it, and it counts as a record that could not be read.
class CDataReader {
 public:
  // The longest text a record holds: a path as long as the system allows.
  static constexpr size_t kMaxText = PATH_MAX;
  // The longest line: the longest tag written before a text ("KEIL_prjPath ") and that text.
  // Every other record, numbers at their widest included, is far shorter.
  static constexpr size_t kMaxLine = std::string_view("KEIL_prjPath ").size() + kMaxText;

  static std::optional<CDataReader> Open(const std::string& path, ReadProblem* problem = nullptr);
  static CDataReader FromText(std::string_view text);

  const std::vector<std::string>& Lines() const { return lines_; }

  // The text after the tag of the first line holding the record; nothing when none does.
  std::optional<std::string_view> FindFirst(std::string_view tag) const;
  // Calls f(rest, line) for every line holding the record, in file order; `rest` is the
  // text after the tag, `line` the whole line.
  template <class F>
  void ForEach(std::string_view tag, F&& f) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (!Holds(lines_[i], tag)) continue;
      taken_[i] = true;
      f(std::string_view(lines_[i]).substr(tag.size()), std::string_view(lines_[i]));
    }
  }
  static bool Holds(std::string_view line, std::string_view tag);

  // A reader that walks Lines() itself marks the lines of its record as read.
  void Take(std::string_view tag) const;
  // What a damaged file lost: the lines no reader asked for, and the lines a reader could not
  // take whole (a NUL byte inside, cut off by the end of the file, longer than any record).
  // Blank lines do not count.
  int Unread() const;
  // The records of `written` (what the program writes for the settings just read) that the
  // file lacks, counted only when the file shows it was cut or damaged: a line refused above,
  // or records that are the written ones from the first on but stop short. A file that lacks
  // records otherwise (made by hand, or by a program that wrote fewer) is taken as it is, and
  // an empty file means the defaults. Records are told apart by their first word, in any
  // letter case; a line cut off by the end of the file stands for the record it began, which
  // is counted once, as could not be read.
  int Missing(std::string_view written) const;

 private:
  std::vector<std::string> lines_;
  // Per line: its first word in lower case (the line's record, also for a refused line).
  std::vector<std::string> words_;
  // Per line: a reader took it (found by its tag).
  mutable std::vector<bool> taken_;
  // Per line: it holds what no writer writes (a NUL byte, more than kMaxLine characters) or
  // lost its end (the end of the file came first).
  std::vector<bool> refused_;
  bool cutOff_ = false;  // the last line lost its end
};

// Collects the lines of the file in memory; Commit writes them to a temporary file beside
// the target and renames it over the target, so a failed write leaves the old file intact.
class CDataWriter {
 public:
  void Line(std::string_view text);  // appends text and "\n"
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const std::string& Text() const { return text_; }
  // False when the file could not be written; `reason` then holds the system's reason.
  bool Commit(const std::string& path, std::string* reason = nullptr) const;

 private:
  std::string text_;
};

// The system's words for an errno value, as the engineer is told why a file failed.
std::string SystemReason(int error);

// Writes text to a temporary file in the target's folder and renames it over the target.
// False (and the target untouched) when any step fails; `reason` then holds the system's reason,
// or kReadOnlyReason for a file without its owner's write bit. A symbolic link keeps its link and its
// target is written.
extern const char* const kReadOnlyReason;
bool WriteFileAtomically(const std::string& path, std::string_view text, std::string* reason = nullptr);
// Reads a whole file; nothing when it cannot be opened or read (`problem` says why).
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes = 64u << 20,
                                         ReadProblem* problem = nullptr);
