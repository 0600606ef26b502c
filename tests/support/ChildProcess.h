// Runs part of a test in a forked child: where the step could hang (a FIFO), where it must run
// as a user that file permissions apply to (the tests run as root), or where the child is to be
// killed in the middle of a write.
#pragma once

#include <functional>
#include <string>

struct ChildResult {
  bool exited = false;    // ended through _exit (not killed by a signal)
  int exitCode = -1;
  int signal = 0;         // the signal that ended it, when not exited
  std::string output;     // what the body appended to its text
};

// Forks; the child runs `body` and hands back the text it built. A child still running after
// `seconds` is ended by SIGALRM. With `asNobody` the child first drops to the unprivileged user
// 65534 (exit code 77 when it cannot).
ChildResult RunInChild(const std::function<void(std::string& out)>& body, int seconds = 10, bool asNobody = false);

// Makes a folder and the folders on the way to it (below the system's temporary folder) open to
// every user (the child that dropped
// its privileges has to find its way to the test's files).
void OpenToEveryone(const std::string& path);
