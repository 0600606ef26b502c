// The save in place, for a file the process can't replace by a new one (a user saving a
// colleague's file by its group or an ACL): the file itself is written, with a copy of its old
// contents beside it and a journal among the user's own records; and the finishing of such a save
// that was cut off, at its maker's next opening.
#include "platform/SaveInPlace.h"

#include <dirent.h>
#include <endian.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/SaveParts.h"
#include "platform/StateFolder.h"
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
// folder), so a file's owner is not its maker. Only such a journal is ever acted on, and only
// once: its maker's first look at it finishes the save, or retires the journal with her text kept
// among her records and named to her (a later save of hers that meets it does both where the file
// is a true mix, so it never leaves a mix that no journal finishes). A file holding the old
// contents whole was not changed by the save and is never written from it; nor is a file another
// one has taken the name of since (its journal retires at her next look at that name, or at her
// next start). A save still running holds its journal's lock, which no other user can reach: that
// alone tells its maker's openings that it runs. A journal goes only once her text is kept
// elsewhere, and only after she is told.
//
// Every writer of a file in place (a save, and the finishing or retiring of a cut-off one) takes
// the file's turn the same way, one at a time: a write lock on the turn's own file beside the
// file, "<name>.lock~", made for the turn and removed after it. Who may write the file is one
// rule, read once from its mode and its ACL as the system reads them (its owner, the users its ACL
// names, the groups a user is in, the others, the ACL's mask), and only the file's writers by that
// rule may open the turn's file at all: it is readable by nobody, writable by its maker, and its
// mode and an ACL of its own give write to everyone else the file's rule lets write it and deny it
// by name to everyone the file's rule denies by name. So nothing a reader locks, the file or the
// folder, holds a writer up or lets two in at once. A turn counts only where its owner may write
// the file by that rule, his groups as the system's lists of users and groups give them (its group
// says nothing: a folder's set-group-id bit gives anyone's file the folder's group); any other file
// at that name, locked or not, is passed over for a name of the turn's own ("<name>.lock~" and 16
// hex digits), so every writer, holding its own, also looks for any other writer's at such a name
// and waits while one is held. A turn left by a writer that was killed is held by nobody: the next
// writer takes it up. One made before a writer was added to the file's rule is closed to her, and
// she can't tell whether it still runs: her save, once it has waited, names it and whose it is. A
// file system without locks is written all the same.
constexpr std::string_view kOldSuffix = ".old~";
constexpr std::string_view kTurnSuffix = ".lock~";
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
// How long a writer waits for another's turn of the same file to end. A save takes milliseconds,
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
// (errno says why). With `headOnly` only its header line, path and copy's name are read (a look
// for the file it names), and nothing is hashed.
enum class Record { kWhole, kForeign, kDamaged, kOver, kUnread };
Record ReadJournal(int fd, Journal& j, bool headOnly = false) {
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
  if (headOnly) return j.copy.find('/') == std::string::npos ? Record::kWhole : Record::kDamaged;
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
// `journalUnread` on one of the journal. And, where no file at the name is the journal's own
// (found without reading it): the name holds another file, or none.
enum class Cut { kNot, kOld, kPart, kWhole, kUnread, kJournalUnread, kReplaced, kGone };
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

// Opens the user's own folder for the program's records (StateFolder.h), first making it where
// `make` says so: nothing in a folder others may write could be taken for the user's own, so where
// it can't be had, it is not used.
bool OpenRecords(bool make, Records& r, Failure& why) {
  r.where = StateFolderPath();
  std::string reason;
  r.folder.Reset(OpenOwnStateFolder(make, reason));
  if (r.folder) return true;
  const int error = errno;
  return why = Failure{error, reason}, false;
}

// The file's path as the system sees it (its folder's, then its name): one file, one journal.
std::string CanonicalPath(const Target& t, const std::string& path) {
  return (fs::path(FolderPath(t, path)) / t.name).string();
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

// An ACL's entries, read by the system's definitions of its stored form (a version, then entries
// of a tag, permissions and an id).
struct AclEntry {
  unsigned tag = 0, perm = 0;
  uint32_t id = 0;
};
std::vector<AclEntry> AclEntries(const std::string& acl) {
  std::vector<AclEntry> out;
  if (acl.size() < sizeof(posix_acl_xattr_header)) return out;
  for (size_t i = sizeof(posix_acl_xattr_header); i + sizeof(posix_acl_xattr_entry) <= acl.size();
       i += sizeof(posix_acl_xattr_entry)) {
    posix_acl_xattr_entry e {};
    std::memcpy(&e, acl.data() + i, sizeof e);
    out.push_back({le16toh(e.e_tag), le16toh(e.e_perm), le32toh(e.e_id)});
  }
  return out;
}

// Who may write a file, read once from its mode and its ACL, as the system decides it: its owner
// by the owner's entry; a user its ACL names by his entry; anyone in a group the file names (its
// own group, or one its ACL names) by those groups' entries, any one of which may let him; anyone
// else by the others' entry. The ACL's mask limits all but the owner's and the others' entries.
struct Rule {
  uid_t owner = 0;
  gid_t group = 0;
  bool ownerMay = false, groupMay = false, othersMay = false;
  // Named in the ACL, sorted by id: whether each may write.
  std::vector<std::pair<uint32_t, bool>> users, groups;
};

Rule RuleOf(const std::string& acl, const struct stat& st) {
  Rule r;
  r.owner = st.st_uid;
  r.group = st.st_gid;
  r.ownerMay = (st.st_mode & S_IWUSR) != 0;
  r.groupMay = (st.st_mode & S_IWGRP) != 0;
  r.othersMay = (st.st_mode & S_IWOTH) != 0;
  const std::vector<AclEntry> entries = AclEntries(acl);
  if (entries.empty()) return r;
  bool mask = true;
  for (const AclEntry& e : entries) {
    const bool writes = (e.perm & ACL_WRITE) != 0;
    if (e.tag == ACL_USER_OBJ) r.ownerMay = writes;
    if (e.tag == ACL_GROUP_OBJ) r.groupMay = writes;
    if (e.tag == ACL_OTHER) r.othersMay = writes;
    if (e.tag == ACL_MASK) mask = writes;
    if (e.tag == ACL_USER) r.users.emplace_back(e.id, writes);
    if (e.tag == ACL_GROUP) r.groups.emplace_back(e.id, writes);
  }
  r.groupMay = r.groupMay && mask;
  for (auto* named : {&r.users, &r.groups}) {
    for (auto& entry : *named) entry.second = entry.second && mask;
    std::sort(named->begin(), named->end());
  }
  return r;
}

// The rule of an open file (`fd` -1: by its mode alone).
Rule FileRule(int fd, const struct stat& st) { return RuleOf(fd >= 0 ? AccessAcl(fd) : std::string(), st); }

template <typename List, typename Id>
bool Has(const List& list, Id id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Whether the named entries `list` name `id`; where they do, `may` says what the entry gives.
bool Named(const std::vector<std::pair<uint32_t, bool>>& list, uint32_t id, bool* may = nullptr) {
  const auto at = std::lower_bound(list.begin(), list.end(), std::make_pair(id, false));
  if (at == list.end() || at->first != id) return false;
  if (may) *may = at->second;
  return true;
}
bool NamesGroup(const Rule& r, gid_t gid) { return gid == r.group || Named(r.groups, gid); }
// Whether an entry of the group `gid` lets its members write.
bool GroupMay(const Rule& r, gid_t gid) {
  bool may = false;
  return (gid == r.group && r.groupMay) || (Named(r.groups, gid, &may) && may);
}
// Whether everyone the rule does not name may write, whatever groups he is in: the others may,
// and no group's entry denies it.
bool AnyoneMay(const Rule& r) {
  return r.othersMay && r.groupMay &&
         std::none_of(r.groups.begin(), r.groups.end(), [](const auto& g) { return !g.second; });
}

// The groups a user is in, as the system's lists of users and groups give them at his login; this
// process's own for its own user. Unknown for a user the list of users does not hold.
std::optional<std::vector<gid_t>> GroupsOf(uid_t uid) {
  std::vector<gid_t> groups;
  if (uid == geteuid()) {
    groups.resize(static_cast<size_t>(std::max(0, getgroups(0, nullptr))));
    groups.resize(static_cast<size_t>(std::max(0, getgroups(static_cast<int>(groups.size()), groups.data()))));
    groups.push_back(getegid());
    return groups;
  }
  struct passwd pw {}, *found = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_name) return std::nullopt;
  for (int count = 64, tries = 0; tries < 8; ++tries) {
    groups.resize(static_cast<size_t>(count));
    const int room = count;
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<size_t>(std::max(0, count)));
      return groups;
    }
    count = std::max(count, 2 * room);
  }
  return std::nullopt;
}

// Whether the user may write the file by its rule: the one question every judging of a turn asks.
// Where his groups are unknown, only where he may whatever groups he is in.
bool MayWrite(const Rule& r, uid_t uid) {
  if (uid == r.owner) return r.ownerMay;
  bool may = false;
  if (Named(r.users, uid, &may)) return may;
  const std::optional<std::vector<gid_t>> groups = GroupsOf(uid);
  if (!groups) return AnyoneMay(r);
  bool inOne = false;
  for (gid_t g : *groups) {
    if (GroupMay(r, g)) return true;
    inOne = inOne || NamesGroup(r, g);
  }
  return !inOne && r.othersMay;
}

// The rule a turn's file made by this process with the group `gid` is given: write, for everyone
// the file's rule lets write it and nobody else. The file's owner and the users its ACL names are
// named as the file's rule treats them, and so are its groups (but the turn's own); entries that
// say no more than the others' entry says are left out: a writer's where anyone the file does not
// name may write it, one that denies where nobody gets in by a group or as one of the others. And
// the owner's where `withOwner` is false (a shorter ACL: an owner mostly saves by replacing the
// file, and takes no turn).
Rule TurnRule(const Rule& file, gid_t gid, bool withOwner) {
  Rule t;
  t.owner = geteuid();
  t.group = gid;
  t.ownerMay = true;
  const bool anyone = AnyoneMay(file);
  t.groupMay = GroupMay(file, gid) || anyone;
  t.othersMay = file.othersMay;
  // Sorted by id, each named once.
  auto sorted = [](std::vector<std::pair<uint32_t, bool>>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
               list.end());
  };
  auto group = [&](gid_t g) {
    const bool may = GroupMay(file, g);
    if (g != gid && (may ? !anyone : file.othersMay)) t.groups.emplace_back(g, may);
  };
  group(file.group);
  for (const auto& g : file.groups) group(g.first);
  sorted(t.groups);
  const bool open = t.othersMay || t.groupMay ||
                    std::any_of(t.groups.begin(), t.groups.end(), [](const auto& g) { return g.second; });
  auto user = [&](uid_t u, bool may) {
    if (u != t.owner && (may ? !anyone : open)) t.users.emplace_back(u, may);
  };
  if (withOwner || !file.ownerMay) user(file.owner, file.ownerMay);
  for (const auto& u : file.users)
    if (u.first != file.owner) user(u.first, u.second);
  sorted(t.users);
  return t;
}

// A turn's rule where the file system holds no ACLs: by the mode alone, and where that can't deny
// whom the rule's named entries deny, open to its maker alone.
Rule ByModeAlone(Rule t) {
  auto denies = [](const auto& list) {
    return std::any_of(list.begin(), list.end(), [](const auto& e) { return !e.second; });
  };
  if (denies(t.users) || denies(t.groups)) t.groupMay = t.othersMay = false;
  t.users.clear();
  t.groups.clear();
  return t;
}

// A turn's rule as an ACL, write only; "" where it names nobody (its mode says it all).
std::string AclOf(const Rule& t) {
  if (t.users.empty() && t.groups.empty()) return {};
  std::string out;
  auto add = [&](unsigned tag, bool write, uint32_t id) {
    posix_acl_xattr_entry e {};
    e.e_tag = htole16(static_cast<uint16_t>(tag));
    e.e_perm = htole16(static_cast<uint16_t>(write ? ACL_WRITE : 0));
    e.e_id = htole32(id);
    out.append(reinterpret_cast<const char*>(&e), sizeof e);
  };
  posix_acl_xattr_header head {};
  head.a_version = htole32(POSIX_ACL_XATTR_VERSION);
  out.append(reinterpret_cast<const char*>(&head), sizeof head);
  add(ACL_USER_OBJ, true, ACL_UNDEFINED_ID);
  for (const auto& u : t.users) add(ACL_USER, u.second, u.first);
  add(ACL_GROUP_OBJ, t.groupMay, ACL_UNDEFINED_ID);
  for (const auto& g : t.groups) add(ACL_GROUP, g.second, g.first);
  add(ACL_MASK, true, ACL_UNDEFINED_ID);
  add(ACL_OTHER, t.othersMay, ACL_UNDEFINED_ID);
  return out;
}

// Whether what is at a turn's name may be a writer's turn of the file: a regular file, its only
// name, empty and readable by nobody (as a turn's file is made, so no file of anyone's that holds
// anything is ever taken up and removed as one), whose owner may write the file. Anything else is
// passed over, whoever else may open it and whatever group it has (a folder's set-group-id bit
// gives anyone's file the folder's group). Who else may open it is seen once it is open
// (OpensToWritersOnly).
bool MayBeATurn(const Rule& file, const struct stat& at) {
  if (!S_ISREG(at.st_mode) || at.st_nlink != 1 || at.st_size != 0 || (at.st_mode & 07555) != 0) return false;
  if ((at.st_mode & 0007) != 0 && !file.othersMay) return false;
  return MayWrite(file, at.st_uid);
}

// Whether nobody but the file's writers may open the turn's file `fd` (`at`), by its mode or its
// ACL, and nobody may read it: every user its ACL lets write may write the file; every group it
// lets write lets its members write the file (or anyone may who is in no group the file denies);
// the others only where the file lets them, and where the turn names every group the file denies.
// And where anyone gets in by a group or as one of the others, it denies by name everyone the
// file denies by name.
bool OpensToWritersOnly(const Rule& file, int fd, const struct stat& at) {
  const std::string acl = AccessAcl(fd);
  for (const AclEntry& e : AclEntries(acl))
    if ((e.perm & ~static_cast<unsigned>(ACL_WRITE)) != 0) return false;
  const Rule turn = RuleOf(acl, at);
  for (const auto& u : turn.users)
    if (u.second && !MayWrite(file, u.first)) return false;
  auto groupMay = [&](gid_t g) { return GroupMay(file, g) || AnyoneMay(file); };
  if (turn.groupMay && !groupMay(turn.group)) return false;
  for (const auto& g : turn.groups)
    if (g.second && !groupMay(g.first)) return false;
  if (turn.othersMay) {
    if (!file.othersMay || (!file.groupMay && !NamesGroup(turn, file.group))) return false;
    for (const auto& g : file.groups)
      if (!g.second && !NamesGroup(turn, g.first)) return false;
  }
  if (!turn.othersMay && !turn.groupMay &&
      std::none_of(turn.groups.begin(), turn.groups.end(), [](const auto& g) { return g.second; }))
    return true;
  auto deniedByName = [&](uid_t u) {
    bool may = true;
    return u != turn.owner && Named(turn.users, u, &may) && !may;
  };
  if (!file.ownerMay && !deniedByName(file.owner)) return false;
  for (const auto& u : file.users)
    if (!u.second && u.first != file.owner && !deniedByName(u.first)) return false;
  return true;
}

// A write lock on the whole of an open file, without waiting: had, held by another, or a file
// system without locks (taken as had: the file is written all the same).
enum class Locked { kHad, kHeld, kFailed };
Locked LockWhole(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  int r;
  do r = fcntl(fd, F_OFD_SETLK, &whole);
  while (r != 0 && errno == EINTR);
  if (r == 0 || errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return Locked::kHad;
  return errno == EAGAIN || errno == EACCES ? Locked::kHeld : Locked::kFailed;
}

// What a writer's turn file at `name` is, opened for writing: nothing there (or not a turn), a
// turn running, one this process may not open (it may be running: the file's writers have changed
// since it was made, say), or one left by a killed writer, now held here.
enum class Found { kNone, kRunning, kShut, kTaken };
Found TakeUp(int folder, const std::string& name, const Rule& file, Fd& fd, struct stat& st) {
  if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !MayBeATurn(file, st)) return Found::kNone;
  fd.Reset(openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return errno == ENOENT ? Found::kNone : errno == EACCES || errno == EPERM ? Found::kShut : Found::kRunning;
  struct stat opened {};
  if (fstat(fd.get(), &opened) != 0 || !SameFile(opened, st) || !OpensToWritersOnly(file, fd.get(), opened))
    return Found::kNone;
  if (LockWhole(fd.get()) != Locked::kHad) return Found::kRunning;
  // Held now: still the file at the name (a writer removes its turn's name before letting go).
  struct stat now {};
  return fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, st) ? Found::kTaken
                                                                                          : Found::kNone;
}

std::string OwnerText(uid_t uid);

// A turn this process may not open, which it waited for: by name, and whose it is.
struct Shut {
  std::string name;
  uid_t owner = 0;
};

// Too long an ACL for the file system to hold for one file.
bool TooLong(int error) { return error == ENOSPC || error == E2BIG || error == ERANGE; }

// The file's turn (see the top of this file), held while the object lives.
class Turn {
 public:
  Turn() = default;
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  ~Turn() { Release(); }

  // Waits a little while for another writer's turn of the file (open as `file`) to end.
  bool Take(const Target& t, const std::string& path, int file, const struct stat& st, Failure& why) {
    folder_.Reset(dup(t.folder.get()));
    const Rule rule = FileRule(file, st);
    const std::string plain = NameBeside(t.name, kTurnSuffix, NAME_MAX);
    for (int waited = 0;;) {
      Fd fd;
      struct stat there {};
      bool running = false;
      std::optional<Shut> shut;
      switch (TakeUp(folder_.get(), plain, rule, fd, there)) {
        case Found::kTaken: Hold(std::move(fd), plain, there); break;
        case Found::kShut: shut = Shut{plain, there.st_uid}; [[fallthrough]];
        case Found::kRunning: running = true; break;
        case Found::kNone: {
          // Free, or something no writer of the file made there: this turn's own file, under a
          // name of its own where that one is taken.
          const bool free = fstatat(folder_.get(), plain.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
          const std::string name = free ? plain : NameBeside(t.name, std::string(kTurnSuffix) + RandomPart(), NAME_MAX);
          if (!Make(t, path, rule, name, why)) {
            if (why.error != EEXIST) return false;
            running = true;  // another writer took the name meanwhile
          }
          break;
        }
      }
      if (!running) {
        bool listed = false;
        running = OtherHeld(t, rule, listed, shut);
        if (!listed) {
          Release();
          return why = Failure{errno, Fmt("%s: the folder %s may not be read, so saves in place there could not take "
                                          "turns",
                                          SystemReason(errno).c_str(), FolderPath(t, path).c_str())},
                 false;
        }
        if (!running) return true;
        Release();
      }
      if (waited >= kLockWaitMs) {
        if (!shut) return why = Refused(kBusyReason), false;
        // Only a writer that may open a turn can tell a running one from one left behind: this one
        // is told which file holds it up, and that the file is free once that one goes.
        const std::string at = (fs::path(FolderPath(t, path)) / shut->name).string();
        return why = Failure{0, Fmt("%s, or one that was cut off left %s (%s file), which saves of the file take "
                                    "turns by, and this user may not open that file to see which: once no save of the "
                                    "file runs, removing it frees the file",
                                    kBusyReason, at.c_str(), OwnerText(shut->owner).c_str())},
               false;
      }
      // Two writers that met at names of their own both step back: a pause of a length of its own
      // lets one of them in first.
      const int pause = 10 + static_cast<int>(std::strtoul(RandomPart().substr(0, 4).c_str(), nullptr, 16) % 20);
      usleep(static_cast<useconds_t>(pause) * 1000);
      waited += pause;
    }
  }

  // The name goes before the lock: a writer that takes the lock up then finds no name and looks
  // again.
  void Release() {
    if (!lock_) return;
    RemoveOwn(folder_.get(), name_, st_);
    lock_.Reset();
  }

 private:
  void Hold(Fd fd, const std::string& name, const struct stat& st) {
    lock_ = std::move(fd);
    name_ = name;
    st_ = st;
  }

  // This writer's turn file, locked before it has its name.
  bool Make(const Target& t, const std::string& path, const Rule& file, const std::string& name, Failure& why) {
    std::string tmp;
    Fd fd, holder;
    if (!MakeTemporary(t, path, 0200, tmp, fd, holder, why)) return false;
    // Its group: the file's where that lets its members write it, else a group of this process's
    // that the file's ACL lets write it, so that the turn's ACL need not name it.
    struct stat own {};
    bool ok = fstat(fd.get(), &own) == 0;
    const std::vector<gid_t> mine = GroupsOf(geteuid()).value_or(std::vector<gid_t>{});
    std::vector<gid_t> wanted;
    if (file.groupMay) wanted.push_back(file.group);
    for (const auto& g : file.groups)
      if (g.second) wanted.push_back(g.first);
    for (gid_t g : wanted) {
      if (!ok || GroupMay(file, own.st_gid)) break;
      if (Has(mine, g) && fchown(fd.get(), static_cast<uid_t>(-1), g) == 0) own.st_gid = g;
    }
    // Everyone else the file's rule names is named in the turn's ACL the same way, write only.
    // Where the file system can't hold that (the file's own ACL at its limit), the file's owner
    // is left out of it.
    auto setAcl = [&](const Rule& r) {
      const std::string acl = AclOf(r);
      return acl.empty() || fsetxattr(fd.get(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0 ? 0 : errno;
    };
    Rule turn = TurnRule(file, own.st_gid, true);
    int error = ok ? setAcl(turn) : 0;
    if (TooLong(error)) error = setAcl(turn = TurnRule(file, own.st_gid, false));
    // A file system without ACLs holds no writers but by the mode.
    if (error == ENOTSUP) turn = ByModeAlone(turn), error = 0;
    const bool plain = AclOf(turn).empty();
    if (error != 0) ok = false, errno = error;
    ok = ok && (!plain || ((fremovexattr(fd.get(), "system.posix_acl_access") == 0 || errno == ENODATA ||
                            errno == ENOTSUP) &&
                           fchmod(fd.get(), S_IWUSR | (turn.groupMay ? S_IWGRP : 0) | (turn.othersMay ? S_IWOTH : 0)) ==
                               0)) &&
         fstat(fd.get(), &own) == 0;
    if (ok && LockWhole(fd.get()) != Locked::kHad) ok = false, errno = EIO;
    if (ok && renameat2(folder_.get(), tmp.c_str(), folder_.get(), name.c_str(), RENAME_NOREPLACE) == 0) {
      Hold(std::move(fd), name, own);
      return true;
    }
    why = Errno();
    if (TooLong(error))
      why.text = Fmt("the file system can't hold the access list of %s, the file saves in place of this file take "
                     "turns by, which names the file's writers as the file's own list does: the file's list is at "
                     "the file system's limit (or the disk is full). With fewer users or groups named in the file's "
                     "access list, saves in place go through",
                     (fs::path(FolderPath(t, path)) / name).c_str());
    unlinkat(folder_.get(), tmp.c_str(), 0);
    return false;
  }

  // Whether another writer's turn of the file is held at another of the turn's names (`shut`
  // where it is one this process may not open). Turns left by this user's killed writers go
  // meanwhile.
  bool OtherHeld(const Target& t, const Rule& file, bool& listed, std::optional<Shut>& shut) {
    for (const std::string& name : NamesBeside(folder_.get(), t.name, kTurnSuffix, NAME_MAX, true, &listed)) {
      if (name == name_) continue;
      Fd fd;
      struct stat st {};
      const Found f = TakeUp(folder_.get(), name, file, fd, st);
      if (f == Found::kShut) shut = Shut{name, st.st_uid};
      if (f == Found::kRunning || f == Found::kShut) return true;
      if (f == Found::kTaken && st.st_uid == geteuid()) RemoveOwn(folder_.get(), name, st);
    }
    return false;
  }

  Fd folder_, lock_;
  std::string name_;
  struct stat st_ {};
};

// Whether a writer holds the file's turn now, as far as this process can see: only where it may
// open a turn's file (a writer of the file) can it tell; anyone else is told a save may be under way.
enum class UnderWay { kNo, kYes, kUnknown };
UnderWay TurnHeld(const Target& t, int file, const struct stat& st) {
  const Rule rule = FileRule(file, st);
  bool listed = false;
  UnderWay seen = UnderWay::kNo;
  for (const std::string& name : NamesBeside(t.folder.get(), t.name, kTurnSuffix, NAME_MAX, true, &listed)) {
    struct stat at {};
    if (fstatat(t.folder.get(), name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0 || !MayBeATurn(rule, at)) continue;
    Fd fd(openat(t.folder.get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (fd && (fstat(fd.get(), &opened) != 0 || !SameFile(opened, at) || !OpensToWritersOnly(rule, fd.get(), opened)))
      continue;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (!fd || fcntl(fd.get(), F_OFD_GETLK, &probe) != 0) {
      seen = UnderWay::kUnknown;
      continue;
    }
    if (probe.l_type != F_UNLCK) return UnderWay::kYes;
  }
  return listed ? seen : UnderWay::kUnknown;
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
  bool listed = false;
  std::vector<std::string> names = NamesBeside(t.folder.get(), t.name, kOldSuffix, NAME_MAX, true, &listed);
  if (!listed) names = {NameBeside(t.name, kOldSuffix, NAME_MAX)};
  for (const std::string& name : names) {
    struct stat st {};
    if (fstatat(t.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      out.push_back({name, st});
  }
  return out;
}

// A few of `items`, and how many more there are: "a, b or c", "a, b, c or one of 4 more <more>".
std::string FewOf(const std::vector<std::string>& items, const char* more) {
  std::string out;
  const size_t shown = std::min(items.size(), kNamedAtMost);
  for (size_t i = 0; i < shown; ++i)
    out += (i == 0 ? "" : i + 1 == shown && items.size() == shown ? " or " : ", ") + items[i];
  if (items.size() > shown) out += Fmt(" or one of %zu more %s", items.size() - shown, more);
  return out;
}

// Texts told together, each a paragraph of its own.
std::string Paragraphs(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts)
    if (!text.empty()) out += (out.empty() ? "" : "\n\n") + text;
  return out;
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

// Keeps what a retired journal's save was writing among the user's records, under the name of the
// file that save went through and the start of that text's SHA-256 (a second look at the same
// journal keeps it under the same name). Its path, or "" (`why`).
std::string KeepUnsaved(const Records& r, int journal, const Journal& j, Failure& why) {
  std::string text(j.freshSize, '\0');
  if (!ReadAt(journal, text.data(), text.size(), j.freshAt)) return why = Errno(), "";
  std::string suffix = ".";
  suffix.append(j.freshHash, 0, 16).append(kUnsavedSuffix);
  // Room for the note beside it (kTellSuffix), where a save that put it away tells of it.
  const std::string name = NameBeside(fs::path(j.path).filename().string(), suffix, NAME_MAX - kTellSuffix.size());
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

// Leaves `text` beside the kept text `kept` among the user's records, for her next start to tell
// (kTellSuffix); false (`why`) where it could not.
bool NoteForNextStart(const Records& r, const std::string& kept, const std::string& text, Failure& why) {
  const std::string name = fs::path(kept).filename().string() + std::string(kTellSuffix);
  const Target at{Fd(dup(r.folder.get())), name, false, {}};
  std::string tmp;
  Fd holder;
  struct stat made {};
  if (!WriteTemporary(at, r.where, {text}, nullptr, false, tmp, holder, made, why)) return false;
  if (renameat(r.folder.get(), tmp.c_str(), r.folder.get(), name.c_str()) != 0) {
    why = Errno();
    unlinkat(r.folder.get(), tmp.c_str(), 0);
    return false;
  }
  SyncFolder(r.folder.get());
  return true;
}

// What the user's own journal of the file came to: none there; a save of hers still running;
// settled (the save finished, or the journal retired with her text kept; nothing of it is left to
// act on, and the journal goes once she has been told); left open (damaged, unreadable, or the
// file could not be finished now: it may hold a mix); or something that is no journal of the
// program's at its name.
enum class Settled { kNone, kUnderWay, kDone, kOpen, kInTheWay };
struct Look {
  Settled settled = Settled::kNone;
  std::string told;        // what the engineer is to be told
  std::string reason;      // left open or in the way: why, for a save that meets it
  std::string about;       // settled: the name that save went through, as told
  std::string kept;        // settled: where what that save was writing is kept, where it is
  std::string copyKept;    // settled: where what the file held before that save is kept, where it is
  struct stat journal {};  // settled: the journal, to go once the engineer has been told
};

// Looks at the user's own journal of the file, once: where the file holds a true mix of exactly
// that save, the save is finished; otherwise the journal retires, what it was writing kept among
// her records. Either way the copy of the old contents joins the kept copies. `file` is the file
// at the name, open (for writing too unless `notWritable` says why not); `retire` (a new save of
// the file is about to replace whatever it holds) retires it whatever the file holds, a true mix
// finished first, so the file that save reads and keeps a copy of is whole; `fate`, where set,
// says that the name no longer holds the journal's file (kReplaced, kGone), which is then not
// read. Nothing is told and the journal stays: the caller tells, with every lock this took let
// go, and only then removes it (`journal`), so an opening cut off in between leaves it to the
// next one to tell.
Look LookAtJournal(const Target& t, int file, std::string notWritable, bool takeTurn, bool retire,
                   std::optional<Cut> fate, const std::string& path, const Records& records,
                   const std::string& journalName) {
  Look look;
  const std::string folder = FolderPath(t, path);
  const std::string journalPath = (fs::path(records.where) / journalName).string();
  auto leftOpen = [&](Settled settled, std::string reason, std::string text) {
    look.settled = settled;
    look.reason = std::move(reason);
    look.told = std::move(text);
    return look;
  };
  auto unread = [&](int error) {
    return leftOpen(Settled::kOpen, Fmt("it could not be read: %s", SystemReason(error).c_str()),
                    Fmt("The last save of %s may have been cut off, and what it left in %s could not be read: %s.%s",
                        path.c_str(), journalPath.c_str(), SystemReason(error).c_str(), kNothingChanged));
  };
  struct stat js {};
  if (fstatat(records.folder.get(), journalName.c_str(), &js, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? look : unread(errno);
  if (!S_ISREG(js.st_mode))
    return leftOpen(Settled::kInTheWay, "a folder, a link or a special file",
                    Fmt("%s, where the program keeps its record of a save in place of %s, holds something that is "
                        "no such record (a folder, a link or a special file); it is left as it is.%s",
                        journalPath.c_str(), path.c_str(), kNothingChanged));
  Fd jfd(openat(records.folder.get(), journalName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!jfd) return errno == ENOENT ? look : unread(errno);
  struct stat opened {}, st {};
  if (fstat(jfd.get(), &opened) != 0 || (!fate && fstat(file, &st) != 0)) return unread(errno);
  if (!SameFile(opened, js)) return look;  // replaced meanwhile: what is there now is looked at next time
  if (opened.st_uid != geteuid() || opened.st_nlink != 1 || (opened.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return leftOpen(Settled::kInTheWay, "not a record the user's own program made",
                    Fmt("%s claims to hold a save of %s that was cut off, but it is not a record the user's own "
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
      return leftOpen(Settled::kInTheWay, "no record of a save of the file",
                      Fmt("%s is not a record of a save of %s; it is left as it is.%s", journalPath.c_str(),
                          path.c_str(), kNothingChanged));
    case Record::kOver:
      return leftOpen(Settled::kOpen, "larger than anything a save of the file leaves",
                      Fmt("%s, the record of a save of %s, is larger than anything a save of that file leaves.%s",
                          journalPath.c_str(), path.c_str(), kNothingChanged));
    case Record::kDamaged: break;
    case Record::kWhole:
      // Found by the file's numbers, it must record them: else it is no record of this file.
      if (fate || (j.fileDev == static_cast<unsigned long long>(st.st_dev) &&
                   j.fileIno == static_cast<unsigned long long>(st.st_ino)))
        break;
      j.copy.clear();
      break;
  }
  if (j.freshHash.empty() || j.copy.empty())
    return leftOpen(Settled::kOpen, "not a whole record of a save of the file",
                    Fmt("%s, the record of a save of %s, is not a whole record of a save of that file that this "
                        "version can finish.%s",
                        journalPath.c_str(), path.c_str(), kNothingChanged));
  // The copy lies beside the name the save went through: the name opened now, or the one the
  // journal recorded, where another name of the file is opened. Only the save's own copy, the very
  // file it made, is ever named as the old contents.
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
  Turn turn;
  if (!fate && takeTurn && notWritable.empty() && !turn.Take(t, path, file, st, why)) notWritable = why.Reason();
  const Cut cut = fate ? *fate : CutOffWrite(file, jfd.get(), j);
  if (cut == Cut::kJournalUnread) return unread(errno);
  if (cut == Cut::kUnread)
    return leftOpen(Settled::kOpen, Fmt("the file could not be read: %s", SystemReason(errno).c_str()),
                    Fmt("The last save of %s was cut off before it was done, and the file could not be read now: "
                        "%s.\nThe saved contents are in %s.",
                        path.c_str(), SystemReason(errno).c_str(), journalPath.c_str()));
  // Told by the name that save went through, unless this is that very file under another name.
  const std::string& about = cut == Cut::kPart || j.path == CanonicalPath(t, path) ? path : j.path;
  std::string told;
  bool keep = cut != Cut::kWhole;  // what that save was writing goes among her records
  bool replacedMeanwhile = false;
  // A true mix is finished even where a new save is about to replace it: that save's copy of the
  // old contents and its own journal are then of a whole file, and the file is never left a mix
  // that no journal can finish.
  if (cut == Cut::kPart) {
    if (!notWritable.empty() || !RewriteFrom(file, jfd.get(), j)) {
      const std::string error = notWritable.empty() ? SystemReason(errno) : notWritable;
      const std::string where =
          copyThere ? Fmt("the saved contents are in %s, the contents before that save in %s", journalPath.c_str(),
                          copyPath.c_str())
                    : Fmt("both the saved contents and the contents before that save are in %s", journalPath.c_str());
      return leftOpen(Settled::kOpen, Fmt("it could not be finished: %s", error.c_str()),
                      Fmt("The last save of %s was cut off before it was done, and it could not be finished now "
                          "(%s).\nThe file may hold a mix of the old and the new contents: %s.",
                          path.c_str(), error.c_str(), where.c_str()));
    }
    // An ordinary save (a new file renamed over the name) takes no turn: where one came meanwhile,
    // the text went into a file no name holds now, and is kept like any retired save's.
    const Target written{Fd(dup(t.folder.get())), t.name, true, st};
    replacedMeanwhile = !StillThere(written);
    keep = replacedMeanwhile || retire;
    if (!replacedMeanwhile)
      told = Fmt("The last save of %s was cut off before it was done (the program stopped during it). It has now "
                 "been finished: the file holds what was saved.",
                 path.c_str());
  }
  if (keep) {
    // Anything but a true mix of that save is never written from it, and what a new save is about
    // to replace is no longer hers to see in the file: the journal retires, and what it was
    // writing stays the user's to take.
    const std::string kept = KeepUnsaved(records, jfd.get(), j, why);
    if (kept.empty())
      return leftOpen(Settled::kOpen, Fmt("what that save was writing could not be kept: %s", why.Reason().c_str()),
                      Fmt("The last save of %s was cut off before it was done, and what it was writing could not be "
                          "kept now (%s): it is still in %s.%s",
                          about.c_str(), why.Reason().c_str(), journalPath.c_str(), kNothingChanged));
    if (replacedMeanwhile)
      told = Fmt("The last save of %s was cut off before it was done, and while it was being finished another save "
                 "put a file of its own at the name: the file holds that save's contents.",
                 about.c_str());
    else if (cut == Cut::kOld)
      told = Fmt("The last save of %s was cut off before it had changed the file: the file holds what it held "
                 "before that save, and is not written from it.%s",
                 about.c_str(), kNothingChanged);
    else if (cut == Cut::kReplaced)
      told = Fmt("The last save of %s was cut off before it was done, and the file has been replaced since (by "
                 "another save, say): it holds nothing of that save, and is not written from it.%s",
                 about.c_str(), kNothingChanged);
    else if (cut == Cut::kGone)
      told = Fmt("The last save of %s was cut off before it was done, and the file is no longer there.", about.c_str());
    else if (cut != Cut::kPart)  // (a true mix was finished, and is told so)
      told = Fmt("The last save of %s was cut off before it was done, but the file has changed since: it holds "
                 "neither what that save wrote nor a part of it.%s",
                 about.c_str(), kNothingChanged);
    told += Fmt("\nWhat that save was writing is in %s.", kept.c_str());
    look.kept = kept;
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
      return leftOpen(Settled::kOpen, Fmt("its copy of the old contents could not be kept: %s", reason.c_str()),
                      told + Fmt("What the file held before that save is in %s; it could not be put among the kept "
                                 "copies: %s.",
                                 copyPath.c_str(), reason.c_str()));
    }
    look.copyKept = (fs::path(copyFolder) / *kept).string();
    if (!told.empty()) told += Fmt("\nWhat the file held before that save is kept in %s.", look.copyKept.c_str());
  }
  SyncFolder(t.folder.get());
  look.about = about;
  look.settled = Settled::kDone;
  look.told = told;
  look.journal = opened;
  return look;
}

// The note for her next start of a cut-off save that a later save put away (`look`): once the
// later save is in the file (`landed`), it says so.
std::string PutAwayNote(const Look& look, bool landed) {
  std::string note = Fmt("An earlier save of %s by this user's program was cut off before it was done, and a later "
                         "save of that file put it away%s.\nWhat the earlier save was writing is in %s.",
                         look.about.c_str(), landed ? ": the file holds the later save" : "", look.kept.c_str());
  if (!look.copyKept.empty()) note += Fmt("\nWhat the file held before it is kept in %s.", look.copyKept.c_str());
  return note;
}

}  // namespace

// A save of a file whose owner, group or attributes the process can't give a new file: the
// file itself is written, so it stays its owner's with all it had. It holds the file's turn from
// before it reads the old contents until its copies are gone. The journal among the user's
// records and the copy of the old contents beside the file are both flushed before the file is
// touched; once the file holds the new contents on the disk and is still the file at the name,
// the copy goes and then the journal, so that a save cut off at any point leaves its maker's next
// opening a journal to look at. A write that fails puts the old contents back; where even that
// fails, the engineer is told which file holds what.
bool WriteInPlace(const Target& t, const std::string& path, std::string_view text, Failure& why, bool& retry) {
  Fd file(openat(t.folder.get(), t.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) return why = ChangedOr(t, retry), false;
  struct stat st {};
  if (fstat(file.get(), &st) != 0) return why = Errno(), false;
  if (!S_ISREG(st.st_mode) || !SameFile(st, t.st)) {
    retry = true;
    return why = Refused(kChangedReason), false;
  }
  // Where the user's own folder can't hold the journal, nothing could finish a cut-off save: the
  // file is not touched.
  Records records;
  if (!OpenRecords(true, records, why)) {
    why.text = Fmt("the program's records of saves in place can't be kept: %s", why.Reason().c_str());
    return false;
  }
  RemoveLeftovers(records.folder.get());
  Turn turn;
  if (!turn.Take(t, path, file.get(), st, why)) return false;
  if (!StillThere(t)) {
    retry = true;
    return why = Refused(kChangedReason), false;
  }
  const int rf = records.folder.get();
  const std::string canonical = CanonicalPath(t, path);
  const std::string journalName = JournalName(st);
  const std::string journalPath = (fs::path(records.where) / journalName).string();
  const std::string folder = FolderPath(t, path);
  // A journal of this file's that a cut-off save of the user's left, not looked at since (a save
  // that comes before any opening): this save replaces whatever the file holds, so it retires,
  // its text kept among her records and its copy among the kept copies. It goes only once the file
  // is whole (a true mix is finished first): cut off or failing anywhere after, this save leaves
  // the file whole, or a mix of its own that its own journal finishes. A journal whose text could
  // not be kept elsewhere is never removed or replaced: the save fails, saying where it is.
  Look putAway;
  struct stat stale {};
  if (fstatat(rf, journalName.c_str(), &stale, AT_SYMLINK_NOFOLLOW) == 0) {
    const Look look = LookAtJournal(t, file.get(), "", false, true, {}, path, records, journalName);
    switch (look.settled) {
      case Settled::kUnderWay: return why = Refused(kBusyReason), false;
      case Settled::kInTheWay:
        return why = Failure{0, Fmt("%s, where the save keeps its record of the write, is held by something else (%s)",
                                    journalPath.c_str(), look.reason.c_str())},
               false;
      case Settled::kOpen:
        return why = Failure{0, Fmt("an earlier save of the file was cut off, and its record %s could not be put away "
                                    "(%s): what that save was writing is still there, and the file was not written",
                                    journalPath.c_str(), look.reason.c_str())},
               false;
      case Settled::kDone:
        // Put away by a save, not by an opening that tells her: her next start tells where her
        // text is. A journal goes only once that is noted; that the file holds this save, only
        // once it does.
        if (!look.kept.empty()) {
          putAway = look;
          if (!NoteForNextStart(records, look.kept, PutAwayNote(look, false), why)) {
            why.text = Fmt("%s: an earlier save of the file was cut off; what it was writing is kept in %s, but that "
                           "could not be noted for the next start, so its record %s stays, and the file was not "
                           "written",
                           why.Reason().c_str(), look.kept.c_str(), journalPath.c_str());
            return false;
          }
        }
        if (!RemoveOwn(rf, journalName, look.journal)) {
          why = Errno();
          why.text = Fmt("%s: the record %s of an earlier save of the file could not be removed, and the file was "
                         "not written",
                         why.Reason().c_str(), journalPath.c_str());
          return false;
        }
        SyncFolder(rf);
        break;
      case Settled::kNone: break;
    }
  } else if (errno != ENOENT) {
    return why = Errno(), false;
  }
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
  // beside the file holds the save up.
  std::string copyName = NameBeside(t.name, kOldSuffix, NAME_MAX);
  struct stat there {};
  if (fstatat(t.folder.get(), copyName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
    copyName = OtherCopyName(t.name);
  // The journal's name is taken only while free (or from this save's own, naming another copy):
  // another instance of the user's that started meanwhile keeps its own. Its lock, held until the save is done, tells her other openings and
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
    if (!named && errno == EEXIST && recorded && fstatat(rf, journalName.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(held, journalSt))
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
  if (!named && errno == EEXIST) {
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
  if (!putAway.kept.empty()) {
    // Where this can't be noted, the note already there is still true.
    Failure unsaid;
    NoteForNextStart(records, putAway.kept, PutAwayNote(putAway, true), unsaid);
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

namespace {

// A journal among the user's records, by name, with the first lines it holds (the file its save
// went through, and that file's numbers).
struct Head {
  std::string name;
  Journal j;
};
std::vector<Head> JournalHeads(const Records& r) {
  std::vector<Head> out;
  Fd listing(openat(r.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* dir = listing ? fdopendir(listing.get()) : nullptr;
  if (!dir) return out;
  listing.Release();
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() != 64 + kJournalSuffix.size() || name.compare(64, std::string::npos, kJournalSuffix) != 0) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    Fd fd(openat(dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    Head h{name, {}};
    if (fd && ReadJournal(fd.get(), h.j, true) == Record::kWhole) out.push_back(std::move(h));
  }
  closedir(dir);
  std::sort(out.begin(), out.end(), [](const Head& a, const Head& b) { return a.name < b.name; });
  return out;
}

// A journal settled, to go once the engineer has been told.
struct Settling {
  std::string name;
  struct stat st {};
};
void PutAway(const Records& records, const std::vector<Settling>& settled) {
  for (const Settling& s : settled) RemoveOwn(records.folder.get(), s.name, s.st);
  if (!settled.empty()) SyncFolder(records.folder.get());
}

// Everything an opening of `path` looks at and does, every lock it takes let go on return: what
// the engineer is to be told, and the journals that go once she has been.
std::string LookAtSavesOf(const std::string& path, Records& records, std::vector<Settling>& settled) {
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
    return Fmt("%s could not be looked at now (%s): if a save of it was cut off before it was done, the file may "
               "hold a mix of the old and the new contents.%s",
               path.c_str(), why.Reason().c_str(), kNothingChanged);
  }
  const bool haveRecords = OpenRecords(false, records, why);
  if (!haveRecords && !records.where.empty() && why.error != ENOENT) {
    // Where a journal of the user's could be, nothing may go unsaid.
    return Fmt("The program's own records of saves in place could not be looked at (%s), so a save of %s cut off "
               "before it was done can't be finished now.%s",
               why.Reason().c_str(), path.c_str(), kNothingChanged);
  }
  // The file, for writing where the user may (a save of hers may need finishing), else for
  // reading: a journal is still looked at and told.
  std::string notWritable;
  Fd file;
  if (t.exists) {
    file.Reset(openat(t.folder.get(), t.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
      notWritable = SystemReason(errno);
      file.Reset(openat(t.folder.get(), t.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
  }
  struct stat st = t.st;
  const bool opened = file && fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode);
  const int openError = file ? 0 : errno;
  std::vector<std::string> said;
  // Her cut-off saves through this name of a file no longer at it (removed, or replaced by another
  // save since): each retires now, her text kept, so nothing of them is told of the file again.
  if (haveRecords) {
    const std::string canonical = CanonicalPath(t, path);
    for (const Head& h : JournalHeads(records)) {
      if (h.j.path != canonical ||
          (t.exists && h.j.fileDev == static_cast<unsigned long long>(st.st_dev) &&
           h.j.fileIno == static_cast<unsigned long long>(st.st_ino)))
        continue;
      const Look look = LookAtJournal(t, -1, "", false, true, t.exists ? Cut::kReplaced : Cut::kGone, path, records,
                                      h.name);
      said.push_back(look.told);
      if (look.settled == Settled::kDone) settled.push_back({h.name, look.journal});
    }
  }
  if (!t.exists) return Paragraphs(said);
  const std::string folder = FolderPath(t, path);
  const std::string newName = NameBeside(t.name, kNewSuffix, NAME_MAX);
  const std::string journalName = JournalName(st);
  struct stat seen {};
  const bool journal = haveRecords && (fstatat(records.folder.get(), journalName.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 ||
                                       errno != ENOENT);
  const std::vector<Copy> copies = CopiesBeside(t);
  const bool newThere = fstatat(t.folder.get(), newName.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
  if (!journal && copies.empty() && !newThere) return Paragraphs(said);
  Look look;
  if (journal && !opened) {
    look.settled = Settled::kOpen;
    look.told = Fmt("The last save of %s may have been cut off, and the file could not be looked at now: %s.%s\nWhat "
                    "that save was writing is in %s.",
                    path.c_str(), file ? kNotRegularReason : SystemReason(openError).c_str(), kNothingChanged,
                    (fs::path(records.where) / journalName).c_str());
  } else if (journal) {
    look = LookAtJournal(t, file.get(), notWritable, true, false, {}, path, records, journalName);
    if (look.settled == Settled::kDone) settled.push_back({journalName, look.journal});
    if (look.settled == Settled::kUnderWay) {
      said.push_back(look.told);
      return Paragraphs(said);
    }
  }
  said.push_back(look.told);
  // What is beside the file is evidence only: told where it names the file, with whose it is,
  // never acted on; a few by name, the rest counted. Once the user's own journal is settled, it
  // has said all there is.
  if (look.settled != Settled::kDone) {
    std::vector<std::string> named;
    for (const Copy& c : copies) {
      const std::string at = (fs::path(folder) / c.name).string();
      if (look.told.find(at) != std::string::npos) continue;
      named.push_back(Fmt("%s (%s file)", at.c_str(), OwnerText(c.st.st_uid).c_str()));
    }
    const std::string where = FewOf(named, "such files beside it");
    // Only the user's own journal, or a turn only the file's writers can take, tells that a save
    // runs; to anyone else a save may be under way.
    const UnderWay underWay =
        named.empty() || look.settled != Settled::kNone ? UnderWay::kNo : TurnHeld(t, opened ? file.get() : -1, st);
    if (underWay == UnderWay::kYes)
      said.push_back(UnderWayText(path));
    else if (!named.empty())
      said.push_back(underWay == UnderWay::kNo
                         ? Fmt("The last save of %s may have been cut off before it was done, by this user's program "
                               "or another user's: the file may hold a mix of the old and the new contents. What it "
                               "held before that save may be in %s.%s",
                               path.c_str(), where.c_str(), kNothingChanged)
                         : Fmt("A save of %s may still be under way, or may have been cut off before it was done: the "
                               "file may hold a mix of the old and the new contents. What it held before that save "
                               "may be in %s.%s",
                               path.c_str(), where.c_str(), kNothingChanged));
  }
  if (newThere && fstatat(t.folder.get(), newName.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(seen.st_mode)) {
    Fd other(openat(t.folder.get(), newName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    std::string head(kJournalFamily.size(), '\0');
    if (other && pread(other.get(), head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
        head == kJournalFamily)
      said.push_back(Fmt("%s beside %s claims to hold a save of that file that was cut off. It is not acted on: the "
                         "program finishes only the saves it recorded in the user's own folder.%s",
                         (fs::path(folder) / newName).c_str(), path.c_str(), kNothingChanged));
  }
  return Paragraphs(said);
}

}  // namespace
}  // namespace savepart

std::string FinishInterruptedSave(const std::string& path, const std::function<void(const std::string&)>& tell) {
  using namespace savepart;
  Records records;
  std::vector<Settling> settled;
  const std::string told = LookAtSavesOf(path, records, settled);
  // Told with every lock let go (the engineer may take her time reading); the settled journals go
  // only then, so an opening cut off in between leaves them to the next one to tell.
  if (tell && !told.empty()) tell(told);
  PutAway(records, settled);
  return told;
}

std::string RetireCutOffSavesOfFilesGone(const std::function<void(const std::string&)>& tell) {
  using namespace savepart;
  Records records;
  Failure why;
  if (!OpenRecords(false, records, why)) return "";
  std::vector<std::string> said;
  std::vector<Settling> settled;
  for (const Head& h : JournalHeads(records)) {
    // Where the file is still at the name, or can't be looked at now, its own opening looks.
    Target t;
    Cut fate = Cut::kGone;
    if (FindTarget(h.j.path, t, why)) {
      if (t.exists && h.j.fileDev == static_cast<unsigned long long>(t.st.st_dev) &&
          h.j.fileIno == static_cast<unsigned long long>(t.st.st_ino))
        continue;
      if (t.exists) fate = Cut::kReplaced;
    } else if (why.error == ENOENT || why.error == ENOTDIR) {
      t.folder.Reset();
      t.exists = false;
      t.name = fs::path(h.j.path).filename().string();
    } else {
      continue;
    }
    const Look look = LookAtJournal(t, -1, "", false, true, fate, h.j.path, records, h.name);
    if (look.settled != Settled::kDone) continue;
    said.push_back(look.told);
    settled.push_back({h.name, look.journal});
  }
  const std::string told = FewParagraphs(said, [&](size_t more) {
    return Fmt("%zu more saves that were cut off, of files since removed or replaced, were put away the same way: what "
               "they were writing is in %s.",
               more, records.where.c_str());
  });
  if (tell && !told.empty()) tell(told);
  PutAway(records, settled);
  return told;
}

std::string SaveRecordPath(const std::string& path) {
  using namespace savepart;
  Target t;
  Failure why;
  const std::string where = StateFolderPath();
  if (path.empty() || where.empty() || !FindTarget(path, t, why) || !t.exists) return "";
  return (fs::path(where) / JournalName(t.st)).string();
}
