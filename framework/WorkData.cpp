#include "framework/WorkData.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <unordered_map>

#include "platform/Text.h"

std::optional<CDataReader> CDataReader::Open(const std::string& path, ReadProblem* problem) {
  auto text = ReadWholeFile(path, kMaxFile, problem);
  if (!text) return std::nullopt;
  return FromText(*text);
}

namespace {

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// The record a line holds, as the writers name it: the text before the first blank. Tags are
// short, so a longer word is kept only in part.
std::string FirstWord(std::string_view line) {
  constexpr size_t kLongestWord = 64;
  std::string_view word = line.substr(0, std::min(line.find_first_of(" \t"), kLongestWord));
  return ToLower(word);
}

}  // namespace

CDataReader CDataReader::FromText(std::string_view source) {
  CDataReader r;
  // Open() never passes more than kMaxFile; a longer text given directly is read up to the
  // largest the line positions hold.
  const std::string_view kept = source.substr(0, std::min<size_t>(source.size(), UINT32_MAX));
  auto text = std::make_shared<std::string>(kept);
  const std::string_view all(*text);
  // One allocation a table: the lines are counted first.
  const size_t count = static_cast<size_t>(std::count(all.begin(), all.end(), '\n')) + 1;
  r.lines_.reserve(count);
  r.flags_.reserve(count);
  size_t start = 0;
  while (start < all.size()) {
    const size_t nl = all.find('\n', start);
    const size_t end = nl == std::string_view::npos ? all.size() : nl;
    std::string_view line = all.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool tooLong = line.size() > kMaxLine;
    const bool hasNul = line.find('\0') != std::string_view::npos;
    const bool blank = IsBlankLine(line);
    uint8_t flags = 0;
    if (tooLong) flags |= kRefused | kTooLong;
    if (hasNul) flags |= kRefused;
    if (blank) flags |= kBlank;
    r.holdsRecord_ = r.holdsRecord_ || !blank;
    r.lines_.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(line.size())});
    r.flags_.push_back(flags);
    r.lastOpen_ = nl == std::string_view::npos;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  r.text_ = std::move(text);
  r.marks_.assign(r.lines_.size(), 0);
  // Group the lines by their first character (a counting sort keeps file order within one).
  std::array<uint32_t, 257> first{};
  for (size_t i = 0; i < r.lines_.size(); ++i) ++first[r.FirstKey(i) + 1u];
  for (size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
  r.byFirst_ = first;
  r.order_.resize(r.lines_.size());
  for (size_t i = 0; i < r.lines_.size(); ++i) r.order_[first[r.FirstKey(i)]++] = static_cast<uint32_t>(i);
  return r;
}

unsigned char CDataReader::FirstKey(size_t i) const {
  const std::string_view line = Line(i);
  return line.empty() ? 0 : Lowered(line[0]);
}

std::string_view CDataReader::RawLine(size_t i) const {
  return std::string_view(*text_).substr(lines_[i].start, lines_[i].size);
}

std::string_view CDataReader::Line(size_t i) const {
  // A line longer than any record is no record: no reader gets to take it, even in part.
  return flags_[i] & kTooLong ? std::string_view() : RawLine(i);
}

std::vector<std::string_view> CDataReader::Lines() const {
  std::vector<std::string_view> out;
  out.reserve(lines_.size());
  for (size_t i = 0; i < lines_.size(); ++i) out.push_back(Line(i));
  return out;
}

bool CDataReader::Holds(std::string_view line, std::string_view tag) { return StartsWithNoCase(line, tag); }

std::optional<std::string_view> CDataReader::FindFirst(std::string_view tag) const {
  std::optional<std::string_view> found;
  Visit(tag, [&](size_t, std::string_view line) {
    found = line.substr(tag.size());
    return false;
  });
  return found;
}

void CDataReader::Take(std::string_view tag) const {
  Visit(tag, [](size_t, std::string_view) { return true; });
}

void CDataReader::Listening::FieldsUnread(std::string_view text) {
  const CDataReader& r = reader_;
  if (!r.text_ || r.lines_.empty()) return;
  const char* base = r.text_->data();
  // Only a text inside one of this reader's lines is one of its records.
  if (text.data() < base || text.data() > base + r.text_->size()) return;
  const auto at = static_cast<uint32_t>(text.data() - base);
  auto after = std::upper_bound(r.lines_.begin(), r.lines_.end(), at,
                                [](uint32_t pos, const Span& s) { return pos < s.start; });
  if (after == r.lines_.begin()) return;
  const size_t i = static_cast<size_t>(after - r.lines_.begin()) - 1;
  if (at <= r.lines_[i].start + r.lines_[i].size) r.marks_[i] |= kFieldsUnread;
}

bool CDataReader::LastLineCut(std::string_view written) const {
  if (!lastOpen_ || lines_.empty()) return false;
  const size_t i = lines_.size() - 1;
  if (flags_[i] & kBlank) return false;
  if ((flags_[i] & kRefused) || !(marks_[i] & kTaken) || (marks_[i] & kFieldsUnread)) return true;
  if (written.empty()) return false;
  // Taken whole by its reader: cut all the same where the program's line for what was read goes
  // on past it (a number cut short reads as a shorter number), or writes no such record.
  const std::string_view line = Line(i);
  const std::string word = FirstWord(line);
  bool known = false, shorter = false;
  for (const std::string& w : SplitLines(written)) {
    if (shorter || FirstWord(w) != word) continue;
    known = true;
    shorter = w.size() > line.size() && StartsWithNoCase(w, line);
  }
  return shorter || !known;
}

int CDataReader::Unread(std::string_view written) const {
  const bool cut = LastLineCut(written);
  int n = 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const bool lost = (flags_[i] & kRefused) || (marks_[i] & kFieldsUnread) ||
                      (!(marks_[i] & kTaken) && !(flags_[i] & kBlank)) || (cut && i + 1 == lines_.size());
    if (lost) ++n;
  }
  return n;
}

int CDataReader::Missing(std::string_view written) const {
  std::vector<std::string> expected;
  for (const std::string& line : SplitLines(written))
    if (!IsBlankLine(line)) expected.push_back(FirstWord(line));
  const bool cut = LastLineCut(written);
  const size_t last = lines_.size() - 1;
  // The lines that hold something, refused ones included. Cut at a line end: they are the
  // written records from the first on, but fewer.
  auto isHeld = [&](size_t i) { return (flags_[i] & kRefused) || !(flags_[i] & kBlank); };
  size_t held = 0;
  bool damaged = cut, sameStart = true;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!isHeld(i)) continue;
    if (sameStart && held < expected.size()) sameStart = FirstWord(RawLine(i)) == expected[held];
    ++held;
    damaged = damaged || (flags_[i] & kRefused);
  }
  if (held == 0) return 0;
  const bool cutShort = sameStart && held < expected.size();
  if (!damaged && !cutShort) return 0;

  // Each held line finds the first written record of its word not found yet.
  std::unordered_map<std::string, std::pair<std::vector<size_t>, size_t>> byWord;  // indices, next
  for (size_t k = 0; k < expected.size(); ++k) byWord[expected[k]].first.push_back(k);
  std::vector<bool> found(expected.size(), false);
  auto findExact = [&](const std::string& word) {
    auto it = byWord.find(word);
    if (it == byWord.end()) return false;
    auto& [indices, next] = it->second;
    while (next < indices.size() && found[indices[next]]) ++next;
    if (next == indices.size()) return false;
    found[indices[next]] = true;
    return true;
  };
  for (size_t i = 0; i < lines_.size(); ++i)
    if (isHeld(i) && !(cut && i == last)) findExact(FirstWord(RawLine(i)));
  if (cut) {
    const std::string begun = FirstWord(RawLine(last));
    if (!findExact(begun)) {
      for (size_t k = 0; k < expected.size(); ++k) {
        if (found[k] || expected[k].compare(0, begun.size(), begun) != 0) continue;
        found[k] = true;
        break;
      }
    }
  }
  return static_cast<int>(std::count(found.begin(), found.end(), false));
}

void CDataWriter::Line(std::string_view text) {
  text_.append(text);
  text_.push_back('\n');
}

void CDataWriter::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  text_ += FmtV(format, args);
  va_end(args);
}

bool CDataWriter::Commit(const std::string& path, std::string* reason) const {
  return WriteFileAtomically(path, text_, reason);
}
