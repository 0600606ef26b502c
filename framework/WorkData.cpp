#include "framework/WorkData.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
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

// The record a line holds, as the writers name it: the text before the first blank. Tags are
// short, so a longer word is kept only in part.
std::string FirstWord(std::string_view line) {
  constexpr size_t kLongestWord = 64;
  std::string_view word = line.substr(0, std::min(line.find_first_of(" \t"), kLongestWord));
  return ToLower(word);
}

// Calls f(line) for each line of a text the program wrote, without its line end.
template <class F>
void ForEachTextLine(std::string_view text, F&& f) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t nl = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line);
    start = nl + 1;
  }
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
  ForEachTextLine(written, [&](std::string_view w) {
    if (shorter || FirstWord(w) != word) return;
    known = true;
    shorter = w.size() > line.size() && StartsWithNoCase(w, line);
  });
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
  ForEachTextLine(written, [&](std::string_view line) {
    if (!IsBlankLine(line)) expected.push_back(FirstWord(line));
  });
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

bool IsTempName(std::string_view name) {
  return name.size() > kTempPrefix.size() + kTempSuffix.size() && name.substr(0, kTempPrefix.size()) == kTempPrefix &&
         name.substr(name.size() - kTempSuffix.size()) == kTempSuffix;
}

// Removes what saves that never finished left in the folder: no save holds them, and they are
// not new.
void RemoveLeftovers(const fs::path& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const time_t now = time(nullptr);
  while (dirent* e = readdir(dir)) {
    if (!IsTempName(e->d_name)) continue;
    int fd = openat(dirfd(dir), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > kLeftoverAgeSeconds &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlinkat(dirfd(dir), e->d_name, 0);
    close(fd);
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

// The file a save writes: a symbolic link in the path's place keeps its link and its target is
// written, as a text editor does; a link to nothing makes its target.
std::optional<fs::path> SaveTarget(const std::string& path, int& error) {
  fs::path p(path);
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    ssize_t n = readlink(p.c_str(), to.data(), to.size());
    if (n < 0) {
      error = errno;
      return std::nullopt;
    }
    to.resize(static_cast<size_t>(n));
    fs::path link(to);
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  error = ELOOP;
  return std::nullopt;
}

}  // namespace

const char* const kReadOnlyReason = "read-only file";

bool WriteFileAtomically(const std::string& path, std::string_view text, std::string* reason) {
  auto failWith = [&](std::string why) {
    if (reason) *reason = std::move(why);
    return false;
  };
  auto fail = [&](int error) { return failWith(SystemReason(error)); };
  if (path.empty()) return fail(ENOENT);
  int error = 0;
  const std::optional<fs::path> found = SaveTarget(path, error);
  if (!found) return fail(error);
  const fs::path& target = *found;
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  // A file its owner made read-only is not replaced: renaming over it would pass by the
  // protection that opening it for writing honours. A new file gets the usual bits; a replaced
  // one keeps its own, but its owner can always read and write the result.
  struct stat old {};
  const bool replacing = stat(target.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return fail(EISDIR);
  if (replacing && S_ISREG(old.st_mode)) {
    if ((old.st_mode & S_IWUSR) == 0) return failWith(kReadOnlyReason);
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);
  }
  const bool keepMode = replacing && S_ISREG(old.st_mode);
  RemoveLeftovers(folder);

  fs::path tmp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 16; ++tries) {
    tmp = folder / (std::string(kTempPrefix) + RandomPart() + std::string(kTempSuffix));
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) return fail(errno);
  }
  if (fd < 0) return fail(EEXIST);
  // The lock tells every other instance that this temporary is being written. A second handle
  // holds it until the rename is done, while the first is closed on its own to see the close's
  // error (a network file system may report a failed write only there).
  flock(fd, LOCK_EX | LOCK_NB);
  int holder = dup(fd);
  auto drop = [&](int err) {
    if (fd >= 0) close(fd);
    unlink(tmp.c_str());
    if (holder >= 0) close(holder);
    return fail(err);
  };
  if (keepMode && fchmod(fd, (old.st_mode & 07777) | S_IRUSR | S_IWUSR) != 0) return drop(errno);
  if (!WriteAll(fd, text)) return drop(errno);
  // The data reaches the disk before the name points at it: a crash leaves the old file or the
  // new one, never an empty one.
  if (fsync(fd) != 0) return drop(errno);
  const int closed = close(fd);
  fd = -1;
  if (closed != 0) return drop(errno);
  if (rename(tmp.c_str(), target.c_str()) != 0) return drop(errno);
  if (holder >= 0) close(holder);
  // And the rename itself reaches the disk with the folder. (Some file systems cannot flush a
  // folder; the file is in place either way.)
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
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
  if (!S_ISREG(st.st_mode)) return fail(false, "not a regular file");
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
  if (!S_ISREG(st.st_mode)) return drop("not a regular file");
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
