// The record frame of the working data file: one record per line, each found by the
// case-insensitive comparison of the line start with the record's tag.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The whole file, read once, as the lines a record reader sees: line ends removed ("\n"
// and "\r\n" alike), and a line longer than 510 characters split into pieces of 510 that
// are each handled like a line.
class CDataReader {
 public:
  static constexpr size_t kMaxPiece = 510;

  static std::optional<CDataReader> Open(const std::string& path);
  static CDataReader FromText(std::string_view text);

  const std::vector<std::string>& Lines() const { return lines_; }

  // The text after the tag of the first line holding the record; nothing when none does.
  std::optional<std::string_view> FindFirst(std::string_view tag) const;
  // Calls f(rest, line) for every line holding the record, in file order; `rest` is the
  // text after the tag, `line` the whole line.
  template <class F>
  void ForEach(std::string_view tag, F&& f) const {
    for (const std::string& line : lines_)
      if (Holds(line, tag)) f(std::string_view(line).substr(tag.size()), std::string_view(line));
  }
  static bool Holds(std::string_view line, std::string_view tag);

 private:
  std::vector<std::string> lines_;
};

// Collects the lines of the file in memory; Commit writes them to a temporary file beside
// the target and renames it over the target, so a failed write leaves the old file intact.
class CDataWriter {
 public:
  void Line(std::string_view text);  // appends text and "\n"
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const std::string& Text() const { return text_; }
  bool Commit(const std::string& path) const;

 private:
  std::string text_;
};

// Writes text to a temporary file in the target's folder and renames it over the target.
// False (and the target untouched) when any step fails.
bool WriteFileAtomically(const std::string& path, std::string_view text);
// Reads a whole file; nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes = 64u << 20);
