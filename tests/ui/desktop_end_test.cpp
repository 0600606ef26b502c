// Ending the program as the desktop ends it: a signal closes the main window as the engineer's
// close does, saving the working data; the session manager's save request saves it; a save that
// fails then is told in the output pane and on stderr, with no question that no one may be there
// to answer. The signal runs are whole programs: a child of this test program opens the window,
// makes its edit, and is ended by the signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDockWidget>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/DesktopEnd.h"
#include "framework/Paths.h"
#include "platform/FileSave.h"
#include "tests/ui/UiFixture.h"

namespace {

constexpr char kWorkVariable[] = "BRENLO_DESKTOP_END_WORK";
constexpr char kQuestionVariable[] = "BRENLO_DESKTOP_END_QUESTION";
constexpr char kEdit[] = "kept as the desktop ends";

// This test program once more, running only the child's part, with its working data file at
// `work`, and a question open when `question`. Its output is read as it comes.
class ChildProgram {
 public:
  explicit ChildProgram(const std::string& work, bool question = false) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    const std::string variable = std::string(kWorkVariable) + "=" + work;
    const std::string asking = std::string(kQuestionVariable) + "=1";
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=DesktopEnd.DISABLED_ChildEditsAndWaitsForTheDesktop"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      putenv(const_cast<char*>(variable.c_str()));
      if (question) putenv(const_cast<char*>(asking.c_str()));
      // The child is one test of its own, whatever share of the suite this run took.
      unsetenv("GTEST_SHARD_INDEX");
      unsetenv("GTEST_TOTAL_SHARDS");
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~ChildProgram() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // Reads until the child says it is ready (true) or both its outputs close.
  bool WaitUntilReady() {
    while (Read() && out.find("\nready\n") == std::string::npos) {
    }
    return out.find("\nready\n") != std::string::npos;
  }
  void Signal(int sig) { kill(pid_, sig); }
  // Reads both outputs to their end, then the child's exit; false when it does not end.
  bool WaitForTheEnd(int& status) {
    while (Read()) {
    }
    if (out_ >= 0 || err_ >= 0) return false;
    exited_ = waitpid(pid_, &status, 0) == pid_;
    return exited_;
  }

  std::string out, err;

 private:
  // One read of what comes first; false once both ends are closed or nothing came for long.
  bool Read() {
    pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (out_ < 0 && err_ < 0) return false;
    if (poll(p, 2, 30000) <= 0) return false;
    for (int i = 0; i < 2; ++i) {
      if (!p[i].revents) continue;
      char buf[4096];
      const ssize_t n = read(p[i].fd, buf, sizeof buf);
      int& fd = i == 0 ? out_ : err_;
      if (n > 0) (i == 0 ? out : err).append(buf, static_cast<size_t>(n));
      else {
        close(fd);
        fd = -1;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  bool exited_ = false;
};

}  // namespace

// The child's part: a window over the test device, its working data file where the test says, an
// edit, and the program's own handlers of the desktop's end; then the main loop until it ends.
TEST(DesktopEnd, DISABLED_ChildEditsAndWaitsForTheDesktop) {
  const char* work = std::getenv(kWorkVariable);
  if (!work) GTEST_SKIP() << "run by DesktopEnd.SignalsSaveTheWorkingDataAsClosingDoes";
  UiFixture f;
  workDataFilePath = work;
  ASSERT_TRUE(f.dev().SetPinComment(2, kEdit));
  ASSERT_TRUE(EndWithTheDesktop(*f.window));
  auto ready = [] {
    std::printf("\nready\n");
    std::fflush(stdout);
  };
  if (std::getenv(kQuestionVariable)) {
    // A question the engineer has not answered yet, in the dialog's own loop.
    QTimer::singleShot(0, [&] {
      QMessageBox box(QMessageBox::Question, "Brenlo", "Leave the project anyway ? (Y/N)",
                      QMessageBox::Yes | QMessageBox::No, f.window.get());
      QTimer::singleShot(0, ready);
      box.exec();
    });
  } else {
    ready();
  }
  QApplication::exec();
  EXPECT_FALSE(f.window->isVisible());
  // Whatever the save did, the end asked nothing.
  EXPECT_TRUE(f.host().questions.empty());
}

// Each signal, also while a question waits for its answer (it is ended as No, then the window
// closes): the edit is in the working data file the next start reads.
TEST(DesktopEnd, SignalsSaveTheWorkingDataAsClosingDoes) {
  struct Case {
    int sig;
    bool question;
  } cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGTERM, true}};
  for (const Case& c : cases) {
    const int sig = c.sig;
    SCOPED_TRACE(std::string(strsignal(sig)) + (c.question ? ", a question open" : ""));
    const TempDir folder;
    const std::string work = folder.File("ended.QGW");
    {
      ChildProgram child(work, c.question);
      ASSERT_TRUE(child.WaitUntilReady()) << child.out << child.err;
      child.Signal(sig);
      int status = -1;
      ASSERT_TRUE(child.WaitForTheEnd(status)) << child.err;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << child.out << child.err;
    }
    // What the next start reads.
    EXPECT_NE(ReadWholeFile(work).value_or("").find(std::string("\nPCOM002 ") + kEdit + "\n"), std::string::npos);
  }
}

// A save that fails as the desktop ends the program is told on stderr (and in the output pane, gone
// with the window), and the program still ends: no question waits for an answer.
TEST(DesktopEnd, AFailedSaveAtASignalIsToldAndTheProgramEnds) {
  const TempDir folder;
  const std::string work = folder.File("ended.QGW");
  std::filesystem::create_directory(work);
  ChildProgram child(work);
  ASSERT_TRUE(child.WaitUntilReady()) << child.out << child.err;
  child.Signal(SIGTERM);
  int status = -1;
  ASSERT_TRUE(child.WaitForTheEnd(status)) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << child.out << child.err;
  EXPECT_NE(child.err.find("Brenlo: Could not write file.\n" + work + "\n"), std::string::npos) << child.err;
  EXPECT_NE(child.err.find("The settings of this project are not saved.\n"), std::string::npos) << child.err;
}

// The session manager's request to save (the session may still be cancelled, so the window
// stays): the working data is saved; a failure is told in the output pane and on stderr, and
// nothing is asked.
TEST(DesktopEnd, TheSessionsSaveRequestSavesAndTellsAFailure) {
  UiFixture f;
  const std::string work = f.device->workFile();
  f.dev().SetPinComment(2, kEdit);
  std::filesystem::remove(work);
  std::filesystem::create_directory(work);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(f.window->SaveAsTheDesktopEnds());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Brenlo: Could not write file.\n" + work + "\n"), std::string::npos) << err;
  EXPECT_TRUE(f.host().questions.empty());
  EXPECT_TRUE(f.window->isVisible());
  QStringList shown;
  for (const QListWidget* list : f.window->findChild<QDockWidget*>("Output")->findChildren<QListWidget*>())
    for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
  EXPECT_TRUE(shown.contains("Could not write file.")) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains("The settings of this project are not saved.")) << shown.join(" | ").toStdString();

  std::filesystem::remove(work);
  EXPECT_TRUE(f.window->SaveAsTheDesktopEnds());
  EXPECT_NE(ReadWholeFile(work).value_or("").find(std::string("PCOM002 ") + kEdit + "\n"), std::string::npos);
}
