#include "framework/WorkData.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <unordered_map>

#include "platform/Text.h"

namespace fs = std::filesystem;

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

bool CDataReader::FieldsUnread(size_t i) const {
  return (marks_[i] & kFieldsUnread) || ((marks_[i] & kUnreadInsideTheTag) && !(marks_[i] & kReadAfterTheTag));
}

bool CDataReader::LastLineCut(std::string_view written) const {
  if (!lastOpen_ || lines_.empty()) return false;
  const size_t i = lines_.size() - 1;
  if (flags_[i] & kBlank) return false;
  if ((flags_[i] & kRefused) || !(marks_[i] & kTaken) || FieldsUnread(i)) return true;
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
  return (flags_[i] & kRefused) || FieldsUnread(i) || (!(marks_[i] & kTaken) && !(flags_[i] & kBlank)) ||
         (cut && i + 1 == lines_.size());
}

int CDataReader::Unread(std::string_view written) const {
  const bool cut = LastLineCut(written);
  int n = 0;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (LineLost(i, cut)) ++n;
  return n;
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

}  // namespace

std::vector<CDataReader::Joined> CDataReader::FindJoined(const std::vector<std::string>& tags,
                                                        const std::vector<std::string_view>& shapes,
                                                        const std::vector<bool>& lost) const {
  std::vector<Joined> joined(tags.size(), Joined::kNo);
  std::unordered_map<std::string, std::vector<size_t>> byTag;
  std::vector<size_t> lengths;
  for (size_t t = 0; t < tags.size(); ++t) {
    byTag[tags[t]].push_back(t);
    if (std::find(lengths.begin(), lengths.end(), tags[t].size()) == lengths.end()) lengths.push_back(tags[t].size());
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
          if (joined[t] != Joined::kNo || !HoldsRecordLike(line.substr(b - n), shapes[t])) continue;
          joined[t] = lost[i] ? Joined::kToALostLine : Joined::kToAReadLine;
          break;
        }
      }
    }
  }
  return joined;
}

int CDataReader::Missing(std::string_view written, std::initializer_list<std::string_view> sometimes) const {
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
  std::vector<std::string> tags;
  std::vector<std::string_view> shapes;
  std::vector<size_t> of;  // the expected record of each looked-for tag, or npos
  for (size_t k = 0; k < expected.size(); ++k) {
    if (found[k]) continue;
    tags.push_back(expected[k]);
    shapes.push_back(expectedLines[k]);
    of.push_back(k);
  }
  for (std::string_view tag : sometimes) {
    const std::string word = ToLower(tag);
    if (std::find(expected.begin(), expected.end(), word) != expected.end()) continue;
    bool own = false;
    for (size_t i = 0; i < lines_.size() && !own; ++i) own = isHeld(i) && FirstWord(RawLine(i)) == word;
    if (own) continue;
    tags.push_back(word);
    shapes.push_back({});
    of.push_back(std::string::npos);
  }
  int joinedSometimes = 0;
  if (!tags.empty()) {
    std::vector<bool> lost(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) lost[i] = LineLost(i, cut);
    const std::vector<Joined> joined = FindJoined(tags, shapes, lost);
    for (size_t t = 0; t < tags.size(); ++t) {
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

std::string SystemReason(int error) { return std::generic_category().message(error); }

namespace {

// The temporary file of a save: a short name of its own, so that any target name the file system
// takes can be saved, with a random part, so that saves of other instances never meet in one
// folder, whatever process ids they see (other containers, other hosts on a shared folder).
constexpr std::string_view kTempPrefix = ".~brenlo";
constexpr std::string_view kTempSuffix = ".tmp";
// A leftover is removed only when nobody holds its lock and it is older than this: the lock
// tells a killed save from a running one, the age covers the moment between a save making its
// temporary and locking it.
constexpr int kLeftoverAgeSeconds = 60;

std::string RandomPart() {
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    // No entropy yet (early boot): time and address still differ between saves and hosts.
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    static std::atomic<uint64_t> counter{0};
    bits = (static_cast<uint64_t>(ts.tv_nsec) << 20) ^ static_cast<uint64_t>(ts.tv_sec) ^
           (static_cast<uint64_t>(getpid()) << 40) ^ (counter++ * 0x9e3779b97f4a7c15ull) ^
           reinterpret_cast<uintptr_t>(&ts);
  }
  return Fmt("%016llx", static_cast<unsigned long long>(bits));
}

// The program's own temporaries: the prefix, 16 lower-case hex digits (or, from earlier
// versions, a process id in decimal) and the suffix. Nothing else is ever swept, however alike
// (".~brenlo my notes.tmp" is the engineer's).
bool IsTempName(std::string_view name) {
  if (name.size() <= kTempPrefix.size() + kTempSuffix.size() || name.substr(0, kTempPrefix.size()) != kTempPrefix ||
      name.substr(name.size() - kTempSuffix.size()) != kTempSuffix)
    return false;
  const std::string_view middle = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
  auto all = [&](auto pred) { return std::all_of(middle.begin(), middle.end(), pred); };
  if (middle.size() == 16 && all([](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })) return true;
  return middle.size() <= 10 && all([](char c) { return c >= '0' && c <= '9'; });
}

// A descriptor closed with the object.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.Release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  // Closes now, for the close's own error (a network file system may report a failed write
  // only there).
  int Close() { return fd_ < 0 ? 0 : close(Release()); }

 private:
  int fd_;
};

// Removes what saves that never finished left in the folder: no save holds them, and they are
// not new. Only a regular file is opened: its type and age are read from the folder first.
void RemoveLeftovers(int folder) {
  Fd listing(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing) return;
  DIR* dir = fdopendir(listing.get());
  if (!dir) return;
  listing.Release();
  const time_t now = time(nullptr);
  while (dirent* e = readdir(dir)) {
    if (!IsTempName(e->d_name)) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        now - st.st_mtime <= kLeftoverAgeSeconds)
      continue;
    Fd fd(openat(dirfd(dir), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (fd && fstat(fd.get(), &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
        flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
      unlinkat(dirfd(dir), e->d_name, 0);
  }
  closedir(dir);
}

bool WriteAll(int fd, std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

std::string LimitText(size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return Fmt("larger than %zu MiB", bytes >> 20);
  return Fmt("larger than %zu bytes", bytes);
}

const char* const kSharedLinkReason = "a link of another user in a shared folder";
const char* const kChangedReason = "replaced by another program during the save";
// As many links in a row as the kernel follows (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// Why a step failed: the system's error, or the program's own reason.
struct Failure {
  int error = 0;
  std::string text;
  std::string Reason() const { return text.empty() ? SystemReason(error) : text; }
};
Failure Errno() { return Failure{errno, {}}; }
Failure Refused(const char* why) { return Failure{0, why}; }

// The file a save writes: a folder held open and the name in it.
struct Target {
  Fd folder;
  std::string name;
  bool exists = false;
  struct stat st {};  // when it exists: the regular file found
};

// The names of a path (as given, or as a link holds it), in order. A final slash stands for the
// folder itself (".").
void PushNames(std::string_view path, std::deque<std::string>& names) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > at) parts.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  if (!path.empty() && path.back() == '/') parts.emplace_back(".");
  names.insert(names.begin(), parts.begin(), parts.end());
}

// The kernel's rule for links in shared folders (fs.protected_symlinks), applied whether or not
// the machine has it on: in a sticky folder everybody may write, only the user's own links and
// the folder owner's are followed, so nobody can point a save at a file of the engineer's.
bool MayFollow(const struct stat& folder, const struct stat& link) {
  if ((folder.st_mode & S_ISVTX) == 0 || (folder.st_mode & S_IWOTH) == 0) return true;
  return link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

Fd OpenFolder(int at, const char* name) { return Fd(openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)); }

// Finds the file a save writes, walking the path name by name as the kernel does, with the
// kernel's checks made here (the machine may have them off): a symbolic link, in a folder on
// the way or in the file's place, is followed by the rule for shared folders, and no more than
// the kernel's 40 in all. A link in the file's place keeps its link and its target is written,
// as a text editor does; a link to nothing makes its target. Only a regular file or a free
// name is a target.
bool FindTarget(const std::string& path, Target& t, Failure& why) {
  std::deque<std::string> names;
  PushNames(path, names);
  t.folder = OpenFolder(AT_FDCWD, path[0] == '/' ? "/" : ".");
  if (!t.folder) return why = Errno(), false;
  int links = 0;
  while (!names.empty()) {
    const std::string name = std::move(names.front());
    names.pop_front();
    const bool last = names.empty();
    if (name == "." && !last) continue;
    if (name == "." || name == "..") {
      if (last) return why = Failure{EISDIR, {}}, false;
      t.folder = OpenFolder(t.folder.get(), "..");
      if (!t.folder) return why = Errno(), false;
      continue;
    }
    struct stat st {};
    if (fstatat(t.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !last) return why = Errno(), false;
      t.name = name;
      t.exists = false;
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return why = Failure{ELOOP, {}}, false;
      struct stat holder {};
      if (fstat(t.folder.get(), &holder) != 0) return why = Errno(), false;
      if (!MayFollow(holder, st)) return why = Refused(kSharedLinkReason), false;
      std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
      ssize_t n = readlinkat(t.folder.get(), name.c_str(), to.data(), to.size());
      if (n < 0) return why = Errno(), false;
      to.resize(static_cast<size_t>(n));
      if (to.empty()) return why = Failure{ENOENT, {}}, false;
      PushNames(to, names);
      if (to[0] == '/') {
        t.folder = OpenFolder(AT_FDCWD, "/");
        if (!t.folder) return why = Errno(), false;
      }
      if (names.empty()) return why = Failure{EISDIR, {}}, false;  // a link to "/"
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (last) return why = Failure{EISDIR, {}}, false;
      t.folder = OpenFolder(t.folder.get(), name.c_str());
      if (!t.folder) return why = Errno(), false;
      continue;
    }
    if (!last) return why = Failure{ENOTDIR, {}}, false;
    if (!S_ISREG(st.st_mode)) return why = Refused(kNotRegularReason), false;
    t.name = name;
    t.exists = true;
    t.st = st;
    return true;
  }
  return why = Failure{EISDIR, {}}, false;  // the path is "/"
}

// The same file as `st` is still at the name.
bool StillThere(const Target& t) {
  struct stat now {};
  if (fstatat(t.folder.get(), t.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return !t.exists && errno == ENOENT;
  return t.exists && S_ISREG(now.st_mode) && now.st_dev == t.st.st_dev && now.st_ino == t.st.st_ino;
}

void SyncFolder(int folder) {
  // Some file systems cannot flush a folder; the file is in place either way.
  Fd dir(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) fsync(dir.get());
}

// The old file, opened to read its attributes. A file its owner may write but not read is
// opened as a path only; its attributes are then reached through /proc.
struct OldFile {
  Fd fd;
  bool pathOnly = false;
  std::string ProcPath() const { return Fmt("/proc/self/fd/%d", fd.get()); }
  ssize_t List(char* buf, size_t size) const {
    return pathOnly ? listxattr(ProcPath().c_str(), buf, size) : flistxattr(fd.get(), buf, size);
  }
  ssize_t Get(const char* name, void* buf, size_t size) const {
    return pathOnly ? getxattr(ProcPath().c_str(), name, buf, size) : fgetxattr(fd.get(), name, buf, size);
  }
};

// The names of the extended attributes (an ACL is one) of a file; nothing on a file system
// without them.
template <class ListFn>
std::optional<std::vector<std::string>> AttributeNames(ListFn list) {
  std::vector<std::string> names;
  for (int tries = 0; tries < 8; ++tries) {
    ssize_t size = list(nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return names;
      return std::nullopt;
    }
    std::string buf(static_cast<size_t>(size), '\0');
    size = list(buf.data(), buf.size());
    if (size < 0 && errno == ERANGE) continue;  // one was added meanwhile
    if (size < 0) return std::nullopt;
    for (size_t at = 0; at < static_cast<size_t>(size);) {
      const size_t end = buf.find('\0', at);
      if (end == std::string::npos || end > static_cast<size_t>(size)) break;
      if (end > at) names.push_back(buf.substr(at, end - at));
      at = end + 1;
    }
    return names;
  }
  errno = ERANGE;
  return std::nullopt;
}

// Copies the extended attributes of the old file (its ACL included) to the temporary and
// removes those the temporary got from its folder that the old file lacks (a default ACL's).
// File capabilities are not copied: like set-user-id, a privilege nobody gave the new contents.
bool CopyAttributes(const OldFile& old, int tmp) {
  const auto names = AttributeNames([&](char* b, size_t n) { return old.List(b, n); });
  if (!names) return false;
  for (const std::string& name : *names) {
    if (name == "security.capability") continue;
    std::string value;
    ssize_t size = -1;
    for (int tries = 0; tries < 8; ++tries) {
      size = old.Get(name.c_str(), nullptr, 0);
      if (size < 0) break;
      value.assign(static_cast<size_t>(size), '\0');
      size = old.Get(name.c_str(), value.data(), value.size());
      if (size >= 0 || errno != ERANGE) break;
    }
    if (size < 0 && errno == ENODATA) continue;  // removed meanwhile
    if (size < 0) return false;
    value.resize(static_cast<size_t>(size));
    if (fsetxattr(tmp, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  const auto own = AttributeNames([&](char* b, size_t n) { return flistxattr(tmp, b, n); });
  if (own)
    for (const std::string& name : *own)
      if (std::find(names->begin(), names->end(), name) == names->end() && name.rfind("system.posix_acl", 0) == 0)
        fremovexattr(tmp, name.c_str());
  return true;
}

// Gives the temporary what the old file had: owner, group, extended attributes, and the
// permission bits less set-user-id and set-group-id, with the owner's read and write. False
// when the process may not (a user saving a colleague's file by its group or an ACL).
bool CarryOver(const OldFile& old, const struct stat& was, int tmp) {
  struct stat st {};
  if (fstat(tmp, &st) != 0) return false;
  const uid_t uid = was.st_uid == st.st_uid ? static_cast<uid_t>(-1) : was.st_uid;
  const gid_t gid = was.st_gid == st.st_gid ? static_cast<gid_t>(-1) : was.st_gid;
  if ((uid != static_cast<uid_t>(-1) || gid != static_cast<gid_t>(-1)) && fchown(tmp, uid, gid) != 0) return false;
  if (!CopyAttributes(old, tmp)) return false;
  // After the ACL: the mode's group bits are the ACL's mask, the same as the old file's.
  return fchmod(tmp, (was.st_mode & 01777) | S_IRUSR | S_IWUSR) == 0;
}

// Makes the copy of the old contents that a save in place keeps until it is done: beside the
// file, named after it, never a name that is taken (it may be an earlier save's only copy).
Fd MakeOldCopy(const Target& t, mode_t mode, std::string& name) {
  for (int i = 1; i <= 100; ++i) {
    const std::string suffix = i == 1 ? ".old~" : Fmt(".old%d~", i);
    name = std::string(Utf8Head(t.name, NAME_MAX - suffix.size())) + suffix;
    Fd fd(openat(t.folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd) {
      fchmod(fd.get(), (mode & 0666) | S_IRUSR | S_IWUSR);
      return fd;
    }
    if (errno != EEXIST) return Fd();
  }
  errno = EEXIST;
  return Fd();
}

// A save of a file whose owner, group or attributes the process can't give a new file: the
// file itself is written, so it stays its owner's with all it had. A whole copy of the old
// contents is kept beside it first, so that at every moment a whole old or new file exists;
// it goes once the new contents are on the disk, or put back if writing them fails.
bool WriteInPlace(const Target& t, std::string_view text, Failure& why) {
  Fd in(openat(t.folder.get(), t.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!in) return why = Errno(), false;
  Fd out(openat(t.folder.get(), t.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!out) return why = Errno(), false;
  struct stat a {}, b {};
  if (fstat(in.get(), &a) != 0 || fstat(out.get(), &b) != 0) return why = Errno(), false;
  if (a.st_ino != t.st.st_ino || b.st_ino != t.st.st_ino || a.st_dev != t.st.st_dev || b.st_dev != t.st.st_dev)
    return why = Refused(kChangedReason), false;
  std::string copyName;
  Fd copy = MakeOldCopy(t, t.st.st_mode, copyName);
  if (!copy) return why = Errno(), false;
  auto dropCopy = [&] {
    copy.Reset();
    unlinkat(t.folder.get(), copyName.c_str(), 0);
  };
  if (!CopyContents(in.get(), copy.get()) || fsync(copy.get()) != 0) {
    why = Errno();
    dropCopy();
    return false;
  }
  SyncFolder(t.folder.get());
  const bool written = WriteAll(out.get(), text) && ftruncate(out.get(), static_cast<off_t>(text.size())) == 0 &&
                       fsync(out.get()) == 0;
  if (!written) {
    why = Errno();
    // The old contents go back; where even that fails, the copy stays and the engineer is told.
    const bool restored = lseek(copy.get(), 0, SEEK_SET) == 0 && lseek(out.get(), 0, SEEK_SET) == 0 &&
                          CopyContents(copy.get(), out.get()) && ftruncate(out.get(), a.st_size) == 0 &&
                          fsync(out.get()) == 0;
    if (restored)
      dropCopy();
    else
      why.text = Fmt("%s; the old contents are kept in %s", why.Reason().c_str(), copyName.c_str());
    return false;
  }
  // Set-user-id and set-group-id go with the old contents (the kernel drops them on a write by
  // another user already; this is for root).
  if (t.st.st_mode & (S_ISUID | S_ISGID)) fchmod(out.get(), t.st.st_mode & 01777);
  if (out.Close() != 0) return why = Errno(), false;
  dropCopy();
  SyncFolder(t.folder.get());
  return true;
}

// One try at a save; `retry` when the file was replaced by someone else in the middle.
bool TrySave(const std::string& path, std::string_view text, Failure& why, bool& retry) {
  retry = false;
  Target t;
  if (!FindTarget(path, t, why)) return false;

  // A file its owner made read-only is not replaced: renaming over it would pass by the
  // protection that opening it for writing honours.
  if (t.exists) {
    if ((t.st.st_mode & S_IWUSR) == 0) return why = Refused(kReadOnlyReason), false;
    if (faccessat(t.folder.get(), t.name.c_str(), W_OK, AT_EACCESS) != 0) return why = Errno(), false;
  }
  RemoveLeftovers(t.folder.get());

  std::string tmp;
  Fd fd;
  for (int tries = 0; !fd && tries < 16; ++tries) {
    tmp = std::string(kTempPrefix) + RandomPart() + std::string(kTempSuffix);
    fd.Reset(openat(t.folder.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd && errno != EEXIST) return why = Errno(), false;
  }
  if (!fd) return why = Failure{EEXIST, {}}, false;
  // The lock tells every other instance that this temporary is being written. A second handle
  // holds it until the rename is done, while the first is closed on its own to see the close's
  // error.
  flock(fd.get(), LOCK_EX | LOCK_NB);
  Fd holder(dup(fd.get()));
  auto drop = [&](Failure f) {
    fd.Reset();
    unlinkat(t.folder.get(), tmp.c_str(), 0);
    why = std::move(f);
    return false;
  };
  if (t.exists) {
    OldFile old;
    old.fd.Reset(openat(t.folder.get(), t.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!old.fd) {
      old.fd.Reset(openat(t.folder.get(), t.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      old.pathOnly = true;
    }
    struct stat was {};
    if (!old.fd || fstat(old.fd.get(), &was) != 0 || !S_ISREG(was.st_mode) || was.st_ino != t.st.st_ino ||
        was.st_dev != t.st.st_dev) {
      retry = true;
      return drop(Refused(kChangedReason));
    }
    if (!CarryOver(old, was, fd.get())) {
      drop(Failure{});
      return WriteInPlace(t, text, why);
    }
  }
  if (!WriteAll(fd.get(), text)) return drop(Errno());
  // The data reaches the disk before the name points at it: a crash leaves the old file or the
  // new one, never an empty one.
  if (fsync(fd.get()) != 0) return drop(Errno());
  if (fd.Close() != 0) return drop(Errno());
  // What was checked is still what the name holds; a free name is taken only while it is free.
  if (!StillThere(t)) {
    retry = true;
    return drop(Refused(kChangedReason));
  }
  int renamed = t.exists ? -1 : renameat2(t.folder.get(), tmp.c_str(), t.folder.get(), t.name.c_str(), RENAME_NOREPLACE);
  if (renamed != 0 && !t.exists && errno == EEXIST) {
    retry = true;
    return drop(Refused(kChangedReason));
  }
  if (renamed != 0 && (t.exists || errno == EINVAL || errno == ENOSYS))
    renamed = renameat(t.folder.get(), tmp.c_str(), t.folder.get(), t.name.c_str());
  if (renamed != 0) return drop(Errno());
  holder.Reset();
  // And the rename itself reaches the disk with the folder.
  SyncFolder(t.folder.get());
  return true;
}

}  // namespace

const char* const kReadOnlyReason = "read-only file";
const char* const kNotRegularReason = "not a regular file";

bool CopyContents(int from, int to) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, std::string_view(buf, static_cast<size_t>(n)))) return false;
  }
}

bool WriteFileAtomically(const std::string& path, std::string_view text, std::string* reason) {
  Failure why{ENOENT, {}};
  if (!path.empty()) {
    // A file replaced by another program between the checks and the rename is looked at again.
    bool retry = true;
    for (int tries = 0; retry && tries < 3; ++tries)
      if (TrySave(path, text, why, retry)) return true;
  }
  if (reason) *reason = why.Reason();
  return false;
}

std::string SizeText(uint64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  size_t u = 0;
  while (u + 1 < std::size(kUnits) && bytes >> (10 * (u + 1)) != 0) ++u;
  if (u == 0) return Fmt("%llu bytes", static_cast<unsigned long long>(bytes));
  const uint64_t unit = uint64_t{1} << (10 * u);
  uint64_t whole = bytes / unit;
  const uint64_t rest = bytes % unit;
  // Tenths, rounded up: rest < unit <= 2^60, so rest * 10 cannot overflow.
  uint64_t tenths = (rest * 10 + unit - 1) / unit;
  if (tenths == 10) {
    ++whole;
    tenths = 0;
  }
  if (tenths == 0) return Fmt("%llu %s", static_cast<unsigned long long>(whole), kUnits[u]);
  return Fmt("%llu.%llu %s", static_cast<unsigned long long>(whole), static_cast<unsigned long long>(tenths),
             kUnits[u]);
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes, ReadProblem* problem) {
  auto fail = [&](bool missing, std::string why) -> std::optional<std::string> {
    if (problem) {
      problem->missing = missing;
      problem->reason = std::move(why);
    }
    return std::nullopt;
  };
  if (path.empty()) return fail(true, SystemReason(ENOENT));
  // Only a regular file is opened: opening a FIFO waits for a writer, a device may never end.
  // The type is checked before opening and again on what was opened, since the name may be
  // given to something else in between; O_NONBLOCK keeps even that case from waiting.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return fail(errno == ENOENT, SystemReason(errno));
  if (S_ISDIR(st.st_mode)) return fail(false, SystemReason(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail(false, kNotRegularReason);
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(errno == ENOENT, SystemReason(errno));
  auto drop = [&](std::string why) {
    close(fd);
    return fail(false, std::move(why));
  };
  auto tooLarge = [&](uint64_t size) {
    if (problem) {
      problem->tooLarge = true;
      problem->size = size;
    }
    return drop(LimitText(maxBytes));
  };
  if (fstat(fd, &st) != 0) return drop(SystemReason(errno));
  if (!S_ISREG(st.st_mode)) return drop(kNotRegularReason);
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return tooLarge(static_cast<uint64_t>(st.st_size));
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return drop(SystemReason(errno));
    if (n == 0) break;
    // The file may grow while it is read.
    if (out.size() + static_cast<size_t>(n) > maxBytes) return tooLarge(out.size() + static_cast<size_t>(n));
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}
