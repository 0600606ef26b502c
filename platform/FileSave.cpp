#include "platform/FileSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/Text.h"

namespace fs = std::filesystem;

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

bool ReadLinkWhole(int folder, const char* name, size_t hint, std::string& to, int& error);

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
      std::string to;
      int error = 0;
      if (!ReadLinkWhole(t.folder.get(), name.c_str(), static_cast<size_t>(std::max<off_t>(st.st_size, 0)), to, error))
        return why = Failure{error, {}}, false;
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

std::string DigestHex(const unsigned char* digest, unsigned size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < size; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

// The name of a file the program keeps beside `file`: the file's name and a suffix. Where that
// does not fit the folder's name limit, the name is cut (never inside a UTF-8 character) and
// marked with the SHA-256 of the whole name, so the names of two files never meet, even names
// made to meet. A cut name ends in hexadecimal digits before the suffix, never in a file's own
// extension, so it is never the name a file whose name fits would get.
std::string NameBeside(std::string_view file, std::string_view suffix, size_t limit) {
  if (file.size() + suffix.size() <= limit) return std::string(file) + std::string(suffix);
  const std::string mark = "~" + Sha256Hex(file);
  const size_t room = limit > suffix.size() + mark.size() ? limit - suffix.size() - mark.size() : 0;
  return std::string(Utf8Head(file, room)) + mark + std::string(suffix);
}

// A link's target, whole: the size the file system reports is a hint only (links in /proc
// report 0), so the buffer grows until the target fits, up to the system's path limit.
bool ReadLinkWhole(int folder, const char* name, size_t hint, std::string& to, int& error) {
  for (size_t size = std::max<size_t>(hint + 1, 256);; size *= 2) {
    to.assign(size, '\0');
    const ssize_t n = readlinkat(folder, name, to.data(), to.size());
    if (n < 0) return error = errno, false;
    if (static_cast<size_t>(n) < size) {
      to.resize(static_cast<size_t>(n));
      return true;
    }
    if (size > PATH_MAX) return error = ENAMETOOLONG, false;
  }
}

// The path of a folder held open, for a message; the name as given where the system can't say.
std::string FolderPath(const Target& t, const std::string& given) {
  std::string path;
  int error = 0;
  if (ReadLinkWhole(AT_FDCWD, Fmt("/proc/self/fd/%d", t.folder.get()).c_str(), 0, path, error)) return path;
  const std::string parent = fs::path(given).parent_path().string();
  return parent.empty() ? "." : parent;
}

// Why a file could not be made in the target's folder: where the folder refuses the user, the
// folder is the reason (the file itself may well be writable).
Failure FolderRefused(const Target& t, const std::string& path) {
  const int error = errno;
  if ((error != EACCES && error != EPERM) || !t.exists) return Failure{error, {}};
  return Failure{error, Fmt("%s: the folder %s may not be written", SystemReason(error).c_str(),
                            FolderPath(t, path).c_str())};
}

// What went wrong at a step on the file found: where the name no longer holds that file, another
// program replaced it meanwhile (its "File exists", "Invalid argument" or "No such file" say
// nothing the engineer could act on), and the save is tried again.
Failure ChangedOr(const Target& t, bool& retry) {
  const int error = errno;
  if (!StillThere(t)) {
    retry = true;
    return Refused(kChangedReason);
  }
  return Failure{error, {}};
}

// A save in place keeps a whole copy of the old contents beside the file while it runs,
// "<name>.old~" (for the engineer, and for every other user's opening to point at), and its
// journal in the user's own folder for the program's records ($XDG_STATE_HOME/brenlo, else
// ~/.local/state/brenlo; the user's, and writable by no one else): the file's path, the old and
// the new contents with their sizes and SHA-256 hashes, and which file the copy is. Both are
// flushed before the file is touched. Only such a journal is ever acted on. Whatever is beside
// the file is evidence, whoever owns it: another user can give a file the user owns bytes of
// his choosing and a name there (a hard link left by the user's own atomic save, a rename in a
// team folder), so a file's owner is not its maker. A journal is bound to contents, never to a
// file's device and inode numbers: its maker's next opening finishes the save only where the
// file holds exactly what a write of it leaves when it is cut off (the new text over the old
// from the start, or the new text whole). While a save runs, the saver holds a read lock on a
// byte of the folder picked by the file's name (no one can take a write lock on a folder, so no
// one can keep a save from taking it) and a lock on its journal: an opening that finds either
// tells of a save under way, never of one cut off.
constexpr std::string_view kOldSuffix = ".old~";
// Where earlier versions kept their journals, beside the file: evidence only, told and left.
constexpr std::string_view kNewSuffix = ".new~";
constexpr std::string_view kJournalMagic = "Brenlo save in place 3\n";
// What every version's journal starts with (the first was tied to device and inode numbers, the
// second lay beside the file; neither is ever acted on).
constexpr std::string_view kJournalFamily = "Brenlo save in place ";
constexpr std::string_view kJournalSuffix = ".journal";
// The largest file written in place, and so the largest journal read: far beyond anything the
// program writes.
constexpr size_t kInPlaceBytes = size_t{64} << 20;
constexpr size_t kJournalBytes = 2 * kInPlaceBytes + 2 * PATH_MAX + 512;
// How long a save waits for another save of the same file to end. A save takes milliseconds,
// and the window waits with it.
constexpr int kLockWaitMs = 2000;
const char* const kBusyReason = "another save of the file did not end";
const char* const kNothingChanged = "\nNothing was changed: the file opens as it is.";

// Where a journal holds what: the file's path, and the offsets of the old and the new contents.
// A journal is read piece by piece, never whole: it may be twice the largest file.
struct Journal {
  std::string path;
  off_t oldAt = 0, freshAt = 0;
  size_t oldSize = 0, freshSize = 0;
  dev_t copyDev = 0;
  ino_t copyIno = 0;
};

// The first part of a journal (its magic and header line); the path and the contents follow.
std::string JournalHead(const std::string& path, std::string_view old, std::string_view text,
                        const struct stat& copy) {
  return std::string(kJournalMagic) + Fmt("%zu %zu %s %zu %s %llu %llu\n", path.size(), old.size(),
                                          Sha256Hex(old).c_str(), text.size(), Sha256Hex(text).c_str(),
                                          static_cast<unsigned long long>(copy.st_dev),
                                          static_cast<unsigned long long>(copy.st_ino));
}

constexpr size_t kPiece = size_t{1} << 20;

// Reads `size` bytes at `at` whole; false on a read error or an early end (EIO).
bool ReadAt(int fd, char* to, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = pread(fd, to, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    to += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

// The SHA-256 of `size` bytes of an open file from `at`, read piece by piece; "" on a read error.
std::string Sha256Of(int fd, off_t at, size_t size) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
  std::vector<char> piece(std::min(size, kPiece));
  for (size_t done = 0; done < size;) {
    const size_t n = std::min(size - done, piece.size());
    if (!ReadAt(fd, piece.data(), n, at + static_cast<off_t>(done)) ||
        EVP_DigestUpdate(ctx.get(), piece.data(), n) != 1)
      return {};
    done += n;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return {};
  return DigestHex(digest, length);
}

// What a journal file is: a whole one (`j` filled), none of the program's, one of the program's
// that is cut, damaged or of another version, one larger than any save leaves, or unreadable
// (errno says why).
enum class Record { kWhole, kForeign, kDamaged, kOver, kUnread };
Record ReadJournal(int fd, Journal& j) {
  char head[512];
  ssize_t n;
  do n = pread(fd, head, sizeof head, 0);
  while (n < 0 && errno == EINTR);
  if (n < 0) return Record::kUnread;
  const std::string_view text(head, static_cast<size_t>(n));
  if (text.substr(0, kJournalFamily.size()) != kJournalFamily) return Record::kForeign;
  auto tooLarge = [&] {
    struct stat st {};
    return fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > kJournalBytes;
  };
  if (tooLarge()) return Record::kOver;
  if (text.substr(0, kJournalMagic.size()) != kJournalMagic) return Record::kDamaged;
  const size_t nl = text.find('\n', kJournalMagic.size());
  if (nl == std::string_view::npos) return Record::kDamaged;
  size_t pathSize = 0;
  unsigned long long dev = 0, ino = 0;
  char oldHash[65] = {}, newHash[65] = {};
  int used = 0;
  const std::string header(text.substr(kJournalMagic.size(), nl - kJournalMagic.size()));
  if (std::sscanf(header.c_str(), "%zu %zu %64s %zu %64s %llu %llu%n", &pathSize, &j.oldSize, oldHash, &j.freshSize,
                  newHash, &dev, &ino, &used) != 7 ||
      static_cast<size_t>(used) != header.size() || pathSize > 2 * PATH_MAX || j.oldSize > kInPlaceBytes ||
      j.freshSize > kInPlaceBytes)
    return Record::kDamaged;
  j.copyDev = static_cast<dev_t>(dev);
  j.copyIno = static_cast<ino_t>(ino);
  const off_t pathAt = static_cast<off_t>(nl + 1);
  j.oldAt = pathAt + static_cast<off_t>(pathSize);
  j.freshAt = j.oldAt + static_cast<off_t>(j.oldSize);
  const off_t end = j.freshAt + static_cast<off_t>(j.freshSize);
  j.path.assign(pathSize, '\0');
  if (!ReadAt(fd, j.path.data(), pathSize, pathAt)) return errno == EIO ? Record::kDamaged : Record::kUnread;
  const std::string oldSum = Sha256Of(fd, j.oldAt, j.oldSize), newSum = Sha256Of(fd, j.freshAt, j.freshSize);
  if (oldSum.empty() || newSum.empty()) return errno == EIO ? Record::kDamaged : Record::kUnread;
  // Nothing after the new contents: a journal is exactly what a save wrote.
  char after = 0;
  do n = pread(fd, &after, 1, end);
  while (n < 0 && errno == EINTR);
  if (n != 0) return n < 0 ? Record::kUnread : tooLarge() ? Record::kOver : Record::kDamaged;
  return oldSum == oldHash && newSum == newHash ? Record::kWhole : Record::kDamaged;
}

// What a write of a journal's new text over its old one leaves wherever it is cut off: the new
// text's first bytes over the old ones, not yet cut to the new length, or the new text whole.
// The file is compared with both piece by piece. `unread` on a read error of the file (errno),
// `journalUnread` on one of the journal.
enum class Cut { kNot, kPart, kWhole, kUnread, kJournalUnread };
Cut CutOffWrite(int file, int journal, const Journal& j) {
  std::vector<char> held(kPiece), fresh(kPiece), old(kPiece);
  size_t same = 0;      // how far the file starts as the new text
  bool sameRun = true;  // no difference from the new text seen yet
  size_t lastDiff = 0;  // one past the last byte where the file differs from the old text
  size_t size = 0;      // the file's size, as read
  const size_t most = std::max(j.oldSize, j.freshSize);
  for (;;) {
    ssize_t n;
    do n = pread(file, held.data(), held.size(), static_cast<off_t>(size));
    while (n < 0 && errno == EINTR);
    if (n < 0) return Cut::kUnread;
    if (n == 0) break;
    const size_t count = static_cast<size_t>(n);
    if (size + count > most) return Cut::kNot;  // longer than either text
    if (sameRun) {
      const size_t cmp = size < j.freshSize ? std::min(count, j.freshSize - size) : 0;
      if (cmp > 0 && !ReadAt(journal, fresh.data(), cmp, j.freshAt + static_cast<off_t>(size)))
        return Cut::kJournalUnread;
      size_t k = 0;
      while (k < cmp && held[k] == fresh[k]) ++k;
      same = size + k;
      sameRun = k == count;
    }
    const size_t cmpOld = size < j.oldSize ? std::min(count, j.oldSize - size) : 0;
    if (cmpOld > 0 && !ReadAt(journal, old.data(), cmpOld, j.oldAt + static_cast<off_t>(size)))
      return Cut::kJournalUnread;
    for (size_t k = cmpOld; k > 0; --k)
      if (held[k - 1] != old[k - 1]) {
        lastDiff = std::max(lastDiff, size + k);
        break;
      }
    size += count;
  }
  if (size == j.freshSize && same == size) return Cut::kWhole;
  if (size == j.oldSize) return lastDiff <= same ? Cut::kPart : Cut::kNot;
  // Written past the old end: the new text's start, nothing of the old.
  return size > j.oldSize && same == size ? Cut::kPart : Cut::kNot;
}

// Writes the journal's new contents over the file, cut to their length and flushed.
bool RewriteFrom(int file, int journal, const Journal& j) {
  std::vector<char> piece(std::min(j.freshSize, kPiece));
  for (size_t done = 0; done < j.freshSize;) {
    const size_t n = std::min(j.freshSize - done, piece.size());
    if (!ReadAt(journal, piece.data(), n, j.freshAt + static_cast<off_t>(done))) return false;
    const char* p = piece.data();
    for (size_t left = n; left > 0;) {
      const ssize_t w = pwrite(file, p, left, static_cast<off_t>(done + n - left));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = EIO;
        return false;
      }
      p += w;
      left -= static_cast<size_t>(w);
    }
    done += n;
  }
  return ftruncate(file, static_cast<off_t>(j.freshSize)) == 0 && fsync(file) == 0;
}

// The access ACL of an open file, as the file system stores it; empty where it has none.
std::string AccessAcl(int fd) {
  for (int tries = 0; tries < 8; ++tries) {
    const ssize_t size = fgetxattr(fd, "system.posix_acl_access", nullptr, 0);
    if (size <= 0) return {};
    std::string acl(static_cast<size_t>(size), '\0');
    const ssize_t n = fgetxattr(fd, "system.posix_acl_access", acl.data(), acl.size());
    if (n >= 0) return acl.substr(0, static_cast<size_t>(n));
    if (errno != ERANGE) return {};
  }
  return {};
}

// The user's own folder for the program's records, held open, and its path for messages.
struct Records {
  Fd folder;
  std::string where;
};

// Where the user's own records go: $XDG_STATE_HOME/brenlo, else ~/.local/state/brenlo (a
// XDG_STATE_HOME that is no absolute path is passed over, as the XDG rules say); "" where the
// user has no home folder.
std::string RecordsPath() {
  const char* state = getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return (fs::path(state) / "brenlo").string();
  std::string home;
  if (const char* h = getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else {
    struct passwd pw {}, *found = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) home = found->pw_dir;
  }
  if (home.empty() || home[0] != '/') return {};
  return (fs::path(home) / ".local" / "state" / "brenlo").string();
}

std::string RecordsText(const std::string& where) {
  return Fmt("the folder %s, where the program keeps its records of saves in place,", where.c_str());
}

// Opens the user's own folder for the program's records, first making it and the folders on the
// way to it (each the user's only) where `make` says so. It must be a folder of the user's that
// no one else may write (an ACL included: the mode's group bits are then its mask); otherwise
// nothing in it could be taken for the user's own, and it is not used.
bool OpenRecords(bool make, Records& r, Failure& why) {
  r.where = RecordsPath();
  if (r.where.empty()) return why = Refused("the user has no home folder for the program's records of saves in place"), false;
  if (make) {
    for (size_t at = r.where.find('/', 1);; at = r.where.find('/', at + 1)) {
      const std::string part = r.where.substr(0, at);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
        return why = Failure{errno, Fmt("%s: %s could not be made", SystemReason(errno).c_str(),
                                        RecordsText(r.where).c_str())},
               false;
      if (at == std::string::npos) break;
    }
  }
  r.folder.Reset(open(r.where.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!r.folder)
    return why = Failure{errno, Fmt("%s: %s could not be opened", SystemReason(errno).c_str(),
                                    RecordsText(r.where).c_str())},
           false;
  struct stat st {};
  if (fstat(r.folder.get(), &st) != 0) return why = Errno(), false;
  if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return why = Failure{0, Fmt("%s is not the user's own: it must belong to the user and be writable by no one "
                                "else",
                                RecordsText(r.where).c_str())},
           false;
  return true;
}

// The file's path as the system sees it (its folder's, then its name): one file, one journal.
std::string CanonicalPath(const Target& t, const std::string& path) {
  return (fs::path(FolderPath(t, path)) / t.name).string();
}

std::string JournalName(const std::string& canonical) { return Sha256Hex(canonical) + std::string(kJournalSuffix); }

// The byte of the folder whose lock marks a save in place of the file under way.
struct flock MarkOf(const std::string& name, short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(std::strtoull(Sha256Hex(name).substr(0, 15).c_str(), nullptr, 16));
  range.l_len = 1;
  return range;
}

// Marks a save in place of the target as under way for as long as `mark` stays open. A file
// system without locks is written all the same.
bool MarkUnderWay(const Target& t, const std::string& path, Fd& mark, Failure& why) {
  mark.Reset(openat(t.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!mark)
    return why = Failure{errno, Fmt("%s: the folder %s may not be read, so a save in place there could not be told "
                                    "from a cut-off one",
                                    SystemReason(errno).c_str(), FolderPath(t, path).c_str())},
           false;
  struct flock range = MarkOf(t.name, F_RDLCK);
  if (fcntl(mark.get(), F_OFD_SETLK, &range) == 0) return true;
  if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return true;
  return why = Errno(), false;
}

enum class UnderWay { kNo, kYes, kUnknown };
UnderWay SaveUnderWay(const Target& t) {
  Fd folder(openat(t.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return UnderWay::kUnknown;
  struct flock probe = MarkOf(t.name, F_WRLCK);
  if (fcntl(folder.get(), F_OFD_GETLK, &probe) != 0) return UnderWay::kUnknown;
  return probe.l_type == F_UNLCK ? UnderWay::kNo : UnderWay::kYes;
}

std::string UnderWayText(const std::string& path) {
  return Fmt("A save of %s is under way in another program just now: what the file holds may be half-written.%s\n"
             "Open it again once that save is done.",
             path.c_str(), kNothingChanged);
}

// Gives a file the program makes beside a file no more than the file gives: the ACL a folder's
// default gave it goes, so that its mode alone says who may use it, and that mode is its
// owner's read and write, plus the file's group read bit where the process may give it the
// file's group. A file with an ACL may deny its group what the mode's group bits (the ACL's
// mask) show: its copies are their owner's only, as is everything made for no file (`file`
// null).
bool Narrow(int fd, const struct stat* file, bool fileHasAcl) {
  if (fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP) return false;
  struct stat own {};
  const bool group = file && !fileHasAcl && fstat(fd, &own) == 0 &&
                     (own.st_gid == file->st_gid || fchown(fd, static_cast<uid_t>(-1), file->st_gid) == 0);
  return fchmod(fd, S_IRUSR | S_IWUSR | (group ? (file->st_mode & S_IRGRP) : 0)) == 0;
}

// Makes a temporary of the program's own name form in the target's folder, exclusively, and
// locks it: the lock tells every other instance that this temporary is being written. `holder`,
// a second handle, keeps the lock until the caller is done with the name, while `fd` can be
// closed on its own to see the close's error.
bool MakeTemporary(const Target& t, const std::string& path, mode_t mode, std::string& tmp, Fd& fd, Fd& holder,
                   Failure& why) {
  for (int tries = 0; !fd && tries < 16; ++tries) {
    tmp = std::string(kTempPrefix) + RandomPart() + std::string(kTempSuffix);
    fd.Reset(openat(t.folder.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd && errno != EEXIST) return why = FolderRefused(t, path), false;
  }
  if (!fd) return why = Failure{EEXIST, {}}, false;
  flock(fd.get(), LOCK_EX | LOCK_NB);
  holder.Reset(dup(fd.get()));
  return true;
}

// Writes `text` whole and flushed into a new temporary in the folder of `at`, narrowed (Narrow)
// before anything is in it. `made` is the file it is; `holder` keeps its lock.
bool WriteTemporary(const Target& at, const std::string& path, std::initializer_list<std::string_view> text,
                    const struct stat* file, bool fileHasAcl, std::string& tmp, Fd& holder, struct stat& made,
                    Failure& why) {
  Fd fd;
  if (!MakeTemporary(at, path, 0600, tmp, fd, holder, why)) return false;
  bool ok = Narrow(fd.get(), file, fileHasAcl);
  for (std::string_view part : text) ok = ok && WriteAll(fd.get(), part);
  if (ok && fsync(fd.get()) == 0 && fstat(fd.get(), &made) == 0 && fd.Close() == 0) return true;
  why = Errno();
  fd.Reset();
  holder.Reset();
  unlinkat(at.folder.get(), tmp.c_str(), 0);
  return false;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A file the program put beside the target (or among its records) under `name`, by what it is.
struct Beside {
  std::string name;
  struct stat st {};
  bool made = false;
};

// Removes a file the program put beside the target, if the name still holds that very file.
bool RemoveBeside(const Target& t, const Beside& b) {
  struct stat now {};
  if (!b.made || fstatat(t.folder.get(), b.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return true;
  return !SameFile(now, b.st) || unlinkat(t.folder.get(), b.name.c_str(), 0) == 0 || errno == ENOENT;
}

bool Rewrite(int fd, std::string_view text) {
  return lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, text) && ftruncate(fd, static_cast<off_t>(text.size())) == 0 &&
         fsync(fd) == 0;
}

// Reads an open file from its start, at most `limit` bytes; false on a read error or when there
// is more (`over`). The file may grow while it is read: the bound holds all the same. Read into
// room for its size at once, so a large file is copied once.
bool ReadBounded(int fd, size_t limit, std::string& out, bool& over) {
  over = false;
  struct stat st {};
  const size_t size = fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  out.resize(std::min(size, limit) + 1);  // one more, to see the end (or that there is more)
  size_t have = 0;
  for (;;) {
    if (have == out.size()) out.resize(std::min(have * 2, limit + 1));
    const ssize_t n = pread(fd, out.data() + have, out.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = errno;
      out.resize(have);
      errno = error;
      return n == 0;
    }
    have += static_cast<size_t>(n);
    if (have > limit) {
      out.resize(limit);
      return over = true, false;
    }
  }
}

// Takes the file's turn for a save in place: a write lock on the whole file, which only a
// process that opened it for writing can hold. A process that may only read the file can hold
// no more than a read lock; such a lock is no save's, so it is not waited for (the save goes on,
// and the name of the copy of the old contents, taken only while free, still keeps two saves
// apart). Another save's lock is waited for a little while. A file system without locks is
// written all the same.
bool TakeTurn(int fd, Failure& why) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  for (int waited = 0;; waited += 20) {
    if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return true;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return why = Errno(), false;
    struct flock seen = whole;
    if (fcntl(fd, F_OFD_GETLK, &seen) == 0 && seen.l_type == F_RDLCK) return true;
    if (waited >= kLockWaitMs) return why = Refused(kBusyReason), false;
    usleep(20000);
  }
}

std::optional<std::string> KeepCopy(const std::string& path, const std::string& namesOf, bool move,
                                    std::string& reason);

// What a cut-off save in place may have left among the user's records, looked at with the file
// open (for writing too, its turn taken, unless `notWritable` says why not): the user's own
// journal of that file is finished and goes, the copy of the old contents joining the kept
// copies; anything else is left as it is and told. `left` says what stays at the journal's
// name (a save in place replaces the user's own journal, and nothing else). What the engineer
// is to be told, or "".
struct Left {
  std::optional<struct stat> st;
  bool ours = false;      // the user's own journal
  bool underWay = false;  // held by a save still running
  std::optional<struct stat> copy;  // the copy of the old contents it names
};
std::string FinishJournal(const Target& t, int file, const std::string& notWritable, const std::string& path,
                          const Records& records, const std::string& journalName, Left* left,
                          const std::function<void(const std::string&)>& tell = {}) {
  const std::string oldName = NameBeside(t.name, kOldSuffix, NAME_MAX);
  const std::string folder = FolderPath(t, path);
  const std::string journalPath = (fs::path(records.where) / journalName).string();
  const std::string oldPath = (fs::path(folder) / oldName).string();
  auto unread = [&](int error) {
    return Fmt("The last save of %s may have been cut off, and what it left in %s could not be read: %s.%s",
               path.c_str(), journalPath.c_str(), SystemReason(error).c_str(), kNothingChanged);
  };
  struct stat js {};
  if (fstatat(records.folder.get(), journalName.c_str(), &js, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? "" : unread(errno);
  if (left) left->st = js;
  if (!S_ISREG(js.st_mode))
    return Fmt("%s, where the program keeps its record of a save in place of %s, holds something that is no such "
               "record (a folder, a link or a special file); it is left as it is.%s",
               journalPath.c_str(), path.c_str(), kNothingChanged);
  Fd jfd(openat(records.folder.get(), journalName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!jfd) return errno == ENOENT ? "" : unread(errno);
  struct stat opened {};
  if (fstat(jfd.get(), &opened) != 0) return unread(errno);
  if (!SameFile(opened, js)) return "";  // replaced meanwhile: what is there now is looked at next time
  if (opened.st_uid != geteuid() || opened.st_nlink != 1 || (opened.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return Fmt("%s claims to hold a save of %s that was cut off, but it is not a record the user's own program "
               "made.%s",
               journalPath.c_str(), path.c_str(), kNothingChanged);
  // A save that still runs holds its journal's lock: it is no cut-off one.
  if (flock(jfd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    if (left) left->ours = left->underWay = true;
    return UnderWayText(path);
  }
  Journal j;
  const Record record = ReadJournal(jfd.get(), j);
  if (left) left->ours = record != Record::kForeign && record != Record::kUnread;
  switch (record) {
    case Record::kUnread: return unread(errno);
    case Record::kForeign:
      return Fmt("%s is not a record of a save of %s; it is left as it is.%s", journalPath.c_str(), path.c_str(),
                 kNothingChanged);
    case Record::kOver:
      return Fmt("%s, the record of a save of %s, is larger than anything a save of that file leaves.%s",
                 journalPath.c_str(), path.c_str(), kNothingChanged);
    case Record::kDamaged: break;
    case Record::kWhole: break;
  }
  if (record != Record::kWhole || j.path != CanonicalPath(t, path))
    return Fmt("%s, the record of a save of %s, is not a whole record of a save of that file that this version can "
               "finish.%s",
               journalPath.c_str(), path.c_str(), kNothingChanged);
  if (left) {
    struct stat copy {};
    copy.st_dev = j.copyDev;
    copy.st_ino = j.copyIno;
    left->copy = copy;
  }
  const Cut cut = CutOffWrite(file, jfd.get(), j);
  if (cut == Cut::kJournalUnread) return unread(errno);
  if (cut == Cut::kUnread)
    return Fmt("The last save of %s was cut off before it was done, and the file could not be read now: %s.\nThe "
               "saved contents are in %s.",
               path.c_str(), SystemReason(errno).c_str(), journalPath.c_str());
  if (cut == Cut::kNot)
    return Fmt("The last save of %s was cut off before it was done, but the file has changed since: it holds "
               "neither what that save wrote nor a part of it.%s\nWhat that save was writing is in %s.",
               path.c_str(), kNothingChanged, journalPath.c_str());
  if (cut == Cut::kPart && (!notWritable.empty() || !RewriteFrom(file, jfd.get(), j)))
    return Fmt("The last save of %s was cut off before it was done, and it could not be finished now (%s).\n"
               "The file may hold a mix of the old and the new contents: the saved contents are in %s, the "
               "contents before that save in %s.",
               path.c_str(), notWritable.empty() ? SystemReason(errno).c_str() : notWritable.c_str(),
               journalPath.c_str(), oldPath.c_str());
  std::string told = Fmt("The last save of %s was cut off before it was done (the program stopped during it). It "
                         "has now been finished: the file holds what was saved.",
                         path.c_str());
  // The save's own copy of the old contents joins the kept copies: "<name>.old~" is there only
  // while a save runs, or after one cut off that its maker has not finished yet, which is what
  // every other user's opening tells of.
  struct stat os {};
  if (fstatat(t.folder.get(), oldName.c_str(), &os, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(os.st_mode) &&
      os.st_dev == j.copyDev && os.st_ino == j.copyIno && os.st_uid == geteuid()) {
    std::string reason;
    const std::optional<std::string> kept = KeepCopy(oldPath, t.name, true, reason);
    told += Fmt("\nWhat the file held before that save is kept in %s.",
                kept ? (fs::path(folder) / *kept).c_str() : oldPath.c_str());
  }
  // The engineer is told before the journal goes: an opening cut off in between tells it again.
  if (tell) tell(told);
  if (unlinkat(records.folder.get(), journalName.c_str(), 0) != 0 && errno != ENOENT)
    told += Fmt("\n%s could not be removed: %s.", journalPath.c_str(), SystemReason(errno).c_str());
  else if (left)
    *left = Left{};
  SyncFolder(records.folder.get());
  SyncFolder(t.folder.get());
  return told;
}

// Why a name the save keeps a file under holds something it may not replace.
Failure HeldBySomethingElse(const std::string& at) {
  return Failure{0, Fmt("%s, which the save keeps beside the file, is held by something else", at.c_str())};
}

// A save of a file whose owner, group or attributes the process can't give a new file: the
// file itself is written, so it stays its owner's with all it had. Saves in place of one file
// take turns (the file's write lock, held from reading the old contents until the new ones are
// on the disk, and the name of the copy of the old contents, taken only while free). The copy
// "<name>.old~" and the journal among the user's records are both flushed before the file is
// touched; once the file holds the new contents on the disk and is still the file at the name,
// the copy goes and then the journal, so that a save cut off at any point leaves its maker's
// next opening a journal to finish from. A write that fails puts the old contents back; where
// even that fails, the engineer is told which file holds what, and the next opening finishes
// the write from the journal.
bool WriteInPlace(const Target& t, const std::string& path, std::string_view text, Failure& why, bool& retry) {
  Fd file(openat(t.folder.get(), t.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) return why = ChangedOr(t, retry), false;
  if (!TakeTurn(file.get(), why)) return false;
  struct stat st {};
  if (fstat(file.get(), &st) != 0) return why = Errno(), false;
  if (!S_ISREG(st.st_mode) || !SameFile(st, t.st) || !StillThere(t)) {
    retry = true;
    return why = Refused(kChangedReason), false;
  }
  // Where the user's own folder can't hold the journal, nothing could finish a cut-off save: the
  // file is not touched.
  Records records;
  if (!OpenRecords(true, records, why)) return false;
  RemoveLeftovers(records.folder.get());
  const std::string canonical = CanonicalPath(t, path);
  Beside oldCopy{NameBeside(t.name, kOldSuffix, NAME_MAX)}, journal{JournalName(canonical)};
  const std::string folder = FolderPath(t, path);
  const std::string oldPath = (fs::path(folder) / oldCopy.name).string();
  Left stale;
  FinishJournal(t, file.get(), "", path, records, journal.name, &stale);
  if (stale.underWay) return why = Refused(kBusyReason), false;
  if (stale.st && !stale.ours)
    return why = Failure{0, Fmt("%s, where the save keeps its record of the write, is held by something else",
                                (fs::path(records.where) / journal.name).c_str())},
           false;
  // Only the program's own copy is replaced at the copy's name: the one the user's own cut-off
  // save left (its journal names it). Anything else there, the user's own file included, stays.
  std::optional<struct stat> ownCopy;
  struct stat there {};
  if (fstatat(t.folder.get(), oldCopy.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!stale.copy || !S_ISREG(there.st_mode) || !SameFile(there, *stale.copy) || there.st_uid != geteuid())
      return why = SaveUnderWay(t) == UnderWay::kYes ? Refused(kBusyReason) : HeldBySomethingElse(oldPath), false;
    ownCopy = there;
  } else if (errno != ENOENT) {
    return why = Errno(), false;
  }
  // From here on, every opening of the file sees this save under way.
  Fd mark;
  if (!MarkUnderWay(t, path, mark, why)) return false;
  std::string old;
  bool over = false;
  if (!ReadBounded(file.get(), kInPlaceBytes, old, over)) {
    if (!over) return why = Errno(), false;
    return why = Failure{0, Fmt("the file is %s, far beyond anything the program writes, and is not written in place",
                                LimitText(kInPlaceBytes).c_str())},
           false;
  }
  if (fstat(file.get(), &st) != 0) return why = Errno(), false;
  Target at{Fd(dup(t.folder.get())), t.name, true, st};
  Target inRecords{Fd(dup(records.folder.get())), journal.name, false, {}};
  const bool acl = !AccessAcl(file.get()).empty();
  std::string oldTmp, journalTmp;
  Fd oldHolder, journalLock;
  if (!WriteTemporary(at, path, {old}, &st, acl, oldTmp, oldHolder, oldCopy.st, why)) return false;
  auto dropOldTmp = [&] {
    oldHolder.Reset();
    unlinkat(t.folder.get(), oldTmp.c_str(), 0);
  };
  // The journal's lock, held until the save is done, tells the user's other openings and saves
  // that this one runs.
  if (!WriteTemporary(inRecords, path, {JournalHead(canonical, old, text, oldCopy.st), canonical, old, text}, nullptr,
                      false, journalTmp, journalLock, journal.st, why)) {
    dropOldTmp();
    return false;
  }
  // The journal's name is taken only while free, or from the user's own stale journal looked at
  // above: another instance of the user's that started meanwhile keeps its own.
  bool recorded =
      renameat2(records.folder.get(), journalTmp.c_str(), records.folder.get(), journal.name.c_str(), RENAME_NOREPLACE) == 0;
  struct stat held {};
  if (!recorded && errno == EEXIST && stale.st &&
      fstatat(records.folder.get(), journal.name.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, *stale.st))
    recorded = renameat(records.folder.get(), journalTmp.c_str(), records.folder.get(), journal.name.c_str()) == 0;
  else if (!recorded && errno == EEXIST)
    errno = EBUSY;
  if (!recorded) {
    why = errno == EBUSY ? Refused(kBusyReason) : Errno();
    unlinkat(records.folder.get(), journalTmp.c_str(), 0);
    dropOldTmp();
    return false;
  }
  journal.made = true;
  SyncFolder(records.folder.get());
  auto dropJournal = [&] {
    RemoveBeside(inRecords, journal);
    SyncFolder(records.folder.get());
  };
  bool named = false;
  if (ownCopy) {
    struct stat now {};
    if (fstatat(t.folder.get(), oldCopy.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, *ownCopy))
      named = renameat(t.folder.get(), oldTmp.c_str(), t.folder.get(), oldCopy.name.c_str()) == 0;
    else
      errno = EEXIST;  // something else took the name meanwhile
  } else {
    named = renameat2(t.folder.get(), oldTmp.c_str(), t.folder.get(), oldCopy.name.c_str(), RENAME_NOREPLACE) == 0;
  }
  if (!named) {
    why = Errno();
    if (errno == EEXIST) {
      why = Refused(kBusyReason);  // another save took the name meanwhile
    } else if (errno == EPERM || errno == EACCES || errno == EISDIR || errno == ENOTEMPTY) {
      why.text = Fmt("%s: %s, which the save keeps beside the file, is held by something else that can't be replaced",
                     SystemReason(errno).c_str(), oldPath.c_str());
    }
    dropOldTmp();
    dropJournal();
    return false;
  }
  oldCopy.made = true;
  SyncFolder(t.folder.get());
  if (!Rewrite(file.get(), text)) {
    why = Errno();
    // The old contents go back; where even that fails, both copies stay and the engineer is told.
    if (Rewrite(file.get(), old)) {
      RemoveBeside(t, oldCopy);
      SyncFolder(t.folder.get());
      dropJournal();
    } else {
      why.text = Fmt("%s; the file may hold part of the new contents: its old contents are kept in %s",
                     why.Reason().c_str(), oldPath.c_str());
    }
    return false;
  }
  // Set-user-id and set-group-id go with the old contents (the kernel drops them on a write by
  // another user already; this is for root).
  if (t.st.st_mode & (S_ISUID | S_ISGID)) fchmod(file.get(), t.st.st_mode & 01777);
  // The turn is held until the copies are gone: a second save must not take them for a crash's.
  Fd turnHolder(dup(file.get()));
  if (file.Close() != 0) {
    why = Errno();
    why.text = Fmt("%s (on closing the file); the old contents are kept in %s", why.Reason().c_str(), oldPath.c_str());
    return false;
  }
  // Another program may have put a file of its own at the name meanwhile: the text went into the
  // file that was there, which no name holds now. The save is tried again on the file there now.
  if (!StillThere(at)) {
    RemoveBeside(t, oldCopy);
    dropJournal();
    retry = true;
    return why = Refused(kChangedReason), false;
  }
  if (!RemoveBeside(t, oldCopy)) {
    why = Errno();
    why.text = Fmt("the file is saved, but the copy %s beside it could not be removed: %s", oldPath.c_str(),
                   why.Reason().c_str());
    return false;
  }
  SyncFolder(t.folder.get());
  // Last, the journal: cut off before this, the save is finished (and told) at its maker's next
  // opening. One left behind would take the file's old contents, were they ever put back, for a
  // cut-off save of these.
  if (!RemoveBeside(inRecords, journal)) {
    why = Errno();
    why.text = Fmt("the file is saved, but the record of the save %s could not be removed: %s",
                   (fs::path(records.where) / journal.name).c_str(), why.Reason().c_str());
    return false;
  }
  SyncFolder(records.folder.get());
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
  Fd fd, holder;
  // A new file takes the mode (and the folder's default ACL) any new file would; a replacing one
  // is its owner's only until it has the old file's attributes, and empty until then.
  if (!MakeTemporary(t, path, t.exists ? 0600 : 0666, tmp, fd, holder, why)) return false;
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
      return WriteInPlace(t, path, text, why, retry);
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

std::string Sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
  return DigestHex(digest, size);
}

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

std::string FinishInterruptedSave(const std::string& path, const std::function<void(const std::string&)>& tell) {
  Target t;
  Failure why;
  if (path.empty() || !FindTarget(path, t, why) || !t.exists) return "";
  const std::string folder = FolderPath(t, path);
  const std::string oldName = NameBeside(t.name, kOldSuffix, NAME_MAX);
  const std::string newName = NameBeside(t.name, kNewSuffix, NAME_MAX);
  auto there = [](int at, const std::string& name, struct stat& st) {
    return fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
  };
  Records records;
  const bool haveRecords = OpenRecords(false, records, why);
  if (!haveRecords && !records.where.empty() && why.error != ENOENT) {
    // Where a journal of the user's could be, nothing may go unsaid.
    const std::string said = Fmt("The program's own records of saves in place could not be looked at (%s), so a "
                                 "save of %s cut off before it was done can't be finished now.%s",
                                 why.Reason().c_str(), path.c_str(), kNothingChanged);
    if (tell) tell(said);
    return said;
  }
  const std::string journalName = haveRecords ? JournalName(CanonicalPath(t, path)) : "";
  struct stat st {};
  const bool journal = haveRecords && there(records.folder.get(), journalName, st);
  const bool oldThere = there(t.folder.get(), oldName, st), newThere = there(t.folder.get(), newName, st);
  if (!journal && !oldThere && !newThere) return "";
  // A save still running is no cut-off one: what the file holds is told to be in the middle of it.
  const UnderWay underWay = SaveUnderWay(t);
  if (underWay == UnderWay::kYes) {
    const std::string said = UnderWayText(path);
    if (tell) tell(said);
    return said;
  }
  std::string said;
  bool told = false;
  if (journal) {
    // Where the user may only read the file, the journal is still looked at and told.
    std::string notWritable;
    Fd file(openat(t.folder.get(), t.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
      notWritable = SystemReason(errno);
      file.Reset(openat(t.folder.get(), t.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
    if (!file || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      const std::string said =
          Fmt("The last save of %s may have been cut off, and the file could not be looked at now: %s.%s\nWhat "
              "that save was writing is in %s.",
              path.c_str(), file && fstat(file.get(), &st) == 0 ? kNotRegularReason : SystemReason(errno).c_str(),
              kNothingChanged, (fs::path(records.where) / journalName).c_str());
      if (tell) tell(said);
      return said;
    }
    if (notWritable.empty() && !TakeTurn(file.get(), why)) notWritable = why.Reason();
    Left left;
    said = FinishJournal(t, file.get(), notWritable, path, records, journalName, &left, [&](const std::string& text) {
      told = true;
      if (tell) tell(text);
    });
    if (left.underWay) {
      if (tell) tell(said);
      return said;
    }
  }
  // What is beside the file is evidence only: told where it names the file, never acted on.
  std::string more;
  if (said.empty() && fstatat(t.folder.get(), oldName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
    const std::string oldPath = (fs::path(folder) / oldName).string();
    more = underWay == UnderWay::kNo
               ? Fmt("The last save of %s may have been cut off before it was done, by this user's program or "
                     "another user's: the file may hold a mix of the old and the new contents. What it held before "
                     "that save is in %s.%s",
                     path.c_str(), oldPath.c_str(), kNothingChanged)
               : Fmt("A save of %s may still be under way, or may have been cut off before it was done: the file "
                     "may hold a mix of the old and the new contents. What it held before that save is in %s.%s",
                     path.c_str(), oldPath.c_str(), kNothingChanged);
  }
  if (fstatat(t.folder.get(), newName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
    Fd other(openat(t.folder.get(), newName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    std::string head(kJournalFamily.size(), '\0');
    if (other && pread(other.get(), head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
        head == kJournalFamily)
      more += Fmt("%s%s beside %s claims to hold a save of that file that was cut off. It is not acted on: the "
                  "program finishes only the saves it recorded in the user's own folder.%s",
                  more.empty() ? "" : "\n\n", (fs::path(folder) / newName).c_str(), path.c_str(), kNothingChanged);
  }
  if (told) {
    if (!more.empty() && tell) tell(more);
  } else if (tell && (!said.empty() || !more.empty())) {
    tell(said.empty() || more.empty() ? said + more : said + "\n\n" + more);
  }
  return said.empty() || more.empty() ? said + more : said + "\n\n" + more;
}

std::string SaveRecordPath(const std::string& path) {
  Target t;
  Failure why;
  const std::string where = RecordsPath();
  if (path.empty() || where.empty() || !FindTarget(path, t, why)) return "";
  return (fs::path(where) / JournalName(CanonicalPath(t, path))).string();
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

long NameLimit(const std::string& folder) {
  long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? limit : 255;
}

namespace {

// The name of the n-th kept copy of `file`: "<file>.bak", "<file>.bak2", ... (a long name cut and
// marked with its SHA-256, NameBeside), so two projects' kept copies never meet.
std::string KeptCopyName(std::string_view file, int n, size_t limit) {
  return NameBeside(file, n == 1 ? std::string(".bak") : Fmt(".bak%d", n), limit);
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether two regular files hold the same bytes, read piece by piece.
bool SameBytes(const std::string& a, const std::string& b) {
  const int fa = open(a.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  const int fb = fa < 0 ? -1 : open(b.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  bool same = fa >= 0 && fb >= 0;
  std::vector<char> x(1 << 16), y(1 << 16);
  while (same) {
    const ssize_t n = read(fa, x.data(), x.size());
    if (n < 0 && errno == EINTR) continue;
    ssize_t m = 0;
    while (n > 0 && m < n) {
      const ssize_t k = read(fb, y.data() + m, static_cast<size_t>(n - m));
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) break;
      m += k;
    }
    same = n >= 0 && m == n && std::equal(x.begin(), x.begin() + n, y.begin());
    if (n <= 0) break;
  }
  char extra = 0;
  if (same) same = read(fb, &extra, 1) == 0;
  if (fa >= 0) close(fa);
  if (fb >= 0) close(fb);
  return same;
}

// Whether the process may give a new file this owner and group: a save then replaces the file.
bool MayGiveOwnerAndGroup(const struct stat& st) {
  if (geteuid() == 0) return true;
  if (st.st_uid != geteuid()) return false;
  if (st.st_gid == getegid()) return true;
  std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
  const int n = getgroups(static_cast<int>(groups.size()), groups.data());
  return n > 0 && std::find(groups.begin(), groups.begin() + n, st.st_gid) != groups.begin() + n;
}

// Copies the bytes of `from` (through its link) to a new file `target`, with the file's
// permission bits (less set-user-id and set-group-id), owner where the process may give it, and
// times, as a second name of it would have. Where the file system allows, the copy is made
// nameless, flushed, and only then named, so the name never holds half a copy; elsewhere a copy
// that could not be finished is removed again. The file copied from is only read.
bool CopyBeside(const std::string& from, const std::string& target, std::string& reason) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = in < 0 ? SystemReason(errno) : kNotRegularReason;
    if (in >= 0) close(in);
    return false;
  }
  const mode_t mode = st.st_mode & 0777;
  int out = open(fs::path(target).parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  const bool named = out < 0;
  if (named) out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  // The ACL a folder's default gives a new file goes before anything is in it: the copy's mode
  // alone says who may read it.
  bool ok = out >= 0 &&
            (fremovexattr(out, "system.posix_acl_access") == 0 || errno == ENODATA || errno == ENOTSUP) &&
            CopyContents(in, out);
  int error = ok ? 0 : errno;
  if (ok) {
    // Only a process that may give files away (root) keeps the owner; others own their copy. Where
    // the file's group can't be given either, the copy's group is the user's own, which the file
    // gave nothing: its group bits go, and the others' bits beyond them.
    // A file with an ACL may deny its group what the mode's group bits (the ACL's mask) show:
    // its copy is its owner's only.
    const bool given = fchown(out, st.st_uid, st.st_gid) == 0 || fchown(out, static_cast<uid_t>(-1), st.st_gid) == 0;
    const mode_t kept = !AccessAcl(in).empty() ? (mode & 0700)
                        : given              ? mode
                                             : (mode & 0700) | (mode & 0007 & ((mode & 0070) >> 3));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = fchmod(out, kept) == 0 && futimens(out, times) == 0 && fsync(out) == 0;
    if (!ok) error = errno;
  }
  if (ok && !named) {
    const std::string self = Fmt("/proc/self/fd/%d", out);
    ok = linkat(out, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0 ||
         linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!ok) error = errno;
  }
  if (out >= 0 && close(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  close(in);
  if (!ok) {
    if (named && out >= 0) unlink(target.c_str());
    reason = SystemReason(error);
  }
  return ok;
}

}  // namespace

constexpr int kKeptCopies = 5;
// How many names are looked at, at most, before the oldest regular copy is taken anyway.
constexpr int kKeptNamesLooked = 1000;
// The largest file kept by a copy of its bytes: far beyond anything the program writes, so a
// huge (or sparse) file in a project's place is never copied byte by byte.
constexpr uint64_t kKeptCopyBytes = uint64_t{64} << 20;

namespace {

// Keeps the file at `path` as a kept copy of the file named `namesOf` in the same folder (KeepBeside).
std::optional<std::string> KeepCopy(const std::string& path, const std::string& namesOf, bool move,
                                    std::string& reason) {
  const fs::path p(path);
  const std::string folder = p.parent_path().string();
  const std::string& file = namesOf;
  const size_t limit = static_cast<size_t>(NameLimit(folder));
  struct stat self {};
  const bool known = stat(path.c_str(), &self) == 0;
  std::string chosen;
  bool free = false;
  int regular = 0;
  struct timespec oldest {};
  for (int n = 1; n <= kKeptNamesLooked && regular < kKeptCopies; ++n) {
    const std::string name = KeptCopyName(file, n, limit);
    const std::string at = (fs::path(folder) / name).string();
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) continue;
      chosen = name;
      free = true;
      break;
    }
    if (!S_ISREG(st.st_mode)) continue;
    // A second name of the file itself (as earlier versions kept it) is no copy: a save in place
    // would write through it. Removing that name loses nothing; the copy takes its place.
    if (known && st.st_dev == self.st_dev && st.st_ino == self.st_ino) {
      if (unlink(at.c_str()) != 0) continue;
      chosen = name;
      free = true;
      break;
    }
    // Kept already (the same file opened again without a save in between): a copy with its
    // bytes and time.
    if (!move && known && S_ISREG(self.st_mode) && st.st_size == self.st_size && SameTime(st.st_mtim, self.st_mtim) &&
        SameBytes(at, path))
      return name;
    // Another user's file is not the program's to replace (a colleague's copies are theirs to
    // rotate): it is passed over, and the copy takes a name that is free.
    if (st.st_uid != geteuid()) continue;
    ++regular;
    if (chosen.empty() || st.st_mtim.tv_sec < oldest.tv_sec ||
        (st.st_mtim.tv_sec == oldest.tv_sec && st.st_mtim.tv_nsec < oldest.tv_nsec)) {
      chosen = name;
      oldest = st.st_mtim;
    }
  }
  if (chosen.empty()) {
    reason = SystemReason(EEXIST);
    return std::nullopt;
  }
  const std::string target = (fs::path(folder) / chosen).string();
  if (!move) {
    // The oldest copy makes room; the file itself is never touched. The copy is a copy of the
    // bytes (of a link's target), never a second name: a save in place writes the file itself,
    // and would write the kept copy with it.
    if (!free) unlink(target.c_str());
    const bool huge = static_cast<uint64_t>(self.st_size) > kKeptCopyBytes;
    const bool readable = faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
    if (known && S_ISREG(self.st_mode) && !huge) {
      if (CopyBeside(path, target, reason)) return chosen;
      // A copy that could not be made (a full disk) is told as such: the file stays at its name.
      if (readable) return std::nullopt;
    }
    // A file that can't be read or is far larger than any the program writes (or is no regular
    // file) is kept by a second name, but only where no save writes it in place: something else
    // than a regular file, or the user's own file of one of the user's groups, which a save
    // replaces by a new file. Otherwise it can't be kept, and stays where it is.
    if (known && (!S_ISREG(self.st_mode) || MayGiveOwnerAndGroup(self))) {
      if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return chosen;
      reason = SystemReason(errno);
      return std::nullopt;
    }
    reason = !known ? SystemReason(ENOENT) : huge ? LimitText(kKeptCopyBytes) : reason;
    return std::nullopt;
  }
  if (rename(path.c_str(), target.c_str()) == 0) return chosen;
  reason = SystemReason(errno);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> KeepBeside(const std::string& path, bool move, std::string& reason) {
  return KeepCopy(path, fs::path(path).filename().string(), move, reason);
}
