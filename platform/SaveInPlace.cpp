// The save in place, for a file the process can't replace by a new one (a user saving a
// colleague's file by its group or an ACL): the file itself is written, with a copy of its old
// contents beside it and a journal among the user's own records; and the finishing of such a save
// that was cut off, at its maker's next opening.
#include "platform/SaveInPlace.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/SaveParts.h"
#include "platform/Text.h"

namespace savepart {
namespace {

namespace fs = std::filesystem;

// A save in place keeps a whole copy of the old contents beside the file while it runs (for the
// engineer, and for every other user's opening to find and name): "<name>.old~", or, where that
// name holds anything else (a file another user put there), "<name>.old~" and 16 random hex
// digits, so nothing planted holds a save up. Its journal lies in the user's own folder for the
// program's records ($XDG_STATE_HOME/brenlo, else ~/.local/state/brenlo; hers, and writable by no
// one else): the file's device and inode numbers, its path, the copy's name, the old and the new
// contents with their sizes and SHA-256 hashes. Both are flushed before the file is touched. The
// journal is named by the file's device and inode numbers, so every name of the file (hard links,
// a bind mount, a moved or renamed folder) finds it; and it is bound to contents: only where the
// file holds a true mix of exactly that save is anything written from it. Whatever is beside the
// file is evidence, whoever owns it: another user can give a file the user owns bytes of his
// choosing and a name there (a hard link left by the user's own atomic save, a rename in a team
// folder), so a file's owner is not its maker. Only such a journal is
// ever acted on, and only once: its maker's first look at it finishes the save, or retires the
// journal with her text kept among her records and named to her. A file holding the old contents
// whole was not changed by the save and is never written from it. A save still running holds its
// journal's lock, which no other user can reach: that alone tells its maker's openings that it
// runs. For every other user's opening the saver also holds a read lock on a byte of the folder
// picked by the file's name; anyone may take that one, so it only ever makes an opening say that
// a save may be under way, never holds a finishing or a save up.
constexpr std::string_view kOldSuffix = ".old~";
// Where earlier versions kept their journals, beside the file: evidence only, told and left.
constexpr std::string_view kNewSuffix = ".new~";
constexpr std::string_view kJournalMagic = "Brenlo save in place 4\n";
// What every version's journal starts with (the earlier ones, tied to a path or lying beside the
// file, are never acted on).
constexpr std::string_view kJournalFamily = "Brenlo save in place ";
constexpr std::string_view kJournalSuffix = ".journal";
// What a retired journal's save was writing, kept among the user's records.
constexpr std::string_view kUnsavedSuffix = ".unsaved";
// The largest file written in place, and so the largest journal read: far beyond anything the
// program writes.
constexpr size_t kInPlaceBytes = size_t{64} << 20;
constexpr size_t kJournalBytes = 2 * kInPlaceBytes + 3 * PATH_MAX + 512;
// How long a save waits for another save of the same file to end. A save takes milliseconds,
// and the window waits with it.
constexpr int kLockWaitMs = 2000;
const char* const kBusyReason = "another save of the file did not end";
const char* const kNothingChanged = "\nNothing was changed: the file opens as it is.";

// Where a journal holds what: the file's path, the copy's name, and the offsets of the old and the
// new contents. A journal is read piece by piece, never whole: it may be twice the largest file.
struct Journal {
  std::string path, copy, freshHash;
  off_t oldAt = 0, freshAt = 0;
  size_t oldSize = 0, freshSize = 0;
  unsigned long long fileDev = 0, fileIno = 0, copyDev = 0, copyIno = 0;
};

// The first part of a journal (its magic and header line); the path, the copy's name and the
// contents follow.
std::string JournalHead(const std::string& path, const std::string& copy, std::string_view old, std::string_view text,
                        const struct stat& file, const struct stat& copied) {
  return std::string(kJournalMagic) +
         Fmt("%zu %zu %zu %s %zu %s %llu %llu %llu %llu\n", path.size(), copy.size(), old.size(),
             Sha256Hex(old).c_str(), text.size(), Sha256Hex(text).c_str(), static_cast<unsigned long long>(file.st_dev),
             static_cast<unsigned long long>(file.st_ino), static_cast<unsigned long long>(copied.st_dev),
             static_cast<unsigned long long>(copied.st_ino));
}

// The journal's name among the user's records: the file's own device and inode numbers.
std::string JournalName(const struct stat& file) {
  return Sha256Hex(Fmt("%llu %llu", static_cast<unsigned long long>(file.st_dev),
                       static_cast<unsigned long long>(file.st_ino))) +
         std::string(kJournalSuffix);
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
  size_t pathSize = 0, copySize = 0;
  char oldHash[65] = {}, newHash[65] = {};
  int used = 0;
  const std::string header(text.substr(kJournalMagic.size(), nl - kJournalMagic.size()));
  if (std::sscanf(header.c_str(), "%zu %zu %zu %64s %zu %64s %llu %llu %llu %llu%n", &pathSize, &copySize, &j.oldSize,
                  oldHash, &j.freshSize, newHash, &j.fileDev, &j.fileIno, &j.copyDev, &j.copyIno, &used) != 10 ||
      static_cast<size_t>(used) != header.size() || pathSize > 2 * PATH_MAX || copySize > NAME_MAX ||
      j.oldSize > kInPlaceBytes || j.freshSize > kInPlaceBytes)
    return Record::kDamaged;
  const off_t pathAt = static_cast<off_t>(nl + 1);
  const off_t copyAt = pathAt + static_cast<off_t>(pathSize);
  j.oldAt = copyAt + static_cast<off_t>(copySize);
  j.freshAt = j.oldAt + static_cast<off_t>(j.oldSize);
  const off_t end = j.freshAt + static_cast<off_t>(j.freshSize);
  j.path.assign(pathSize, '\0');
  j.copy.assign(copySize, '\0');
  if (!ReadAt(fd, j.path.data(), pathSize, pathAt) || !ReadAt(fd, j.copy.data(), copySize, copyAt))
    return errno == EIO ? Record::kDamaged : Record::kUnread;
  const std::string oldSum = Sha256Of(fd, j.oldAt, j.oldSize), newSum = Sha256Of(fd, j.freshAt, j.freshSize);
  if (oldSum.empty() || newSum.empty()) return errno == EIO ? Record::kDamaged : Record::kUnread;
  // Nothing after the new contents: a journal is exactly what a save wrote.
  char after = 0;
  do n = pread(fd, &after, 1, end);
  while (n < 0 && errno == EINTR);
  if (n != 0) return n < 0 ? Record::kUnread : tooLarge() ? Record::kOver : Record::kDamaged;
  if (oldSum != oldHash || newSum != newHash || j.copy.find('/') != std::string::npos) return Record::kDamaged;
  j.freshHash = newSum;
  return Record::kWhole;
}

// What the file holds, against a journal's old and new texts, compared piece by piece: a true mix
// of that save (`part`: the new text's first bytes over the old ones, not yet cut to the new
// length, and differing from the old text whole), the new text whole, the old text whole (the
// save had not changed it), or anything else. `unread` on a read error of the file (errno),
// `journalUnread` on one of the journal.
enum class Cut { kNot, kOld, kPart, kWhole, kUnread, kJournalUnread };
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
  if (size == j.oldSize && lastDiff == 0) return Cut::kOld;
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
// and `held` says the turn was not had: the name "<name>.old~", taken only while free, then keeps
// two saves apart). Another save's lock is waited for a little while. A file system without locks
// is written all the same.
bool TakeTurn(int fd, Failure& why, bool* held = nullptr) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (held) *held = false;
  for (int waited = 0;; waited += 20) {
    if (fcntl(fd, F_OFD_SETLK, &whole) == 0) {
      if (held) *held = true;
      return true;
    }
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return why = Errno(), false;
    struct flock seen = whole;
    if (fcntl(fd, F_OFD_GETLK, &seen) == 0 && seen.l_type == F_RDLCK) return true;
    if (waited >= kLockWaitMs) return why = Refused(kBusyReason), false;
    usleep(20000);
  }
}


// Removes the program's own file `name` from the folder, if the name still holds that very file;
// false (errno says why) where that could not be seen or done, so nothing is left unsaid.
bool RemoveOwn(int folder, const std::string& name, const struct stat& st) {
  struct stat now {};
  while (fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    if (errno != EINTR) return false;
  }
  if (!SameFile(now, st)) return true;
  while (unlinkat(folder, name.c_str(), 0) != 0) {
    if (errno == ENOENT) return true;
    if (errno != EINTR) return false;
  }
  return true;
}

// The name a save in place gives its copy of the old contents where "<name>.old~" is taken.
std::string OtherCopyName(const std::string& file) {
  return NameBeside(file, std::string(kOldSuffix) + RandomPart(), NAME_MAX);
}

// The regular files beside the file at the names a save in place gives its copy of the old
// contents, with what they are. Where the folder can't be listed, the first name alone.
struct Copy {
  std::string name;
  struct stat st {};
};
std::vector<Copy> CopiesBeside(const Target& t) {
  std::vector<Copy> out;
  const std::string plain = NameBeside(t.name, kOldSuffix, NAME_MAX);
  auto add = [&](int at, const std::string& name) {
    struct stat st {};
    if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) out.push_back({name, st});
  };
  Fd listing(openat(t.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* dir = listing ? fdopendir(listing.get()) : nullptr;
  if (!dir) {
    add(t.folder.get(), plain);
    return out;
  }
  listing.Release();
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    bool ours = name == plain;
    if (!ours && name.size() > 16) {
      const std::string hex = name.substr(name.size() - 16);
      ours = std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }) &&
             NameBeside(t.name, std::string(kOldSuffix) + hex, NAME_MAX) == name;
    }
    if (ours) add(dirfd(dir), name);
  }
  closedir(dir);
  std::sort(out.begin(), out.end(), [](const Copy& a, const Copy& b) { return a.name < b.name; });
  return out;
}

// What is at a copy's name, locked for as long as the result is held, where no save holds it (a
// killed save's copy, anything put there): a running save keeps its copy locked from the moment
// it is made. Nothing where it is held, or can't be opened to be locked (a link, say).
Fd LockWhatIsThere(const Target& t, const std::string& name) {
  Fd fd(openat(t.folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd && flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd;
  return Fd();
}

// Whose a file is, as the engineer is told it.
std::string OwnerText(uid_t uid) {
  if (uid == geteuid()) return "this user's";
  struct passwd pw {}, *found = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
    return Fmt("%s's", found->pw_name);
  return Fmt("user %u's", static_cast<unsigned>(uid));
}

// Keeps what a retired journal's save was writing among the user's records, under the file's
// name and the start of that text's SHA-256 (a second look at the same journal keeps it under the
// same name). Its path, or "" (`why`).
std::string KeepUnsaved(const Records& r, const std::string& fileName, int journal, const Journal& j, Failure& why) {
  std::string text(j.freshSize, '\0');
  if (!ReadAt(journal, text.data(), text.size(), j.freshAt)) return why = Errno(), "";
  const std::string name =
      NameBeside(fileName, "." + j.freshHash.substr(0, 16) + std::string(kUnsavedSuffix), NAME_MAX);
  const Target at{Fd(dup(r.folder.get())), name, false, {}};
  std::string tmp;
  Fd holder;
  struct stat made {};
  if (!WriteTemporary(at, r.where, {text}, nullptr, false, tmp, holder, made, why)) return "";
  if (renameat(r.folder.get(), tmp.c_str(), r.folder.get(), name.c_str()) != 0) {
    why = Errno();
    unlinkat(r.folder.get(), tmp.c_str(), 0);
    return "";
  }
  SyncFolder(r.folder.get());
  return (fs::path(r.where) / name).string();
}

// What the user's own journal of the file came to: none there; a save of hers still running;
// settled (the save finished, or the journal retired with her text kept; nothing of it is left to
// act on); left open (damaged, unreadable, or the file could not be finished now: it may hold a
// mix); or something that is no journal of the program's at its name.
enum class Settled { kNone, kUnderWay, kDone, kOpen, kInTheWay };
struct Look {
  Settled settled = Settled::kNone;
  std::string told;  // what the engineer is to be told
};

// Looks at the user's own journal of the file (open for writing too unless `notWritable` says why
// not), once: where the file holds a true mix of exactly that save, the save is finished;
// otherwise the journal retires, what it was writing kept among her records. Either way the copy
// of the old contents joins the kept copies and the journal goes. `retire` (a new save of the
// file is about to replace whatever it holds) retires it whatever the file holds. `tell` gets
// the text before the journal goes, so an opening cut off in between leaves it to the next one.
Look LookAtJournal(const Target& t, int file, std::string notWritable, bool takeTurn, bool retire,
                   const std::string& path, const Records& records, const std::string& journalName,
                   const std::function<void(const std::string&)>& tell) {
  Look look;
  const std::string folder = FolderPath(t, path);
  const std::string journalPath = (fs::path(records.where) / journalName).string();
  auto open = [&](std::string text) {
    look.settled = Settled::kOpen;
    look.told = std::move(text);
    return look;
  };
  auto unread = [&](int error) {
    return open(Fmt("The last save of %s may have been cut off, and what it left in %s could not be read: %s.%s",
                    path.c_str(), journalPath.c_str(), SystemReason(error).c_str(), kNothingChanged));
  };
  auto inTheWay = [&](std::string text) {
    look.settled = Settled::kInTheWay;
    look.told = std::move(text);
    return look;
  };
  struct stat js {};
  if (fstatat(records.folder.get(), journalName.c_str(), &js, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? look : unread(errno);
  if (!S_ISREG(js.st_mode))
    return inTheWay(Fmt("%s, where the program keeps its record of a save in place of %s, holds something that is "
                        "no such record (a folder, a link or a special file); it is left as it is.%s",
                        journalPath.c_str(), path.c_str(), kNothingChanged));
  Fd jfd(openat(records.folder.get(), journalName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!jfd) return errno == ENOENT ? look : unread(errno);
  struct stat opened {}, st {};
  if (fstat(jfd.get(), &opened) != 0 || fstat(file, &st) != 0) return unread(errno);
  if (!SameFile(opened, js)) return look;  // replaced meanwhile: what is there now is looked at next time
  if (opened.st_uid != geteuid() || opened.st_nlink != 1 || (opened.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return inTheWay(Fmt("%s claims to hold a save of %s that was cut off, but it is not a record the user's own "
                        "program made.%s",
                        journalPath.c_str(), path.c_str(), kNothingChanged));
  // A save that still runs holds its journal's lock: it is no cut-off one. Held from here on, the
  // lock keeps the user's other openings off this journal while it is looked at.
  if (flock(jfd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    look.settled = Settled::kUnderWay;
    look.told = UnderWayText(path);
    return look;
  }
  Journal j;
  switch (ReadJournal(jfd.get(), j)) {
    case Record::kUnread: return unread(errno);
    case Record::kForeign:
      return inTheWay(Fmt("%s is not a record of a save of %s; it is left as it is.%s", journalPath.c_str(),
                          path.c_str(), kNothingChanged));
    case Record::kOver:
      return open(Fmt("%s, the record of a save of %s, is larger than anything a save of that file leaves.%s",
                      journalPath.c_str(), path.c_str(), kNothingChanged));
    case Record::kDamaged: break;
    case Record::kWhole:
      if (j.fileDev == static_cast<unsigned long long>(st.st_dev) &&
          j.fileIno == static_cast<unsigned long long>(st.st_ino))
        break;
      j.copy.clear();
      break;
  }
  if (j.freshHash.empty() || j.copy.empty())
    return open(Fmt("%s, the record of a save of %s, is not a whole record of a save of that file that this version "
                    "can finish.%s",
                    journalPath.c_str(), path.c_str(), kNothingChanged));
  // The copy lies beside the name the save went through: the name opened now, or the one the
  // journal recorded, where another name of the file is opened.
  auto copyIn = [&](const std::string& in) {
    struct stat cs {};
    return lstat((fs::path(in) / j.copy).c_str(), &cs) == 0 && S_ISREG(cs.st_mode) &&
           cs.st_dev == static_cast<dev_t>(j.copyDev) && cs.st_ino == static_cast<ino_t>(j.copyIno) &&
           cs.st_uid == geteuid();
  };
  std::string copyFolder = folder, copyOf = t.name;
  bool copyThere = copyIn(folder);
  if (!copyThere && copyIn(fs::path(j.path).parent_path().string())) {
    copyThere = true;
    copyFolder = fs::path(j.path).parent_path().string();
    copyOf = fs::path(j.path).filename().string();
  }
  const std::string copyPath = (fs::path(copyFolder) / j.copy).string();
  Failure why;
  if (takeTurn && notWritable.empty() && !TakeTurn(file, why)) notWritable = why.Reason();
  const Cut cut = CutOffWrite(file, jfd.get(), j);
  if (cut == Cut::kJournalUnread) return unread(errno);
  if (cut == Cut::kUnread)
    return open(Fmt("The last save of %s was cut off before it was done, and the file could not be read now: %s.\n"
                    "The saved contents are in %s.",
                    path.c_str(), SystemReason(errno).c_str(), journalPath.c_str()));
  std::string told;
  if (cut == Cut::kPart && !retire) {
    if (!notWritable.empty() || !RewriteFrom(file, jfd.get(), j))
      return open(Fmt("The last save of %s was cut off before it was done, and it could not be finished now (%s).\n"
                      "The file may hold a mix of the old and the new contents: the saved contents are in %s, the "
                      "contents before that save in %s.",
                      path.c_str(), notWritable.empty() ? SystemReason(errno).c_str() : notWritable.c_str(),
                      journalPath.c_str(), copyPath.c_str()));
    told = Fmt("The last save of %s was cut off before it was done (the program stopped during it). It has now been "
               "finished: the file holds what was saved.",
               path.c_str());
  } else if (cut != Cut::kWhole) {
    // Anything but a true mix of that save is never written from it: the journal retires, and
    // what it was writing stays the user's to take.
    const std::string kept = KeepUnsaved(records, t.name, jfd.get(), j, why);
    if (kept.empty())
      return open(Fmt("The last save of %s was cut off before it was done, and what it was writing could not be "
                      "kept now (%s): it is still in %s.%s",
                      path.c_str(), why.Reason().c_str(), journalPath.c_str(), kNothingChanged));
    if (cut == Cut::kOld)
      told = Fmt("The last save of %s was cut off before it had changed the file: the file holds what it held "
                 "before that save, and is not written from it.%s\nWhat that save was writing is in %s.",
                 path.c_str(), kNothingChanged, kept.c_str());
    else
      told = Fmt("The last save of %s was cut off before it was done, but the file has changed since: it holds "
                 "neither what that save wrote nor a part of it.%s\nWhat that save was writing is in %s.",
                 path.c_str(), kNothingChanged, kept.c_str());
  }
  // (A file that holds the new text whole holds what was saved: nothing to tell. The save said
  // whether it ended well.)
  // The save's own copy of the old contents joins the kept copies: a copy beside the file is
  // there only while a save runs, or while a cut-off one waits for its maker's first look.
  if (copyThere) {
    std::string reason;
    const std::optional<std::string> kept = KeepCopy(copyPath, copyOf, true, reason);
    if (!kept) {
      // Looked at again next time, so the copy is never left behind with no journal naming it.
      if (!told.empty()) told += "\n";
      return open(told + Fmt("What the file held before that save is in %s; it could not be put among the kept "
                             "copies: %s.",
                             copyPath.c_str(), reason.c_str()));
    }
    if (!told.empty())
      told += Fmt("\nWhat the file held before that save is kept in %s.", (fs::path(copyFolder) / *kept).c_str());
  }
  // The engineer is told before the journal goes: an opening cut off in between tells it again.
  if (tell && !told.empty()) tell(told);
  if (!RemoveOwn(records.folder.get(), journalName, opened))
    told += Fmt("\n%s could not be removed: %s.", journalPath.c_str(), SystemReason(errno).c_str());
  SyncFolder(records.folder.get());
  SyncFolder(t.folder.get());
  look.settled = Settled::kDone;
  look.told = told;
  return look;
}

// Why a name the save keeps a file under holds something it may not replace.
Failure HeldBySomethingElse(const std::string& at) {
  return Failure{0, Fmt("%s, which the save keeps beside the file, is held by something else", at.c_str())};
}

}  // namespace

// A save of a file whose owner, group or attributes the process can't give a new file: the
// file itself is written, so it stays its owner's with all it had. Saves in place of one file
// take turns (the file's write lock, held from reading the old contents until the new ones are
// on the disk). The journal among the user's records and the copy of the old contents beside the
// file are both flushed before the file is touched; once the file holds the new contents on the
// disk and is still the file at the name, the copy goes and then the journal, so that a save cut
// off at any point leaves its maker's next opening a journal to look at. A write that fails puts
// the old contents back; where even that fails, the engineer is told which file holds what.
bool WriteInPlace(const Target& t, const std::string& path, std::string_view text, Failure& why, bool& retry) {
  Fd file(openat(t.folder.get(), t.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) return why = ChangedOr(t, retry), false;
  bool turn = false;
  if (!TakeTurn(file.get(), why, &turn)) return false;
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
  const int rf = records.folder.get();
  const std::string canonical = CanonicalPath(t, path);
  const std::string journalName = JournalName(st);
  const std::string journalPath = (fs::path(records.where) / journalName).string();
  const std::string folder = FolderPath(t, path);
  // A journal of this file's that a cut-off save of the user's left, not looked at since (a save
  // that comes before any opening): this save replaces whatever the file holds, so it retires,
  // its text kept among her records and its copy among the kept copies. A damaged one is replaced.
  struct stat stale {};
  bool staleThere = fstatat(rf, journalName.c_str(), &stale, AT_SYMLINK_NOFOLLOW) == 0;
  if (!staleThere && errno != ENOENT) return why = Errno(), false;
  if (staleThere) {
    const Look look = LookAtJournal(t, file.get(), "", false, true, path, records, journalName, {});
    if (look.settled == Settled::kUnderWay) return why = Refused(kBusyReason), false;
    if (look.settled == Settled::kInTheWay)
      return why = Failure{0, Fmt("%s, where the save keeps its record of the write, is held by something else",
                                  journalPath.c_str())},
             false;
    staleThere = fstatat(rf, journalName.c_str(), &stale, AT_SYMLINK_NOFOLLOW) == 0;
  }
  // From here on, every other user's opening of the file may see that a save is under way.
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
  const Target at{Fd(dup(t.folder.get())), t.name, true, st};
  const Target inRecords{Fd(dup(rf)), journalName, false, {}};
  const bool acl = !AccessAcl(file.get()).empty();
  std::string oldTmp;
  Fd oldHolder;
  struct stat copied {};
  if (!WriteTemporary(at, path, {old}, &st, acl, oldTmp, oldHolder, copied, why)) return false;
  auto dropOldTmp = [&] {
    oldHolder.Reset();
    unlinkat(t.folder.get(), oldTmp.c_str(), 0);
  };
  // The copy's name: "<name>.old~" while it is free. Anything else there (another user's file,
  // say) is passed over for a name of the copy's own, which the journal records: nothing put
  // beside the file holds the save up. Only where the file's turn could not be had (a reader holds
  // a lock on it) does "<name>.old~" keep two saves apart, as the turn's stand-in: taken while
  // free, or, where something no save holds is there, locked for the length of the save; a copy a
  // running save holds there makes this one wait.
  std::string copyName = NameBeside(t.name, kOldSuffix, NAME_MAX);
  struct stat there {};
  Fd standIn;
  if (fstatat(t.folder.get(), copyName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
    if (!turn) standIn = LockWhatIsThere(t, copyName);
    if (!turn && !standIn) {
      dropOldTmp();
      const std::string copyPath = (fs::path(folder) / copyName).string();
      return why = SaveUnderWay(t) == UnderWay::kYes ? Refused(kBusyReason) : HeldBySomethingElse(copyPath), false;
    }
    copyName = OtherCopyName(t.name);
  }
  // The journal's name is taken only while free, or from the user's own journal looked at above
  // (or this save's own, naming another copy): another instance of the user's that started
  // meanwhile keeps its own. Its lock, held until the save is done, tells her other openings and
  // saves that this one runs.
  Fd journalLock;
  struct stat journalSt {};
  bool recorded = false;
  auto record = [&]() {
    std::string tmp;
    Fd lock;
    struct stat made {};
    if (!WriteTemporary(inRecords, path, {JournalHead(canonical, copyName, old, text, st, copied), canonical, copyName, old, text},
                        nullptr, false, tmp, lock, made, why))
      return false;
    bool named = renameat2(rf, tmp.c_str(), rf, journalName.c_str(), RENAME_NOREPLACE) == 0;
    struct stat held {};
    if (!named && errno == EEXIST && fstatat(rf, journalName.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0 &&
        ((recorded && SameFile(held, journalSt)) || (!recorded && staleThere && SameFile(held, stale))))
      named = renameat(rf, tmp.c_str(), rf, journalName.c_str()) == 0;
    else if (!named && errno == EEXIST)
      errno = EBUSY;
    if (!named) {
      why = errno == EBUSY ? Refused(kBusyReason) : Errno();
      unlinkat(rf, tmp.c_str(), 0);
      return false;
    }
    journalLock = std::move(lock);
    journalSt = made;
    recorded = true;
    SyncFolder(rf);
    return true;
  };
  auto dropJournal = [&] {
    if (recorded) RemoveOwn(rf, journalName, journalSt);
    SyncFolder(rf);
  };
  if (!record()) {
    dropOldTmp();
    return false;
  }
  bool named = renameat2(t.folder.get(), oldTmp.c_str(), t.folder.get(), copyName.c_str(), RENAME_NOREPLACE) == 0;
  if (!named && errno == EEXIST && turn) {
    // Something took the name meanwhile: the copy takes one of its own, and the journal says so.
    copyName = OtherCopyName(t.name);
    if (!record()) {
      dropOldTmp();
      dropJournal();
      return false;
    }
    named = renameat2(t.folder.get(), oldTmp.c_str(), t.folder.get(), copyName.c_str(), RENAME_NOREPLACE) == 0;
  }
  const std::string copyPath = (fs::path(folder) / copyName).string();
  if (!named) {
    why = Errno();
    if (errno == EEXIST) {
      why = Refused(kBusyReason);  // another save took the name meanwhile
    } else if (errno == EPERM || errno == EACCES || errno == EISDIR || errno == ENOTEMPTY) {
      why.text = Fmt("%s: %s, which the save keeps beside the file, is held by something else that can't be replaced",
                     SystemReason(errno).c_str(), copyPath.c_str());
    }
    dropOldTmp();
    dropJournal();
    return false;
  }
  SyncFolder(t.folder.get());
  if (!Rewrite(file.get(), text)) {
    why = Errno();
    // The old contents go back; where even that fails, both copies stay and the engineer is told.
    if (Rewrite(file.get(), old) && RemoveOwn(t.folder.get(), copyName, copied)) {
      SyncFolder(t.folder.get());
      dropJournal();
    } else {
      why.text = Fmt("%s; the file may hold part of the new contents: its old contents are kept in %s",
                     why.Reason().c_str(), copyPath.c_str());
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
    why.text = Fmt("%s (on closing the file); the old contents are kept in %s", why.Reason().c_str(), copyPath.c_str());
    return false;
  }
  // Another program may have put a file of its own at the name meanwhile: the text went into the
  // file that was there, which no name holds now. The save is tried again on the file there now.
  if (!StillThere(at)) {
    RemoveOwn(t.folder.get(), copyName, copied);
    dropJournal();
    retry = true;
    return why = Refused(kChangedReason), false;
  }
  if (!RemoveOwn(t.folder.get(), copyName, copied)) {
    why = Errno();
    why.text = Fmt("the file is saved, but the copy %s beside it could not be removed: %s", copyPath.c_str(),
                   why.Reason().c_str());
    return false;
  }
  SyncFolder(t.folder.get());
  // Last, the journal: cut off before this, the file holds the new text whole, and its maker's
  // next opening only puts the journal away.
  if (!RemoveOwn(rf, journalName, journalSt)) {
    why = Errno();
    why.text = Fmt("the file is saved, but the record of the save %s could not be removed: %s", journalPath.c_str(),
                   why.Reason().c_str());
    return false;
  }
  SyncFolder(rf);
  return true;
}

}  // namespace savepart


std::string FinishInterruptedSave(const std::string& path, const std::function<void(const std::string&)>& tell) {
  using namespace savepart;
  auto say = [&](const std::string& text) {
    if (tell && !text.empty()) tell(text);
    return text;
  };
  Target t;
  Failure why;
  if (path.empty()) return "";
  if (!FindTarget(path, t, why)) {
    // No file there, or none a save writes (a folder, a FIFO): nothing of a save to tell; the
    // reading that follows says why. Any other failure (a read error, no memory) may hide a
    // cut-off save, so it is told.
    const int e = why.error;
    if (e == 0 || e == ENOENT || e == ENOTDIR || e == EISDIR || e == ELOOP || e == ENAMETOOLONG || e == EACCES ||
        e == EPERM)
      return "";
    return say(Fmt("%s could not be looked at now (%s): if a save of it was cut off before it was done, the file "
                   "may hold a mix of the old and the new contents.%s",
                   path.c_str(), why.Reason().c_str(), kNothingChanged));
  }
  if (!t.exists) return "";
  const std::string folder = FolderPath(t, path);
  const std::string newName = NameBeside(t.name, kNewSuffix, NAME_MAX);
  Records records;
  const bool haveRecords = OpenRecords(false, records, why);
  if (!haveRecords && !records.where.empty() && why.error != ENOENT) {
    // Where a journal of the user's could be, nothing may go unsaid.
    return say(Fmt("The program's own records of saves in place could not be looked at (%s), so a save of %s cut off "
                   "before it was done can't be finished now.%s",
                   why.Reason().c_str(), path.c_str(), kNothingChanged));
  }
  // The file, for writing where the user may (a save of hers may need finishing), else for
  // reading: a journal is still looked at and told.
  std::string notWritable;
  Fd file(openat(t.folder.get(), t.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) {
    notWritable = SystemReason(errno);
    file.Reset(openat(t.folder.get(), t.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  }
  struct stat st = t.st;
  const bool opened = file && fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode);
  const int openError = file ? 0 : errno;
  const std::string journalName = JournalName(st);
  struct stat seen {};
  const bool journal = haveRecords && (fstatat(records.folder.get(), journalName.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 ||
                                       errno != ENOENT);
  const std::vector<Copy> copies = CopiesBeside(t);
  const bool newThere = fstatat(t.folder.get(), newName.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
  if (!journal && copies.empty() && !newThere) return "";
  Look look;
  bool told = false;
  if (journal && !opened) {
    look.settled = Settled::kOpen;
    look.told = Fmt("The last save of %s may have been cut off, and the file could not be looked at now: %s.%s\nWhat "
                    "that save was writing is in %s.",
                    path.c_str(), file ? kNotRegularReason : SystemReason(openError).c_str(), kNothingChanged,
                    (fs::path(records.where) / journalName).c_str());
  } else if (journal) {
    look = LookAtJournal(t, file.get(), notWritable, true, false, path, records, journalName,
                         [&](const std::string& text) {
                           told = true;
                           if (tell) tell(text);
                         });
    if (look.settled == Settled::kUnderWay) return say(look.told);
  }
  // What is beside the file is evidence only: told where it names the file, with whose it is,
  // never acted on. Once the user's own journal is settled, it has said all there is.
  std::string more;
  if (look.settled != Settled::kDone) {
    std::string named;
    for (const Copy& c : copies) {
      const std::string at = (fs::path(folder) / c.name).string();
      if (look.told.find(at) != std::string::npos) continue;
      named += Fmt("%s%s (%s file)", named.empty() ? "" : " or ", at.c_str(), OwnerText(c.st.st_uid).c_str());
    }
    // Only the user's own journal tells her whether a save of hers runs; the folder's mark, which
    // anyone may take, may only make an opening say a save may be under way.
    const UnderWay underWay = named.empty() || look.settled != Settled::kNone ? UnderWay::kNo : SaveUnderWay(t);
    if (underWay == UnderWay::kYes)
      more = UnderWayText(path);
    else if (!named.empty())
      more = underWay == UnderWay::kNo
                 ? Fmt("The last save of %s may have been cut off before it was done, by this user's program or "
                       "another user's: the file may hold a mix of the old and the new contents. What it held before "
                       "that save may be in %s.%s",
                       path.c_str(), named.c_str(), kNothingChanged)
                 : Fmt("A save of %s may still be under way, or may have been cut off before it was done: the file "
                       "may hold a mix of the old and the new contents. What it held before that save may be in %s.%s",
                       path.c_str(), named.c_str(), kNothingChanged);
  }
  if (newThere && fstatat(t.folder.get(), newName.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(seen.st_mode)) {
    Fd other(openat(t.folder.get(), newName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    std::string head(kJournalFamily.size(), '\0');
    if (other && pread(other.get(), head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
        head == kJournalFamily)
      more += Fmt("%s%s beside %s claims to hold a save of that file that was cut off. It is not acted on: the "
                  "program finishes only the saves it recorded in the user's own folder.%s",
                  more.empty() ? "" : "\n\n", (fs::path(folder) / newName).c_str(), path.c_str(), kNothingChanged);
  }
  const std::string& said = look.told;
  const std::string all = said.empty() || more.empty() ? said + more : said + "\n\n" + more;
  if (told) {
    if (!more.empty() && tell) tell(more);
  } else {
    say(all);
  }
  return all;
}

std::string SaveRecordPath(const std::string& path) {
  using namespace savepart;
  Target t;
  Failure why;
  const std::string where = RecordsPath();
  if (path.empty() || where.empty() || !FindTarget(path, t, why) || !t.exists) return "";
  return (fs::path(where) / JournalName(t.st)).string();
}
