// Runs part of a test in a forked child: where the step could hang (a FIFO), where it must run
// as a user that file permissions apply to (the tests run as root), or where the child is to be
// killed in the middle of a write.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ChildResult {
  bool exited = false;    // ended through _exit (not killed by a signal)
  int exitCode = -1;
  int signal = 0;         // the signal that ended it, when not exited
  std::string output;     // what the body appended to its text
  int calls = 0;          // RunTraced: the body's system calls that ran or were failed
};

// Forks; the child runs `body` and hands back the text it built. A child still running after
// `seconds` is ended by SIGALRM. With `asNobody` the child first drops to the unprivileged user
// 65534 (exit code 77 when it cannot).
ChildResult RunInChild(const std::function<void(std::string& out)>& body, int seconds = 10, bool asNobody = false);

// What a traced body's system call meets: it runs, the child is killed before it, or it fails
// with `error` without running (as a full disk or a failing device would fail it).
struct CallFate {
  enum Kind { kRun, kKill, kFail } kind = kRun;
  int error = 0;
};

// Like RunInChild, but `prepare` runs first in the child (to drop privileges, say) and every
// system call of `body`, numbered from 1 in the order made, is put to `fate` (in the parent,
// with the call's number) before it runs. A fate may also act on the files meanwhile. Only on
// x86-64; elsewhere the child is not run and exitCode is 78.
ChildResult RunTraced(const std::function<void()>& prepare, const std::function<void(std::string& out)>& body,
                      const std::function<CallFate(int n, long number)>& fate, int seconds = 20);

// Whether a process that makes no other call that sleeps is asleep in one: the call it is in,
// where the system shows it (not to a tracer without the right to trace it), else its state.
bool Sleeping(pid_t pid);

// A second process started while a traced one is held (a writer waiting for another's turn):
// it runs `body` in a child; once it sleeps (a writer sleeps only while it waits for its turn) it
// is stopped there until Finish(), so its wait never runs out however slow the machine is.
class HeldAtItsWait {
 public:
  explicit HeldAtItsWait(const std::function<std::string()>& body);
  ~HeldAtItsWait();
  HeldAtItsWait(const HeldAtItsWait&) = delete;
  HeldAtItsWait& operator=(const HeldAtItsWait&) = delete;
  // Whether it fell asleep (and was stopped) before it ended.
  bool Waited() const { return waited_; }
  // Lets it go on; what its body returned.
  std::string Finish();

 private:
  pid_t pid_ = -1;
  int says_ = -1;
  bool waited_ = false;
};

// Makes a folder and the folders on the way to it (below the system's temporary folder) open to
// every user (the child that dropped
// its privileges has to find its way to the test's files).
void OpenToEveryone(const std::string& path);

// Points the program's own records (a save in place keeps its journal there) at a folder of the
// process's current user below the one the test run made for every user, as each user has a
// state folder of their own on a real machine. Called after a child becomes another user.
void UseOwnStateFolder();
// Makes the test run's folder for every user's records and points this process at its own one.
// The folder made, which the caller removes at the end.
std::string MakeStateFolders();
// The folder of the user's own records of the program's, and where the user's record of a save in
// place of `path` goes (empty without the run's folder).
std::string StateFolderOf(uid_t uid);
// Makes `base` the run's folder for every user's records while the object lives (made, and
// removed with the object), then the one before it again: each user a test becomes (through
// UseOwnStateFolder) keeps its records there.
class StateFoldersAt {
 public:
  explicit StateFoldersAt(std::string base);
  ~StateFoldersAt();
  StateFoldersAt(const StateFoldersAt&) = delete;
  StateFoldersAt& operator=(const StateFoldersAt&) = delete;

 private:
  std::string base_;
  std::optional<std::string> baseWas_;
};
std::string RecordOf(uid_t uid, const std::string& path);

// Users and groups of a test's in the system's lists of users and groups while the object lives,
// as on a real machine, where the groups a user is in are what those lists say: the system's own
// /etc/passwd and /etc/group, these added, laid over them in a mount namespace of this process's
// own, which every child forked meanwhile is in too. Each user has a group of his own name and id
// as his first. Where the process may not make a mount namespace, Listed() is false and nothing
// changes.
class ListedUsers {
 public:
  struct User {
    std::string name;
    uid_t uid;
  };
  struct Group {
    std::string name;
    gid_t gid;
    std::vector<std::string> members;
  };
  ListedUsers(const std::vector<User>& users, const std::vector<Group>& groups);
  ~ListedUsers();
  ListedUsers(const ListedUsers&) = delete;
  ListedUsers& operator=(const ListedUsers&) = delete;
  bool Listed() const { return listed_; }

 private:
  int home_ = -1;  // the mount namespace the process was in
  std::string folder_;
  bool listed_ = false;
};
