// The record frame of the working data file: one record per line, each found by the
// case-insensitive comparison of the line start with the record's tag.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileSave.h"
#include "platform/Text.h"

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
  // kRead: the first of the lines `unread` counts, at most kNamed, in file order, so that the
  // engineer learns which records to look at: the record's name as the line begins it, and the
  // line's number (1 for the first).
  // A value of a record that was used though the record could not be read whole: its place
  // among the values after the record's name (1 for the first), the characters read as it, and
  // the word it was read from where that goes on ("9" of "9x76.5"), else the same text.
  struct UsedValue {
    int position = 0;
    std::string taken, word;
    bool operator==(const UsedValue&) const = default;
  };
  struct UnreadLine {
    std::string tag;
    int line = 0;
    // What could be read of the record and was used all the same (the values before one that is
    // no number, or of a line with fewer values, or of a last line cut off), in line order; empty
    // where nothing of it was used. The message says which.
    std::vector<UsedValue> used = {};
  };
  static constexpr size_t kNamed = 5;
  std::vector<UnreadLine> unreadLines;
};

// The whole file, read once, as the lines a record reader sees: line ends removed ("\n"
// and "\r\n" alike), every line whole. A line longer than any record the program writes is
// refused: no reader sees it, and it counts as a record that could not be read. Reading takes
// time and memory in proportion to the file (the file's text once, a few bytes a line), and a
// record is looked for only among the lines that begin with its tag's first letter.
class CDataReader {
 public:
  // The longest text a record holds: a path as long as the system allows.
  static constexpr size_t kMaxText = PATH_MAX;
  // The longest line: the longest tag written before a text ("KEIL_prjPath ") and that text.
  // Every other record, numbers at their widest included, is far shorter.
  static constexpr size_t kMaxLine = std::string_view("KEIL_prjPath ").size() + kMaxText;
  // The largest file read. The program writes a few kilobytes (two Keil texts of the longest
  // path at most, and a few hundred short records), so a larger file is no working data file:
  // it is refused by its size, unread.
  static constexpr size_t kMaxFile = size_t{1} << 20;

  static std::optional<CDataReader> Open(const std::string& path, ReadProblem* problem = nullptr);
  static CDataReader FromText(std::string_view text);

  // A line without its line end; a refused long line is empty.
  std::string_view Line(size_t i) const;
  // Every line, in file order.
  std::vector<std::string_view> Lines() const;
  // No line holds anything but blanks (an empty file, say).
  bool HoldsNoRecord() const { return !holdsRecord_; }

  // The text after the tag of the first line holding the record; nothing when none does.
  std::optional<std::string_view> FindFirst(std::string_view tag) const;
  // Calls f(rest, line) for every line holding the record, in file order; `rest` is the
  // text after the tag, `line` the whole line.
  template <class F>
  void ForEach(std::string_view tag, F&& f) const {
    Visit(tag, [&](size_t, std::string_view line) {
      f(line.substr(tag.size()), line);
      return true;
    });
  }
  // ForEach for a record whose text takes every control character as a blank (a pin's comment):
  // a NUL byte in its line is part of that text, and the line is read whole.
  template <class F>
  void ForEachText(std::string_view tag, F&& f) const {
    Visit(tag, [&](size_t i, std::string_view line) {
      marks_[i] |= kTakenAsText;
      f(line.substr(tag.size()), line);
      return true;
    });
  }
  static bool Holds(std::string_view line, std::string_view tag);

  // A reader that walks the lines itself marks the lines of its record as read.
  void Take(std::string_view tag) const;
  // What a damaged file lost: the lines no reader asked for, the lines a reader could not take
  // whole (a NUL byte inside a line not taken as text, longer than any record, numbers that did
  // not read while a Listening was on) and a last line cut off by the end of the file. Blank
  // lines do not count. A last line without its line end is whole when a reader took all of it,
  // unless it stops short of the record `written` holds for it (the program's own lines for the
  // settings just read): then it was cut.
  int Unread(std::string_view written = {}) const;
  // The first `most` of the lines Unread counts, in file order, by index (0 for the first line).
  std::vector<size_t> UnreadLines(std::string_view written, size_t most) const;
  // The record a line names, as the line begins it: its first word, at most 64 bytes of it.
  std::string_view TagOf(size_t i) const;
  // The values of the line its reader used: numbers stored from it and texts taken (a comment,
  // cut where the pin keeps no more), after the record's name. A number inside the name (the pin
  // of "PORT003") only says which record it is.
  std::vector<LoadOutcome::UsedValue> UsedValues(size_t i) const;
  // The records of `written` (what the program writes for the settings just read) that the
  // file lacks, counted only when the file shows it was cut or damaged: a line refused above,
  // a last line cut off, or records that are the written ones from the first on but stop short.
  // A file that lacks records otherwise (made by hand, or by a program that wrote fewer) is taken
  // as it is. Records are told apart by their first word, in any letter case; a line cut off by
  // the end of the file stands for the record it began, which is counted once, as could not be
  // read.
  // A record joined to another line by a lost line end (its tag and values inside that line) is
  // lost too, and shows the file damaged. `sometimes` names the records the program writes only
  // when they hold something (a Keil path, a pin's comment), which `written` may lack: they count
  // when joined to another line and not in the file on their own.
  struct WrittenWhenSet {
    std::string tag;
    // The record the program writes right before it, if any (a pin's port record before its
    // comment): only where that record, as `written` has it, stands right before the tag was the
    // line end between them lost. Elsewhere the tag is a text naming it.
    std::string after;
  };
  int Missing(std::string_view written, const std::vector<WrittenWhenSet>& sometimes = {}) const;

  // While one lives (on the reading thread), a line of this reader whose numbers a record
  // reader could not read with ScanRecord counts as a record that could not be read.
  class Listening : ScanListener {
   public:
    explicit Listening(const CDataReader& reader) : reader_(reader), before_(ListenToScans(this)) {}
    ~Listening() { ListenToScans(before_); }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

   private:
    void FieldsUnread(std::string_view text) override;
    void FieldsRead(std::string_view text) override;
    void FieldUsed(std::string_view taken, std::string_view word) override;
    void NothingUsed(std::string_view text) override;
    // The line a text of this reader lies in, and where in it the text begins.
    std::optional<std::pair<size_t, size_t>> Where(std::string_view text) const;
    const CDataReader& reader_;
    ScanListener* before_;
  };

 private:
  enum : uint8_t { kRefused = 1, kTooLong = 2, kBlank = 4, kNul = 8 };  // flags_
  // marks_. Numbers that did not read from a text starting inside the line's first word (a shorter
  // tag's reader) count only when no reader read the line whole from the end of that word.
  enum : uint8_t {
    kTaken = 1,
    kFieldsUnread = 2,
    kUnreadInsideTheTag = 4,
    kReadAfterTheTag = 8,
    kTakenAsText = 16
  };
  struct Span {
    uint32_t start, size;
  };
  // A value a reader used: its line, where in the line it begins, the characters read as it and
  // the word they were read from.
  struct Used {
    uint32_t line, at, taken, word;
  };

  // Where a record the file lacks stands inside another line.
  enum class Joined : uint8_t { kNo, kToAReadLine, kToALostLine };

  std::string_view RawLine(size_t i) const;
  // The line could not be read whatever a reader made of it: longer than any record, or with a
  // NUL byte that no reader took as part of a text.
  bool Refused(size_t i) const;
  // Numbers of the line did not read (while a Listening was on).
  bool FieldsUnread(size_t i) const;
  // The line counts as one that could not be read (Unread).
  bool LineLost(size_t i, bool cut) const;
  // A record looked for inside other lines: its lowered tag, the line the program writes for it
  // (or empty), and the line of the record that must stand right before it (or empty: any text).
  struct Sought {
    std::string tag;
    std::string_view shape, before;
  };
  // For each record, whether it stands inside another line, and whether that line is counted as
  // lost.
  std::vector<Joined> FindJoined(const std::vector<Sought>& sought, const std::vector<bool>& lost) const;
  unsigned char FirstKey(size_t i) const;
  bool LastLineCut(std::string_view written) const;
  // Calls v(i, line) for the lines holding the record, in file order, while it returns true.
  template <class V>
  void Visit(std::string_view tag, V&& v) const {
    const bool all = tag.empty();
    const unsigned char first = all ? 0 : Lowered(tag[0]);
    const size_t from = all ? 0 : byFirst_[first], to = all ? lines_.size() : byFirst_[first + 1u];
    for (size_t k = from; k < to; ++k) {
      const size_t i = all ? k : order_[k];
      const std::string_view line = Line(i);
      if (!Holds(line, tag)) continue;
      marks_[i] |= kTaken;
      if (!v(i, line)) return;
    }
  }
  static unsigned char Lowered(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
  }

  // The file's text, shared by copies, so the lines' views stay where they are.
  std::shared_ptr<const std::string> text_;
  std::vector<Span> lines_;
  std::vector<uint8_t> flags_;
  mutable std::vector<uint8_t> marks_;
  // In the order the readers told them.
  mutable std::vector<Used> used_;
  // The lines by their first character in lower case (file order within one), and where each
  // character's lines begin in that order.
  std::vector<uint32_t> order_;
  std::array<uint32_t, 257> byFirst_{};
  bool lastOpen_ = false;  // the last line has no line end
  bool holdsRecord_ = false;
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
