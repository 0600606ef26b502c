/*
 * Runs pieces of a test in forked children and sets up what they need around them: state folders
 * per user, open folder permissions and extended user lists. A child writes its text into a pipe
 * and leaves through _exit; the parent closes its own write end, reads to end of file and reaps
 * the child. The state folders hang on one environment variable that names their base, which
 * forked children inherit; while it is unset, looking up a folder gives an empty string and
 * switching to one does nothing.
 */
#include "tests/support/ChildProcess.h"

#include "platform/FileSave.h"
#include "platform/SaveInPlace.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The bounds of the traced body: a call the code under test never makes.
void Mark() { syscall(SYS_getppid); }

// Ends only when the last copy of the write end is closed, so a parent that kept its own copy open
// would wait here forever. A read error other than EINTR ends the text just as end of file does.
std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// A child's report to its parent, whole unless the pipe closes.
void WriteAll(int fd, const std::string& out) {
  const char* p = out.data();
  size_t left = out.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

ChildResult RunInChild(const std::function<void(std::string& out)>& body, int seconds, bool asNobody) {
  ChildResult r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return r;
  }
  if (pid == 0) {
    close(fds[0]);
    // The user id goes last: once it is given up, the process may no longer change its groups.
    if (asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    // Has to follow the change of user, because the folder is named after geteuid().
    if (asNobody) UseOwnStateFolder();
    alarm(static_cast<unsigned>(seconds));
    std::string out;
    body(out);
    WriteAll(fds[1], out);
    // _exit skips the exit handlers and the flushing of stdio buffers that the child inherited
    // from the test program.
    _exit(0);
  }
  close(fds[1]);
  // Read before waiting: a child with more text than the pipe holds blocks in write until someone
  // reads, and would not get to its exit.
  r.output = ReadAll(fds[0]);
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    r.exited = true;
    r.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
  }
  return r;
}

// Child and parent work in step: the child stops itself, the parent then lets it run from one
// system call stop to the next, and the two Mark() calls tell which stops belong to the body. Work
// done before the first mark, and the report written after the second, is neither counted nor put
// to the fate.
ChildResult RunTraced(const std::function<void()>& prepare, const std::function<void(std::string& out)>& body,
                      const std::function<CallFate(int n, long number)>& fate, int seconds) {
  ChildResult r;
#if defined(__x86_64__)
  int fds[2];
  if (pipe(fds) != 0) return r;
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    close(fds[0]);
    // Runs before the child is traced. The state folder is chosen after it, since it may have
    // changed the user.
    if (prepare) prepare();
    UseOwnStateFolder();
    alarm(static_cast<unsigned>(seconds));
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(78);
    // Holds the child until the parent has set its trace options.
    raise(SIGSTOP);
    Mark();
    std::string out;
    body(out);
    Mark();
    WriteAll(fds[1], out);
    _exit(0);
  }
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  // TRACESYSGOOD adds 0x80 to the signal of a system call stop, which tells it from a real
  // SIGTRAP. EXITKILL ends the child if the tracing parent goes away.
  if (WIFSTOPPED(status)) ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool entering = true, inBody = false;
  int failWith = 0, signal = 0;
  while (WIFSTOPPED(status)) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0) break;
    signal = 0;
    if (waitpid(pid, &status, 0) < 0) break;
    if (!WIFSTOPPED(status)) break;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      // Other signals are handed on with the next PTRACE_SYSCALL, so SIGALRM still ends a child
      // that runs too long; SIGSTOP and SIGTRAP are swallowed.
      signal = WSTOPSIG(status) == SIGSTOP || WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
      continue;
    }
    user_regs_struct regs {};
    ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
    // Entry and exit of a call give the same kind of stop, so they are told apart by strict
    // alternation. Each system call stop must flip the flag exactly once.
    const bool entry = entering;
    entering = !entering;
    if (!entry) {
      if (failWith) {
        // The kernel reports an error as a negative number: with error 28 the call returns -28,
        // which the C library turns into -1 and errno 28.
        regs.rax = static_cast<unsigned long long>(-static_cast<long long>(failWith));
        ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
        failWith = 0;
      }
      continue;
    }
    const long number = static_cast<long>(regs.orig_rax);
    // The first mark opens the body and the second closes it. A getppid made by the body itself
    // would flip this too early.
    if (number == SYS_getppid) {
      inBody = !inBody;
      continue;
    }
    if (!inBody) continue;
    // Counted before the fate is asked, so the first call is number 1 and a call at which the
    // child is killed is included.
    const CallFate f = fate(++r.calls, number);
    if (f.kind == CallFate::kKill) {
      // The child is stopped at the entry, so the call it was about to make has no effect. Reaping
      // here leaves the SIGKILL in status for the result below.
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    if (f.kind == CallFate::kFail) {
      // No call has number -1, so the kernel carries out nothing; the chosen error is put in at
      // the matching exit stop.
      regs.orig_rax = static_cast<unsigned long long>(-1);
      ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
      failWith = f.error;
    }
  }
  r.output = ReadAll(fds[0]);
  close(fds[0]);
  if (WIFEXITED(status)) {
    r.exited = true;
    r.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
  }
#else
  static_cast<void>(prepare);
  static_cast<void>(body);
  static_cast<void>(fate);
  r.exited = true;
  r.exitCode = 78;
#endif
  return r;
}

bool Sleeping(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream in(proc + "/syscall");
  long number = -1;
  // For a running process the file holds a word instead of a number. The extraction then fails and
  // the state in stat decides.
  if (in >> number) return number == SYS_clock_nanosleep || number == SYS_nanosleep;
  std::ifstream stat(proc + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name stands in parentheses and may contain some itself, so the last one is taken:
  // in "12 (a) b) S 1" the state follows the second ")".
  const size_t end = line.rfind(')');
  return end != std::string::npos && line.compare(end, 3, ") S") == 0;
}

HeldAtItsWait::HeldAtItsWait(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    WriteAll(fds[1], body());
    _exit(0);
  }
  close(fds[1]);
  says_ = fds[0];
  if (pid_ < 0) return;
  // At least a minute of polling, one millisecond apart.
  for (int tries = 0; tries < 60000 && !waited_; ++tries) {
    if (Sleeping(pid_)) {
      waited_ = kill(pid_, SIGSTOP) == 0;
    } else if (siginfo_t ended{}; waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
               ended.si_pid != 0) {
      break;  // it ended without waiting (reaped in Finish)
    } else {
      usleep(1000);
    }
  }
}

// The child is continued before the read, as a stopped child would keep the pipe open. A second
// call finds pid_ at -1 and returns an empty string, so the destructor may follow an explicit
// call.
std::string HeldAtItsWait::Finish() {
  if (pid_ <= 0) return "";
  if (waited_) kill(pid_, SIGCONT);
  const std::string said = ReadAll(says_);
  close(says_);
  says_ = -1;
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return said;
}

HeldAtItsWait::~HeldAtItsWait() { Finish(); }

void OpenToEveryone(const std::string& path) {
  std::error_code ec;
  // Up to the system's temporary folder, which every user may enter already.
  const fs::path top = fs::temp_directory_path(ec);
  // For /tmp/a/b this opens b and a and stops at /tmp. Bits are only added, and errors are
  // ignored.
  for (fs::path p = fs::path(path); !p.empty() && p != p.root_path() && p != top; p = p.parent_path()) {
    fs::permissions(p, fs::perms::others_exec | fs::perms::others_read | fs::perms::group_exec |
                           fs::perms::group_read, fs::perm_options::add, ec);
  }
}

namespace {
constexpr const char* kStateBase = "BRENLO_TEST_STATE_BASE";
}  // namespace

void UseOwnStateFolder() {
  const char* base = getenv(kStateBase);
  if (!base) return;
  setenv("XDG_STATE_HOME", (fs::path(base) / std::to_string(geteuid())).c_str(), 1);
}

std::string MakeStateFolders() {
  std::error_code ec;
  std::string base = (fs::temp_directory_path(ec) / "brenlo-state.XXXXXX").string();
  // mkdtemp fills in the X's in place and makes the folder for its owner alone, hence the chmod
  // after it.
  if (!mkdtemp(base.data())) return "";
  // Every user a test becomes makes its own folder in it, as in /tmp.
  chmod(base.c_str(), 01777);
  setenv(kStateBase, base.c_str(), 1);
  UseOwnStateFolder();
  return base;
}

namespace {
// Keeps an unset variable apart from an empty one, so that SetEnv can restore either.
std::optional<std::string> Env(const char* name) {
  const char* v = getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}
void SetEnv(const char* name, const std::optional<std::string>& value) {
  if (value) setenv(name, value->c_str(), 1);
  else unsetenv(name);
}
}  // namespace

// The earlier base is read before it is overwritten. XDG_STATE_HOME is left as it is, so a process
// moves to the new base only when it calls UseOwnStateFolder.
StateFoldersAt::StateFoldersAt(std::string base) : base_(std::move(base)), baseWas_(Env(kStateBase)) {
  std::error_code ec;
  fs::create_directories(base_, ec);
  // Every user a test becomes makes its own folder in it, as in /tmp.
  chmod(base_.c_str(), 01777);
  setenv(kStateBase, base_.c_str(), 1);
}

StateFoldersAt::~StateFoldersAt() {
  SetEnv(kStateBase, baseWas_);
  std::error_code ec;
  fs::remove_all(base_, ec);
}

std::string StateFolderOf(uid_t uid) {
  const char* base = getenv(kStateBase);
  return base ? (fs::path(base) / std::to_string(uid) / "brenlo").string() : "";
}

std::string RecordOf(uid_t uid, const std::string& path) {
  const char* base = getenv(kStateBase);
  if (!base) return "";
  const char* was = getenv("XDG_STATE_HOME");
  // Copied, because the setenv below may invalidate the text getenv returned.
  const std::string kept = was ? was : "";
  setenv("XDG_STATE_HOME", (fs::path(base) / std::to_string(uid)).c_str(), 1);
  const std::string record = SaveRecordPath(path);
  if (was) setenv("XDG_STATE_HOME", kept.c_str(), 1);
  else unsetenv("XDG_STATE_HOME");
  return record;
}

ListedUsers::ListedUsers(const std::vector<User>& users, const std::vector<Group>& groups) {
  auto read = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without the line break, the first added entry would be joined to the last one of the
    // system's file.
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
  };
  std::string passwd = read("/etc/passwd"), group = read("/etc/group");
  for (const User& u : users) {
    // A user u1 with id 2001 gives "u1:x:2001:2001::/nonexistent:/bin/false", and the group line
    // "u1:x:2001:".
    passwd += u.name + ":x:" + std::to_string(u.uid) + ":" + std::to_string(u.uid) + "::/nonexistent:/bin/false\n";
    group += u.name + ":x:" + std::to_string(u.uid) + ":\n";
  }
  for (const Group& g : groups) {
    std::string members;
    for (const std::string& m : g.members) members += (members.empty() ? "" : ",") + m;
    group += g.name + ":x:" + std::to_string(g.gid) + ":" + members + "\n";
  }
  std::error_code ec;
  folder_ = (fs::temp_directory_path(ec) / "brenlo-users.XXXXXX").string();
  if (!mkdtemp(folder_.data())) {
    folder_.clear();
    return;
  }
  chmod(folder_.c_str(), 0755);
  for (const auto& [name, text] : {std::pair{"passwd", &passwd}, std::pair{"group", &group}}) {
    std::ofstream out(folder_ + "/" + name, std::ios::binary);
    out << *text;
  }
  // Opened before unshare, since this descriptor is the way back to the old namespace.
  home_ = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
  if (home_ < 0 || unshare(CLONE_NEWNS) != 0) return;
  // Propagation is turned off first; otherwise the two mounts could spread to the namespace the
  // process came from.
  listed_ = mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount((folder_ + "/passwd").c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0 &&
            mount((folder_ + "/group").c_str(), "/etc/group", nullptr, MS_BIND, nullptr) == 0;
  // Leaving the new namespace also drops a mount that succeeded before a later one failed.
  if (!listed_) setns(home_, CLONE_NEWNS);
}

ListedUsers::~ListedUsers() {
  if (listed_) setns(home_, CLONE_NEWNS);
  if (home_ >= 0) close(home_);
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}
