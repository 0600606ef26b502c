#include "framework/WorkData.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "platform/Text.h"

std::optional<CDataReader> CDataReader::Open(const std::string& path, ReadProblem* problem) {
  auto text = ReadWholeFile(path, kMaxFile, problem);
  if (!text) return std::nullopt;
  return FromText(*text);
}

namespace {

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }
bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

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
  // Editors may put a UTF-8 byte-order mark before the first line; the program never writes one.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (source.starts_with(kByteOrderMark)) source.remove_prefix(kByteOrderMark.size());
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
    if (hasNul) flags |= kNul;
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

bool CDataReader::Refused(size_t i) const {
  return (flags_[i] & kRefused) || ((flags_[i] & kNul) && !(marks_[i] & kTakenAsText));
}

std::string_view CDataReader::TagOf(size_t i) const {
  constexpr size_t kLongestTag = 64;
  std::string_view line = RawLine(i);
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  return line.substr(0, std::min(line.find_first_of(" \t"), kLongestTag));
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

std::optional<std::pair<size_t, size_t>> CDataReader::Listening::Where(std::string_view text) const {
  const CDataReader& r = reader_;
  if (!r.text_ || r.lines_.empty()) return std::nullopt;
  const char* base = r.text_->data();
  // Only a text inside one of this reader's lines is one of its records.
  if (text.data() < base || text.data() > base + r.text_->size()) return std::nullopt;
  const auto at = static_cast<uint32_t>(text.data() - base);
  auto after = std::upper_bound(r.lines_.begin(), r.lines_.end(), at,
                                [](uint32_t pos, const Span& s) { return pos < s.start; });
  if (after == r.lines_.begin()) return std::nullopt;
  const size_t i = static_cast<size_t>(after - r.lines_.begin()) - 1;
  if (at > r.lines_[i].start + r.lines_[i].size) return std::nullopt;
  return std::make_pair(i, static_cast<size_t>(at - r.lines_[i].start));
}

namespace {

size_t FirstWordEnd(std::string_view line) { return std::min(line.find_first_of(" \t"), line.size()); }

}  // namespace

// A reader whose tag begins a longer record's tag ("REM" of "REMout") takes that record's line
// where its own is not there, and its numbers do not read from inside the word: the line is the
// longer record's all the same when that record's reader read it whole.
void CDataReader::Listening::FieldsUnread(std::string_view text) {
  const auto where = Where(text);
  if (!where) return;
  const auto [i, offset] = *where;
  const bool insideTheTag = offset < FirstWordEnd(reader_.RawLine(i));
  reader_.marks_[i] |= insideTheTag ? kUnreadInsideTheTag : kFieldsUnread;
}

void CDataReader::Listening::FieldsRead(std::string_view text) {
  const auto where = Where(text);
  if (!where) return;
  const auto [i, offset] = *where;
  if (offset == FirstWordEnd(reader_.RawLine(i))) reader_.marks_[i] |= kReadAfterTheTag;
}

void CDataReader::Listening::FieldUsed(std::string_view taken, std::string_view word) {
  const auto where = Where(taken);
  if (!where) return;
  const auto [i, at] = *where;
  if (at < FirstWordEnd(reader_.RawLine(i))) return;
  reader_.used_.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(at), static_cast<uint32_t>(taken.size()),
                           static_cast<uint32_t>(std::max(taken.size(), word.size()))});
}

void CDataReader::Listening::NothingUsed(std::string_view text) {
  const auto where = Where(text);
  if (!where) return;
  std::erase_if(reader_.used_, [&](const Used& u) { return u.line == where->first; });
}

std::vector<LoadOutcome::UsedValue> CDataReader::UsedValues(size_t i) const {
  std::vector<LoadOutcome::UsedValue> values;
  if (i >= lines_.size() || Refused(i)) return values;
  std::vector<Used> mine;
  for (const Used& u : used_)
    if (u.line == i) mine.push_back(u);
  // A field read twice (a channel's number, then its whole record) is one value.
  std::stable_sort(mine.begin(), mine.end(), [](const Used& a, const Used& b) { return a.at < b.at; });
  const std::string_view line = RawLine(i);
  const auto blank = [&](size_t p) { return line[p] == ' ' || line[p] == '\t'; };
  // A value's place: the words that begin after the record's name, up to its own.
  size_t next = std::max<size_t>(FirstWordEnd(line), 1);
  int position = 0;
  for (size_t k = 0; k < mine.size(); ++k) {
    if (k > 0 && mine[k].at == mine[k - 1].at) continue;
    for (; next <= mine[k].at && next < line.size(); ++next) position += !blank(next) && blank(next - 1);
    values.push_back({std::max(position, 1), std::string(line.substr(mine[k].at, mine[k].taken)),
                      std::string(line.substr(mine[k].at, mine[k].word))});
  }
  return values;
}

bool CDataReader::FieldsUnread(size_t i) const {
  return (marks_[i] & kFieldsUnread) || ((marks_[i] & kUnreadInsideTheTag) && !(marks_[i] & kReadAfterTheTag));
}

bool CDataReader::LastLineCut(std::string_view written) const {
  if (!lastOpen_ || lines_.empty()) return false;
  const size_t i = lines_.size() - 1;
  if (flags_[i] & kBlank) return false;
  if (Refused(i) || !(marks_[i] & kTaken) || FieldsUnread(i)) return true;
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

bool CDataReader::LineLost(size_t i, bool cut) const {
  return Refused(i) || FieldsUnread(i) || (!(marks_[i] & kTaken) && !(flags_[i] & kBlank)) ||
         (cut && i + 1 == lines_.size());
}

int CDataReader::Unread(std::string_view written) const {
  const bool cut = LastLineCut(written);
  int n = 0;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (LineLost(i, cut)) ++n;
  return n;
}

std::vector<size_t> CDataReader::UnreadLines(std::string_view written, size_t most) const {
  const bool cut = LastLineCut(written);
  std::vector<size_t> lost;
  for (size_t i = 0; i < lines_.size() && lost.size() < most; ++i)
    if (LineLost(i, cut)) lost.push_back(i);
  return lost;
}

namespace {

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && IsBlankChar(line[p])) ++p;
    const size_t start = p;
    while (p < line.size() && !IsBlankChar(line[p])) ++p;
    if (p > start) words.push_back(line.substr(start, p - start));
  }
  return words;
}

bool BeginsANumber(std::string_view word) {
  return !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '+' ||
                           word[0] == '.');
}

// Whether `rest` (a line from a record's tag on) holds that record as `written` has it: at least
// its words, a number where it has a number. Without a written line, a tag and a value.
bool HoldsRecordLike(std::string_view rest, std::string_view written) {
  const std::vector<std::string_view> have = Words(rest);
  if (written.empty()) return have.size() >= 2;
  const std::vector<std::string_view> want = Words(written);
  if (have.size() < want.size()) return false;
  for (size_t j = 1; j < want.size(); ++j)
    if (BeginsANumber(want[j]) && !BeginsANumber(have[j])) return false;
  return true;
}

// Whether `before` (a line up to a record's tag) ends with the record `written` right before that
// tag, as a lost line end leaves it: its tag (perhaps joined to the line before it as well) and a
// number where it has a number.
bool EndsWithRecordLike(std::string_view before, std::string_view written) {
  const std::vector<std::string_view> have = Words(before);
  const std::vector<std::string_view> want = Words(written);
  if (want.empty() || have.size() < want.size()) return false;
  const size_t from = have.size() - want.size();
  const std::string_view tag = have[from];
  if (tag.size() < want[0].size() || !StartsWithNoCase(tag.substr(tag.size() - want[0].size()), want[0])) return false;
  for (size_t j = 1; j < want.size(); ++j)
    if (BeginsANumber(want[j]) && !BeginsANumber(have[from + j])) return false;
  return true;
}

}  // namespace

std::vector<CDataReader::Joined> CDataReader::FindJoined(const std::vector<Sought>& sought,
                                                        const std::vector<bool>& lost) const {
  std::vector<Joined> joined(sought.size(), Joined::kNo);
  std::unordered_map<std::string, std::vector<size_t>> byTag;
  std::vector<size_t> lengths;
  for (size_t t = 0; t < sought.size(); ++t) {
    const std::string& tag = sought[t].tag;
    byTag[tag].push_back(t);
    if (std::find(lengths.begin(), lengths.end(), tag.size()) == lengths.end()) lengths.push_back(tag.size());
  }
  // A joined record's tag ends right before a blank, anywhere after the line's first character
  // (the line end lost, or a blank in its place).
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (flags_[i] & kBlank) continue;
    const std::string_view line = Line(i);
    const std::string lowered = ToLower(line);
    for (size_t b = 1; b < lowered.size(); ++b) {
      if (!IsBlankChar(lowered[b]) || IsBlankChar(lowered[b - 1])) continue;
      for (size_t n : lengths) {
        if (n >= b) continue;
        auto it = byTag.find(lowered.substr(b - n, n));
        if (it == byTag.end()) continue;
        for (size_t t : it->second) {
          if (joined[t] != Joined::kNo || !HoldsRecordLike(line.substr(b - n), sought[t].shape)) continue;
          if (!sought[t].before.empty() && !EndsWithRecordLike(line.substr(0, b - n), sought[t].before)) continue;
          joined[t] = lost[i] ? Joined::kToALostLine : Joined::kToAReadLine;
          break;
        }
      }
    }
  }
  return joined;
}

int CDataReader::Missing(std::string_view written, const std::vector<WrittenWhenSet>& sometimes) const {
  std::vector<std::string> expected;
  const std::vector<std::string> writtenLines = SplitLines(written);
  std::vector<std::string_view> expectedLines;
  for (const std::string& line : writtenLines) {
    if (IsBlankLine(line)) continue;
    expected.push_back(FirstWord(line));
    expectedLines.push_back(line);
  }
  const bool cut = LastLineCut(written);
  const size_t last = lines_.size() - 1;
  // The lines that hold something, refused ones included. Cut at a line end: they are the
  // written records from the first on, but fewer.
  auto isHeld = [&](size_t i) { return Refused(i) || !(flags_[i] & kBlank); };
  size_t held = 0;
  bool damaged = cut, sameStart = true;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!isHeld(i)) continue;
    if (sameStart && held < expected.size()) sameStart = FirstWord(RawLine(i)) == expected[held];
    ++held;
    damaged = damaged || Refused(i);
  }
  if (held == 0) return 0;
  const bool cutShort = sameStart && held < expected.size();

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

  // A lost line end joins a record to the line before it. A record the file lacks whose tag and
  // values stand inside another line was joined to it: lost, and a sign of damage. Where that
  // line is counted as lost already (a number followed by the tag reads only in part), the record
  // is counted with it. The records written only when they hold something (`sometimes`) are looked
  // for the same way where no line of their own is there.
  std::vector<Sought> sought;
  std::vector<size_t> of;  // the expected record of each looked-for tag, or npos
  for (size_t k = 0; k < expected.size(); ++k) {
    if (found[k]) continue;
    sought.push_back({expected[k], expectedLines[k], {}});
    of.push_back(k);
  }
  if (!sometimes.empty()) {
    std::unordered_set<std::string> own;
    for (size_t i = 0; i < lines_.size(); ++i)
      if (isHeld(i)) own.insert(FirstWord(RawLine(i)));
    for (const WrittenWhenSet& record : sometimes) {
      std::string word = ToLower(record.tag);
      if (byWord.count(word) || own.count(word)) continue;
      std::string_view before;
      if (!record.after.empty()) {
        // Never written after a record the program does not write: never joined to one either.
        auto it = byWord.find(ToLower(record.after));
        if (it == byWord.end()) continue;
        before = expectedLines[it->second.first.front()];
      }
      sought.push_back({std::move(word), {}, before});
      of.push_back(std::string::npos);
    }
  }
  int joinedSometimes = 0;
  if (!sought.empty()) {
    std::vector<bool> lost(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) lost[i] = LineLost(i, cut);
    const std::vector<Joined> joined = FindJoined(sought, lost);
    for (size_t t = 0; t < sought.size(); ++t) {
      if (joined[t] == Joined::kNo) continue;
      const bool counted = joined[t] == Joined::kToALostLine;
      if (of[t] != std::string::npos && counted) found[of[t]] = true;
      if (!counted) damaged = true;
      if (of[t] == std::string::npos && !counted) ++joinedSometimes;
    }
  }
  if (!damaged && !cutShort) return 0;
  return static_cast<int>(std::count(found.begin(), found.end(), false)) + joinedSometimes;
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
