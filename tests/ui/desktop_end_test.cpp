// Ending the program as the desktop ends it: a signal closes the main window as the engineer's
// close does, saving the working data; the session manager's save request and losing the display
// save it; a save that fails then is told in the output pane and on stderr, with no question that
// no one may be there to answer, and the working data is kept among the user's own records, where
// the next start finds it. Every end, the engineer's own too, first finishes an edit still in the
// grid. The signal and display runs are whole programs: a child of this test program opens the
// window, makes its edits, and is ended by the signal or by the end of its display server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Project.h"
#include "app/PropertyEdit.h"
#include "app/Shell.h"
#include "app/StartDialog.h"
#include "app/ui/DesktopEnd.h"
#include "app/ui/PropertyGridView.h"
#include "framework/Paths.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "platform/FileSave.h"
#include "platform/Text.h"
#include "tests/support/LibraryFixture.h"
#include "tests/support/ScopedVariable.h"
#include "tests/ui/UiFixture.h"

namespace {

constexpr char kWorkVariable[] = "BRENLO_DESKTOP_END_WORK";
constexpr char kQuestionVariable[] = "BRENLO_DESKTOP_END_QUESTION";
// The child's state folder (XDG_STATE_HOME), where the parent looks for what it kept.
constexpr char kStateVariable[] = "BRENLO_DESKTOP_END_STATE";
constexpr char kEdit[] = "kept as the desktop ends";
constexpr char kTyped[] = "typed, its editor still open";

CGridProperty* PinComment(MainWindow& w, int pin) {
  static const char* const kPins[] = {"", "", "#2   : P00/T0", "#3   : P01/INT0"};
  return w.GridModel()->FindPath({"I/O ports", "P0 :", kPins[pin], "Comment"});
}

// Types `text` on the item's row as the engineer would (an empty text: Delete), and leaves its
// editor open: no Enter, no other row.
void TypeIntoTheGrid(MainWindow& w, CGridProperty* item, const std::string& text) {
  QTreeWidget* tree = w.Grid()->Tree();
  QTreeWidgetItem* row = w.Grid()->RowOf(item);
  ASSERT_NE(row, nullptr);
  if (text.empty()) {
    tree->scrollToItem(row);
    tree->setFocus();
    tree->setCurrentItem(row, 0);
    QTest::keyClick(tree, Qt::Key_Delete);
  } else {
    TypeOnGridRow(tree, row, QString::fromStdString(text));
  }
  QApplication::processEvents();
  ASSERT_NE(tree->indexWidget(tree->currentIndex()), nullptr);
}

// This test program once more, running only the child's part, with its working data file at
// `work` and the variables `env` ("NAME=value"). Its output is read as it comes.
class ChildProgram {
 public:
  explicit ChildProgram(const std::string& work, std::vector<std::string> env = {}) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    env.push_back(std::string(kWorkVariable) + "=" + work);
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=DesktopEnd.DISABLED_ChildEditsAndWaitsForTheDesktop"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (std::string& e : env) putenv(e.data());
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

// A display server of the test's own (Xvfb, which scripts/deps.sh installs), to be ended under the
// program that runs on it. Not `Started()` where the machine has none.
class OwnDisplay {
 public:
  OwnDisplay() {
    int fd[2];
    if (pipe2(fd, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // -displayfd: the server picks a display nobody uses and writes its number once it takes
      // clients.
      dup2(fd[1], 3);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(fd[1]);
    std::string number;
    pollfd p{fd[0], POLLIN, 0};
    char c;
    while (pid_ > 0 && poll(&p, 1, 10000) > 0 && read(fd[0], &c, 1) == 1 && c != '\n') number += c;
    close(fd[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~OwnDisplay() { End(); }
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;

  bool Started() const { return !display_.empty(); }
  const std::string& Name() const { return display_; }
  void End() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Both edits of the child are in the working data file the next start reads: the one made, and
// the one still in the grid's open editor.
void ExpectBothEdits(const std::string& text) {
  EXPECT_NE(text.find(std::string("\nPCOM002 ") + kEdit + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("\nPCOM003 ") + kTyped + "\n"), std::string::npos) << text;
}

}  // namespace

// The child's part: a window over the test device, its working data file where the test says, an
// edit, and the program's own handlers of the desktop's end; then the main loop until it ends.
TEST(DesktopEnd, DISABLED_ChildEditsAndWaitsForTheDesktop) {
  const char* work = std::getenv(kWorkVariable);
  if (!work) GTEST_SKIP() << "run by DesktopEnd.SignalsSaveTheWorkingDataAsClosingDoes";
  if (const char* state = std::getenv(kStateVariable)) setenv("XDG_STATE_HOME", state, 1);
  UiFixture f;
  workDataFilePath = work;
  ASSERT_TRUE(f.dev().SetPinComment(2, kEdit));
  ASSERT_TRUE(EndWithTheDesktop(*f.window));
  TypeIntoTheGrid(*f.window, PinComment(*f.window, 3), kTyped);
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
// closes): the edits are in the working data file the next start reads, the one still in the
// grid's editor too.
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
      ChildProgram child(work, c.question ? std::vector<std::string>{std::string(kQuestionVariable) + "=1"}
                                          : std::vector<std::string>{});
      ASSERT_TRUE(child.WaitUntilReady()) << child.out << child.err;
      child.Signal(sig);
      int status = -1;
      ASSERT_TRUE(child.WaitForTheEnd(status)) << child.err;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << child.out << child.err;
    }
    // What the next start reads.
    ExpectBothEdits(ReadWholeFile(work).value_or(""));
  }
}

// Losing the display (its server ended under the program) saves the working data as the desktop's
// end does, before Qt ends the program.
TEST(DesktopEnd, LosingTheDisplaySavesTheWorkingData) {
  OwnDisplay display;
  if (!display.Started()) GTEST_SKIP() << "no Xvfb on this machine (scripts/deps.sh installs it)";
  const TempDir folder;
  const std::string work = folder.File("ended.QGW");
  {
    // Qt ends the child with exit(), past every destructor: what it makes for itself goes into the
    // test's folder, which goes with the test.
    ChildProgram child(work, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.Name(), "TMPDIR=" + folder.path().string()});
    ASSERT_TRUE(child.WaitUntilReady()) << child.out << child.err;
    display.End();
    int status = -1;
    ASSERT_TRUE(child.WaitForTheEnd(status)) << child.err;
    EXPECT_TRUE(WIFEXITED(status)) << status << "\n" << child.out << child.err;
    EXPECT_NE(child.err.find("The X11 connection broke"), std::string::npos) << child.err;
  }
  ExpectBothEdits(ReadWholeFile(work).value_or(""));
}

// A save that fails as the desktop ends the program is told on stderr (and in the output pane, gone
// with the window), and the program still ends: no question waits for an answer. The working data
// is kept among the user's own records, stderr says where, and the next start tells it, once.
TEST(DesktopEnd, AFailedSaveAtASignalKeepsTheWorkAndTheNextStartTellsWhere) {
  const TempDir folder;
  const std::string work = folder.File("ended.QGW");
  std::filesystem::create_directory(work);
  const std::string state = folder.File("state");
  std::string err;
  {
    ChildProgram child(work, {std::string(kStateVariable) + "=" + state});
    ASSERT_TRUE(child.WaitUntilReady()) << child.out << child.err;
    child.Signal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(child.WaitForTheEnd(status)) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << child.out << child.err;
    err = child.err;
  }
  // One line on stderr, its line ends written as escapes.
  EXPECT_NE(err.find("Brenlo: Could not write file.\\n" + work + "\\n"), std::string::npos) << err;
  EXPECT_NE(err.find("\\nThe settings of this project are not saved.\\n"), std::string::npos) << err;
  const std::string keptIn = "They are kept in " + state + "/brenlo/ended.QGW.";
  const size_t at = err.find(keptIn);
  ASSERT_NE(at, std::string::npos) << err;
  const size_t from = at + std::strlen("They are kept in ");
  const std::string kept = err.substr(from, err.find(".unsaved.\n", from) + std::strlen(".unsaved") - from);
  ExpectBothEdits(ReadWholeFile(kept).value_or(""));

  const ScopedVariable records("XDG_STATE_HOME", state);
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    LibraryFixture next;
    EXPECT_FALSE(Shell::StartUp());  // the project selection cancelled
    int told = 0;
    for (const auto& m : next.host().messages)
      if (m.text.find(kept) != std::string::npos) {
        ++told;
        EXPECT_NE(m.text.find("Could not write file.\n" + work + "\n"), std::string::npos) << m.text;
      }
    EXPECT_EQ(told, start == 1 ? 1 : 0);
    // The kept file stays the user's.
    ExpectBothEdits(ReadWholeFile(kept).value_or(""));
  }
}

// Every end of the editing, the engineer's own and the desktop's, first finishes an edit still in
// the grid's editor, as moving to another row does: what was typed is saved, and a value not taken
// (an emptied comment, a list's text that names no option) is told: in a message, or on stderr
// where no one may be there to read one.
TEST(DesktopEnd, EveryEndFinishesTheEditStillInTheGrid) {
  const auto exit = [](MainWindow& w) {
    for (QAction* a : w.findChildren<QAction*>())
      if (a->text() == "E&xit") a->trigger();
  };
  struct End {
    const char* name;
    std::function<void(MainWindow&)> end;
    bool byHand;
  } ends[] = {{"the window's close", [](MainWindow& w) { w.close(); }, true},
              {"Exit", exit, true},
              {"a project switch", [](MainWindow& w) { w.OnNewOrLoadProject(); }, true},
              {"the session's request to save", [](MainWindow& w) { w.SaveAsTheDesktopEnds(); }, false}};
  const auto mode = [](MainWindow& w) { return w.GridModel()->FindPath({"Timer 0", "Mode"}); };
  struct Typing {
    std::function<CGridProperty*(MainWindow&)> item;
    std::string typed;
    std::function<std::string(const std::string& place)> told;  // nullptr where the text is taken
  } typings[] = {{[](MainWindow& w) { return PinComment(w, 3); }, kTyped, nullptr},
                 {[](MainWindow& w) { return PinComment(w, 3); }, "",
                  [](const std::string& place) { return EmptyTextMessage(place, "before"); }},
                 {mode, "xyz", [](const std::string& place) { return UnnamedOptionMessage(place, "xyz", {}, "Off"); }}};
  for (const End& e : ends) {
    for (const Typing& t : typings) {
      SCOPED_TRACE(std::string(e.name) + ", typed \"" + t.typed + "\"");
      UiFixture f;
      f.dev().SetPinComment(3, "before");
      RefreshAll();
      CGridProperty* item = t.item(*f.window);
      ASSERT_NE(item, nullptr);
      const std::string told = t.told ? t.told(ItemPlace(*item)) : "";
      TypeIntoTheGrid(*f.window, item, t.typed);
      testing::internal::CaptureStderr();
      e.end(*f.window);
      const std::string err = testing::internal::GetCapturedStderr();
      const std::string comment = t.typed == kTyped ? kTyped : "before";
      EXPECT_EQ(std::string(f.dev().GetPin(3)->comment), comment);
      EXPECT_NE(ReadWholeFile(f.device->workFile()).value_or("").find("\nPCOM003 " + comment + "\n"), std::string::npos);
      EXPECT_EQ(f.dev().mode, 0);
      std::vector<std::string> messages;
      for (const auto& m : f.host().messages) messages.push_back(m.text);
      const bool inMessage = std::find(messages.begin(), messages.end(), told) != messages.end();
      const bool onStderr = err.find("Brenlo: " + VisibleText(told, std::string::npos) + "\n") != std::string::npos;
      EXPECT_EQ(inMessage, !told.empty() && e.byHand) << told << "\n" << testing::PrintToString(messages);
      EXPECT_EQ(onStderr, !told.empty() && !e.byHand) << told << "\n" << err;
    }
  }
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
  EXPECT_NE(err.find("Brenlo: Could not write file.\\n" + work + "\\n"), std::string::npos) << err;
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

// A file's name is anything its maker typed, escape sequences and line breaks included. Told on
// stderr, a failed save names it with each such character written as an escape: a terminal shows
// the name, obeys none of it, and every line there is one of the program's own.
TEST(DesktopEnd, AFailedSaveNamesTheFileOnStderrWithItsControlCharactersEscaped) {
  struct Case {
    const char* what;
    std::string name;
    std::string shown;
  } cases[] = {
      {"a terminal's escape sequences", "f\x1b[2J\x1b]0;owned\x07.QGW", "f\\x{1B}[2J\\x{1B}]0;owned\\x{07}.QGW"},
      {"a line break", "f\nBrenlo: all saved.QGW", "f\\nBrenlo: all saved.QGW"},
      {"a carriage return", "f\rBrenlo: all saved.QGW", "f\\rBrenlo: all saved.QGW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir folder;
    const ScopedVariable records("XDG_STATE_HOME", folder.File("state"));
    UiFixture f;
    workDataFilePath = folder.File(c.name);
    std::filesystem::create_directory(workDataFilePath);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(f.window->SaveAsTheDesktopEnds());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Brenlo: Could not write file.\\n" + folder.File("") + c.shown + "\\n"), std::string::npos)
        << err;
    // One line, ended by the only line end; no other control character.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    const auto control = [](char ch) { return ch != '\n' && (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f); };
    EXPECT_EQ(std::count_if(err.begin(), err.end(), control), 0) << err;
  }
}

// Losing the display (or the session's request to save) while a project switch shows its message
// of a working data file found without its project file: the new part is chosen, but the project
// open until the switch is done is still the one saved, into its own file.
TEST(DesktopEnd, AnEndWhileASwitchShowsItsMessageSavesTheOpenProjectIntoItsOwnFile) {
  LibraryFixture lib;
  std::filesystem::create_directories(std::filesystem::path(lib.start()) / "Library");
  for (const char* part : {"dev_Folvin05", "dev_Ebrel02"})
    std::filesystem::copy(std::filesystem::path(BRENLO_SOURCE_DIR) / "Library" / part,
                          std::filesystem::path(lib.start()) / "Library" / part,
                          std::filesystem::copy_options::recursive);
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Folvin05", "f5"); });
  ASSERT_TRUE(Shell::StartUp());
  ShellDialogs dialogs;
  dialogs.about = [](QWidget*) {};
  auto window = std::make_unique<MainWindow>(dialogs);
  window->show();
  window->StartUp();
  window->FinishStartUp();
  QApplication::processEvents();
  const std::string own = projectFilePath.substr(0, projectFilePath.size() - 4) + ".QGW";
  ASSERT_EQ(CurrentDevice()->deviceName, "Folvin05");
  CurrentDevice()->SetPinComment(1, kEdit);
  B_isSingle = false;
  ASSERT_EQ(SaveOpenProject(), "");
  const std::string saved = ReadWholeFile(own).value_or("<missing>");
  ASSERT_NE(saved.find(std::string("\nPCOM001 ") + kEdit + "\n"), std::string::npos) << saved;

  const std::string stray = std::filesystem::path(own).replace_filename("e2.QGW").string();
  ASSERT_TRUE(WriteFileAtomically(stray, "B_isSingle 0\n"));
  std::string left;
  lib.host().noAnswerDefault = true;  // past the open project's warnings
  lib.host().whileShown = [&](const ScriptedHost::Shown& shown) {
    if (!left.empty() || shown.text.rfind("A working data file without project file was found.", 0) != 0) return;
    window->SaveAsTheDesktopEnds();
    left = ReadWholeFile(own).value_or("<missing>");
  };
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Ebrel02", "e2"); });
  window->OnNewOrLoadProject();
  lib.host().whileShown = nullptr;
  EXPECT_EQ(CurrentDevice()->deviceName, "Ebrel02");
  EXPECT_EQ(left, saved);
  window.reset();
  SetStartDialogRunner(nullptr);
  QApplication::processEvents();
}
