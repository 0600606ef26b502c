#include "platform/StateFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/FileSave.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

std::string StateFolderPath() {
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

std::string OwnStateFolder(bool make, std::string& reason) {
  const std::string where = StateFolderPath();
  if (where.empty()) return reason = "the user has no home folder", "";
  for (size_t at = where.find('/', 1); make; at = where.find('/', at + 1)) {
    const std::string part = where.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return reason = Fmt("%s could not be made: %s", part.c_str(), SystemReason(errno).c_str()), "";
    if (at == std::string::npos) break;
  }
  const int fd = open(where.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return reason = Fmt("%s could not be opened: %s", where.c_str(), SystemReason(errno).c_str()), "";
  struct stat st {};
  const bool statted = fstat(fd, &st) == 0;
  const int error = errno;
  close(fd);
  if (!statted) return reason = Fmt("%s could not be read: %s", where.c_str(), SystemReason(error).c_str()), "";
  // An ACL's entries for others show in the group bits (its mask).
  if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return reason = Fmt("%s is not the user's own: it must belong to the user and be writable by no one else",
                        where.c_str()),
           "";
  return where;
}
