#include "platform/FileSave.h"

#include <dirent.h>
#include <fcntl.h>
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
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/SaveParts.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

std::string SystemReason(int error) { return std::generic_category().message(error); }

namespace savepart {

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

std::vector<std::string> NamesBeside(int folder, std::string_view file, std::string_view suffix, size_t limit,
                                     bool plain, bool* listed) {
  std::vector<std::string> out;
  Fd listing(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* dir = listing ? fdopendir(listing.get()) : nullptr;
  if (listed) *listed = dir != nullptr;
  if (!dir) return out;
  listing.Release();
  const std::string first = NameBeside(file, suffix, limit);
  const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  while (dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    bool ours = plain && name == first;
    if (!ours && name.size() > 16) {
      const std::string_view hex = name.substr(name.size() - 16);
      ours = std::all_of(hex.begin(), hex.end(), isHex) &&
             NameBeside(file, std::string(suffix) + std::string(hex), limit) == name;
    }
    if (ours) out.emplace_back(name);
  }
  closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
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

}  // namespace savepart

std::string Sha256Hex(std::string_view data) {
  using namespace savepart;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
  return DigestHex(digest, size);
}

const char* const kReadOnlyReason = "read-only file";
const char* const kNotRegularReason = "not a regular file";

bool CopyContents(int from, int to) {
  using namespace savepart;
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
  using namespace savepart;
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
  using namespace savepart;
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

namespace savepart {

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

}  // namespace savepart

constexpr int kKeptCopies = 5;
// How many names are looked at, at most, before the oldest regular copy is taken anyway.
constexpr int kKeptNamesLooked = 1000;
// The largest file kept by a copy of its bytes: far beyond anything the program writes, so a
// huge (or sparse) file in a project's place is never copied byte by byte.
constexpr uint64_t kKeptCopyBytes = uint64_t{64} << 20;

namespace savepart {

// Keeps the file at `path` as a kept copy of the file named `namesOf` in the same folder (KeepBeside).
std::optional<std::string> KeepCopy(const std::string& path, const std::string& namesOf, bool move,
                                    std::string& reason) {
  const fs::path p(path);
  const std::string folder = p.parent_path().string();
  const std::string& file = namesOf;
  const size_t limit = static_cast<size_t>(NameLimit(folder));
  struct stat self {};
  const bool known = stat(path.c_str(), &self) == 0;
  // Kept already (the same file opened again without a save in between): a copy with its bytes
  // and time.
  auto keptAlready = [&](const std::string& at, const struct stat& st) {
    return !move && known && S_ISREG(self.st_mode) && st.st_size == self.st_size &&
           SameTime(st.st_mtim, self.st_mtim) && SameBytes(at, path);
  };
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
    if (keptAlready(at, st)) return name;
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
  // Every name looked at is held by something not the user's to replace (another user can fill
  // them all): the copy takes a name of its own, so keeping it never fails for want of a name.
  // One such name of the user's, once made, serves every later keep (the newest replaces it), so
  // whatever others put beside the file, the user's copies grow by one at most.
  if (chosen.empty()) {
    Fd in(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& name : in ? NamesBeside(in.get(), file, ".bak~", limit, false) : std::vector<std::string>{}) {
      const std::string at = (fs::path(folder) / name).string();
      struct stat st {};
      if (lstat(at.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
      if (keptAlready(at, st)) return name;
      chosen = name;
      // A second name of the file itself is no copy: it goes, and the copy takes its place.
      free = known && SameFile(st, self) && unlink(at.c_str()) == 0;
      break;
    }
  }
  if (chosen.empty()) {
    chosen = NameBeside(file, ".bak~" + RandomPart(), limit);
    free = true;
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

}  // namespace savepart

std::optional<std::string> KeepBeside(const std::string& path, bool move, std::string& reason) {
  using namespace savepart;
  return KeepCopy(path, fs::path(path).filename().string(), move, reason);
}
