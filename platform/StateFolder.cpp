/*
 * Works out where the user's records go, makes and checks that folder, and joins several messages
 * into one text. The path is taken afresh from the environment at each call, then the folder is
 * opened, and its owner and mode are read from the descriptor. The form that returns a path goes
 * through the same opening, so both refuse the same folders.
 */
#include "platform/StateFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

int OpenOwnStateFolder(bool make, std::string& reason) {
  const std::string where = StateFolderPath();
  // Sets errno last, since building the reason or closing the descriptor may change it.
  auto fail = [&](int error, std::string why) {
    reason = std::move(why);
    errno = error;
    return -1;
  };
  if (where.empty()) return fail(0, "the user has no home folder");
  // Makes each prefix in turn, parents first: for "/home/u/x" it tries "/home", "/home/u", then
  // the whole path when no slash is left. The break there matters, as npos + 1 would wrap to 0.
  for (size_t at = where.find('/', 1); make; at = where.find('/', at + 1)) {
    const std::string part = where.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      const int error = errno;
      return fail(error, Fmt("%s could not be made: %s", part.c_str(), SystemReason(error).c_str()));
    }
    if (at == std::string::npos) break;
  }
  // A symbolic link as the last part is refused; links earlier in the path are followed.
  const int fd = open(where.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    return fail(error, Fmt("%s could not be opened: %s", where.c_str(), SystemReason(error).c_str()));
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return fail(error, Fmt("%s could not be read: %s", where.c_str(), SystemReason(error).c_str()));
  }
  // An ACL's entries for others show in the group bits (its mask).
  if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    close(fd);
    return fail(0, Fmt("%s is not the user's own: it must belong to the user and be writable by no one else",
                       where.c_str()));
  }
  return fd;
}

std::string OwnStateFolder(bool make, std::string& reason) {
  const int fd = OpenOwnStateFolder(make, reason);
  if (fd < 0) return "";
  close(fd);
  return StateFolderPath();
}

std::string FewParagraphs(const std::vector<std::string>& texts, const std::function<std::string(size_t)>& rest) {
  std::string out;
  size_t shown = 0;
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    if (shown == kNamedAtMost) break;
    out += (out.empty() ? "" : "\n\n") + text;
    ++shown;
  }
  // Empty texts are neither shown nor counted: of five texts with one empty, three are shown and
  // `rest` gets 1.
  const size_t more =
      static_cast<size_t>(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return !t.empty(); })) -
      shown;
  if (more > 0) out += (out.empty() ? "" : "\n\n") + rest(more);
  return out;
}
