// What the atomic save (FileSave.cpp) and the save in place (SaveInPlace.cpp) share: the walk to
// the file a save writes, the temporaries made beside it, and the kept copies. For those two
// files only.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSave.h"

namespace savepart {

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

// Why a step failed: the system's error, or the program's own reason.
struct Failure {
  int error = 0;
  std::string text;
  std::string Reason() const { return text.empty() ? SystemReason(error) : text; }
};
inline Failure Errno() { return Failure{errno, {}}; }
inline Failure Refused(const char* why) { return Failure{0, why}; }

// The file a save writes: a folder held open and the name in it.
struct Target {
  Fd folder;
  std::string name;
  bool exists = false;
  struct stat st {};  // when it exists: the regular file found
};

extern const char* const kChangedReason;

// Finds the file a save writes, walking the path as the kernel does (FileSave.cpp says how).
bool FindTarget(const std::string& path, Target& t, Failure& why);
// The same file as `t.st` is still at the name.
bool StillThere(const Target& t);
void SyncFolder(int folder);
// The path of a folder held open, for a message.
std::string FolderPath(const Target& t, const std::string& given);
// What went wrong at a step on the file found; `retry` where another program replaced it.
Failure ChangedOr(const Target& t, bool& retry);
// A temporary of the program's own name form in the folder of `t`, made exclusively and locked
// (`holder` keeps the lock).
bool MakeTemporary(const Target& t, const std::string& path, mode_t mode, std::string& tmp, Fd& fd, Fd& holder,
                   Failure& why);
// A new temporary holding `text` whole and flushed, no more readable than `file` gives.
bool WriteTemporary(const Target& at, const std::string& path, std::initializer_list<std::string_view> text,
                    const struct stat* file, bool fileHasAcl, std::string& tmp, Fd& holder, struct stat& made,
                    Failure& why);
// Removes leftover temporaries of killed saves from the folder.
void RemoveLeftovers(int folder);
bool SameFile(const struct stat& a, const struct stat& b);
// The name of a file the program keeps beside `file`, cut to the folder's limit where needed.
std::string NameBeside(std::string_view file, std::string_view suffix, size_t limit);
// The names in the folder the program gives files beside `file` that end in `suffix` and 16 hex
// digits (a name of their own, where the plain one was taken), with the plain name too where
// `plain`; sorted. `listed` says whether the folder could be listed (nothing is found where not).
std::vector<std::string> NamesBeside(int folder, std::string_view file, std::string_view suffix, size_t limit,
                                     bool plain, bool* listed = nullptr);
// 16 random lower-case hex digits.
std::string RandomPart();
std::string DigestHex(const unsigned char* digest, unsigned size);
// The access ACL of an open file; empty where it has none.
std::string AccessAcl(int fd);
bool WriteAll(int fd, std::string_view text);
std::string LimitText(size_t bytes);
// Keeps the file at `path` as a kept copy of the file named `namesOf` beside it (KeepBeside).
std::optional<std::string> KeepCopy(const std::string& path, const std::string& namesOf, bool move,
                                    std::string& reason);

// The save in place (SaveInPlace.cpp), for a file the atomic save can't replace by a new one.
bool WriteInPlace(const Target& t, const std::string& path, std::string_view text, Failure& why, bool& retry);

}  // namespace savepart
