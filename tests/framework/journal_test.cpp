// What a save in place leaves beside a file and among its user's own records, and what the next
// opening makes of it. A file beside the project is evidence, never an instruction, whoever owns
// it: the file is written only from a journal the same user's program kept in the user's own
// folder, and only where the file holds exactly what that cut-off save left. Planted journals,
// stale and moved ones, a save still running, copies other users may read, readers' locks, files
// in the way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <sys/wait.h>


#include <csignal>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSave.h"
#include "platform/SaveInPlace.h"
#include "platform/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/PosixAcl.h"

namespace journalfiles {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr uid_t kAlice = 4001;  // other users, with no entry in the user list but where a case lists them
constexpr uid_t kBob = 4002;
constexpr uid_t kCarol = 4003;
constexpr uid_t kDave = 4004;
constexpr uid_t kErin = 4005;
constexpr gid_t kTeam = 4242;

void Put(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string Text(const std::string& path) { return ReadWholeFile(path).value_or("<unreadable>"); }

void BecomeUser(uid_t uid, std::vector<gid_t> groups = {}) {
  if (setgroups(groups.size(), groups.data()) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(77);
  UseOwnStateFolder();
}

// Alice, bob, carol, dave and erin in the system's lists of users, all but dave and erin in the
// team's group, as on a real machine: the groups a turn's owner is in are what those lists say.
ListedUsers TheTeamListed() {
  return ListedUsers({{"alice", kAlice}, {"bob", kBob}, {"carol", kCarol}, {"dave", kDave}, {"erin", kErin}},
                     {{"team", kTeam, {"alice", "bob", "carol"}}});
}

// A folder of the case's, with its mode, that every user can reach.
std::string FolderForAll(const TempDir& dir, const std::string& name, mode_t mode) {
  const std::string folder = dir.File(name);
  fs::create_directories(folder);
  OpenToEveryone(folder);
  chmod(folder.c_str(), mode);
  return folder;
}

std::string Save(const std::string& path, const std::string& text) {
  std::string reason;
  return WriteFileAtomically(path, text, &reason) ? "written" : reason;
}

// Runs `body` as the user with `groups`; what it returns.
std::string As(uid_t uid, std::vector<gid_t> groups, const std::function<std::string()>& body);

// What the opening of `path` tells, as the user `uid` in `groups`.
std::string OpenedBy(uid_t uid, const std::string& path, std::vector<gid_t> groups = {}) {
  ChildResult r = RunInChild(
      [&](std::string& out) {
        if (uid != 0) BecomeUser(uid, groups);
        out = FinishInterruptedSave(path);
      },
      20);
  EXPECT_TRUE(r.exited && r.exitCode == 0) << "signal " << r.signal << ", exit " << r.exitCode;
  return r.output;
}

const std::string kOld = std::string(3000, 'o') + "\n";
const std::string kNew = "new\n";

// Where a save in place of kNew over kOld is cut off.
enum class CutAt { FileWrite, FileTruncate, CopyRemoval, JournalRemoval };

// A save in place by the user nobody of a file of root's that every user may write, killed at
// `at`: the file, its journal (among nobody's records) and the copy of its old contents as that
// crash leaves them.
struct Crash {
  std::string folder, file, journal, oldCopy;
};

// `uid`'s save in place of kNew over the file of `c`, killed at `at`; `c.journal` is where it
// leaves its journal. Empty where tracing is not possible.
Crash CutOff(Crash c, uid_t uid, std::vector<gid_t> groups, CutAt at) {
  c.journal = RecordOf(uid, c.file);
  bool written = false;
  int removals = 0;
  ChildResult r = RunTraced([&] { BecomeUser(uid, groups); }, [&](std::string& out) { out = Save(c.file, kNew); },
                            [&](int, long number) {
                              if (!fs::exists(c.journal)) return CallFate{};
                              if (number == SYS_ftruncate) written = true;
                              if (written && number == SYS_unlinkat) ++removals;
                              const bool now = (at == CutAt::FileWrite && number == SYS_write) ||
                                               (at == CutAt::FileTruncate && number == SYS_ftruncate) ||
                                               (at == CutAt::CopyRemoval && removals == 1) ||
                                               (at == CutAt::JournalRemoval && removals == 2);
                              return now ? CallFate{CallFate::kKill, 0} : CallFate{};
                            });
  if (r.exitCode == 78) return {};
  EXPECT_FALSE(r.exited) << "the save ran to its end: " << r.output;
  EXPECT_TRUE(fs::exists(c.journal));
  return c;
}

Crash CrashedSave(const TempDir& dir, const std::string& name, CutAt at, mode_t folderMode = 0777) {
  Crash c;
  c.folder = FolderForAll(dir, name, folderMode);
  c.file = c.folder + "/w.QGW";
  c.oldCopy = c.file + ".old~";
  Put(c.file, kOld);
  chmod(c.file.c_str(), 0666);
  return CutOff(c, kNobody, {}, at);
}

// A reader in a process of its own: as `uid` it opens the file for reading only (or as `flags`
// say, making it with `mode`, in `groups`), takes a lock with `take` and holds it until released
// (or this object goes).
class ReaderHoldingALock {
 public:
  ReaderHoldingALock(uid_t uid, const std::string& path, const std::function<bool(int)>& take, int flags = O_RDONLY,
                     mode_t mode = 0, std::vector<gid_t> groups = {}) {
    if (pipe(ready_) != 0 || pipe(done_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      BecomeUser(uid, groups);
      const int fd = open(path.c_str(), flags, mode);
      const char ok = fd >= 0 && take(fd) ? '1' : '0';
      if (write(ready_[1], &ok, 1) != 1) _exit(1);
      char c;
      if (read(done_[0], &c, 1) < 0) _exit(1);
      _exit(0);
    }
    char ok = '0';
    holds_ = pid_ > 0 && read(ready_[0], &ok, 1) == 1 && ok == '1';
  }
  ~ReaderHoldingALock() { Release(); }
  bool Holds() const { return holds_; }
  void Release() {
    if (pid_ > 0) {
      const char c = 'x';
      EXPECT_EQ(write(done_[1], &c, 1), 1);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    for (int& fd : {std::ref(ready_[0]), std::ref(ready_[1]), std::ref(done_[0]), std::ref(done_[1])}) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }

 private:
  int ready_[2] = {-1, -1}, done_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool holds_ = false;
};

// A read lock on the whole of an open file, as anyone who may read it can take.
bool ReadLockOn(int fd, int command) {
  struct flock whole {};
  whole.l_type = F_RDLCK;
  return fcntl(fd, command, &whole) == 0;
}

// The journal earlier versions kept beside the file: old and new contents with their SHA-256.
std::string OldFormJournal(const std::string& old, const std::string& fresh) {
  return Fmt("Brenlo save in place 2\n%zu %s %zu %s\n", old.size(), Sha256Hex(old).c_str(), fresh.size(),
             Sha256Hex(fresh).c_str()) +
         old + fresh;
}

// What the file held as a crash cut it off: the new text over the old, not yet cut to length.
const std::string kMixed = kNew + kOld.substr(kNew.size());

struct Case {
  const char* what;
  CutAt at;
  // Turns what the crash left into the case; the file to open (empty: the crashed one).
  std::function<std::string(const Crash&)> arrange;
  uid_t opener;
  std::string expected;  // the file's contents after the opening
  std::string told;      // a part of what the engineer is told ("" for nothing)
  bool journalStays;
};

const std::string kFinished = "It has now been finished: the file holds what was saved.";
const std::string kUnchanged = "Nothing was changed: the file opens as it is.";
const std::string kNotOwn = "but it is not a record the user's own program made";
const std::string kNotActedOn = "It is not acted on: the program finishes only the saves it recorded in the user's own folder.";
const std::string kMayBeCut = "may have been cut off before it was done, by this user's program or another user's";
const std::string kChangedSince = "but the file has changed since";
const std::string kReplacedSince = "and the file has been replaced since";
const std::string kUnderWay = "is under way in another program just now: what the file holds may be half-written";
const std::string kNotChangedYet = "was cut off before it had changed the file";
const std::string kMayHoldAMix = "the file may hold a mix of the old and the new contents";

// Where a message says what a retired save was writing is kept.
std::string KeptText(const std::string& told) {
  const std::string mark = "What that save was writing is in ";
  const size_t at = told.find(mark);
  if (at == std::string::npos) return "";
  const size_t end = told.find(".\n", at);
  std::string path = told.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
  if (!path.empty() && path.back() == '.') path.pop_back();
  return path;
}

std::string Twin(const Crash& c, const std::string& folder, uid_t owner, mode_t mode, const std::string& text) {
  fs::create_directories(folder);
  chmod(folder.c_str(), 01777);
  const std::string file = folder + "/w.QGW";
  Put(file, text);
  EXPECT_EQ(chown(file.c_str(), owner, owner), 0);
  chmod(file.c_str(), mode);
  // A journal of the kind earlier versions kept beside the file, of that very file's contents, its
  // owner's as the file is: nothing beside the file is ever acted on.
  Put(file + ".new~", OldFormJournal(text, kNew));
  EXPECT_EQ(chown((file + ".new~").c_str(), owner, owner), 0);
  chmod((file + ".new~").c_str(), 0644);
  return file;
}

TEST(SaveInPlaceJournal, OnlyTheUsersOwnWholeCutOffSaveIsFinishedAndEveryOtherIsToldAndLeft) {
  const Case cases[] = {
      // The old contents whole: the save had not changed the file, which is never written from it.
      {"a save cut off before the file was written", CutAt::FileWrite, nullptr, kNobody, kOld, kNotChangedYet, false},
      {"a save cut off before the file was cut to length", CutAt::FileTruncate, nullptr, kNobody, kNew, kFinished,
       false},
      // The new text whole: nothing to finish or tell; what the save left is put away.
      {"a save cut off after the file was written whole", CutAt::CopyRemoval, nullptr, kNobody, kNew, "", false},
      {"a save cut off at its last step, its journal's removal", CutAt::JournalRemoval, nullptr, kNobody, kNew, "",
       false},
      {"the cut-off save opened by another user who may write the file", CutAt::FileTruncate, nullptr, kCarol,
       kMixed, kMayBeCut, true},
      // The journal is the user's record of that file, found by its path: a copy of the folder is
      // another file, whose copy of the old contents is told.
      {"the folder copied to another disk (other device and inode numbers)", CutAt::FileTruncate,
       [](const Crash& c) {
         const std::string moved = c.folder + "-moved";
         fs::copy(c.folder, moved);
         OpenToEveryone(moved);
         chmod(moved.c_str(), 0777);
         for (const auto& e : fs::directory_iterator(moved)) {
           EXPECT_EQ(lchown(e.path().c_str(), e.path().filename() == "w.QGW" ? 0 : kNobody, 0), 0);
           chmod(e.path().c_str(), e.path().filename() == "w.QGW" ? 0666 : 0600);
         }
         return moved + "/w.QGW";
       },
       kNobody, kMixed, kMayBeCut, true},
      {"the file written since: its old contents restored and edited", CutAt::FileTruncate,
       [](const Crash& c) {
         Put(c.file, "e" + kOld.substr(1));
         return c.file;
       },
       kNobody, "e" + kOld.substr(1), kChangedSince, false},
      {"the file written since: its old contents restored as they were", CutAt::FileTruncate,
       [](const Crash& c) {
         Put(c.file, kOld + "edited\n");
         return c.file;
       },
       kNobody, kOld + "edited\n", kChangedSince, false},
      // Another file at the name (the first one kept elsewhere, so it can't hand its numbers on):
      // the journal of the save through that name retires, her text kept, and nothing of it is
      // told again.
      {"another file put at the name since", CutAt::FileWrite,
       [](const Crash& c) {
         fs::rename(c.file, c.folder + ".first");
         Put(c.file, "another file\n");
         chmod(c.file.c_str(), 0666);
         return c.file;
       },
       kNobody, "another file\n", kReplacedSince, false},
      {"a journal beside another user's file, that user's own", CutAt::FileWrite,
       [](const Crash& c) { return Twin(c, c.folder + "-alice", kAlice, 0600, kOld); }, kAlice, kOld, kNotActedOn,
       true},
      {"a journal beside root's own file", CutAt::FileWrite,
       [](const Crash& c) { return Twin(c, c.folder + "-root", 0, 0644, kOld); }, 0, kOld, kNotActedOn, true},
      {"a journal beside the maker's own file", CutAt::FileWrite,
       [](const Crash& c) { return Twin(c, c.folder + "-own", kNobody, 0644, kOld); }, kNobody, kOld, kNotActedOn,
       true},
      {"a second name of a journal", CutAt::FileWrite,
       [](const Crash& c) {
         EXPECT_EQ(link(c.journal.c_str(), (fs::path(c.journal).parent_path() / "elsewhere").c_str()), 0);
         return c.file;
       },
       kNobody, kOld, kNotOwn, true},
      {"a journal with one byte changed", CutAt::FileWrite,
       [](const Crash& c) {
         std::string j = Text(c.journal);
         j[j.size() - 2] ^= 1;
         Put(c.journal, j);
         return c.file;
       },
       kNobody, kOld, "is not a whole record of a save of that file", true},
      {"a journal of the earlier form, tied to device and inode numbers", CutAt::FileWrite,
       [](const Crash& c) {
         struct stat st {};
         stat(c.file.c_str(), &st);
         Put(c.journal, Fmt("Brenlo save in place 1\n%llu %llu 4 %s\n%s", (unsigned long long)st.st_dev,
                            (unsigned long long)st.st_ino,
                            "8a15e1b4d88ee5ae0e0dd4d0cc9a7ef4dca4b1ac3c4f3e2bd2c6d3d4d2c1b2a3", kNew.c_str()));
         return c.file;
       },
       kNobody, kOld, "is not a whole record of a save of that file", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Crash crash = CrashedSave(dir, "project", c.at);
    if (crash.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
    const std::string file = c.arrange ? c.arrange(crash) : crash.file;
    const std::string before = Text(file);
    const bool copyThere = fs::exists(crash.oldCopy);
    const std::string told = OpenedBy(c.opener, file);
    EXPECT_EQ(Text(file), c.expected) << "held before the opening: " << before.size() << " bytes";
    if (c.told.empty()) {
      EXPECT_EQ(told, "");
    } else {
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
      EXPECT_NE(told.find(file), std::string::npos) << "names the file: " << told;
    }
    if (!c.told.empty() && c.told != kFinished) {
      EXPECT_NE(told.find(kUnchanged), std::string::npos) << told;
      EXPECT_EQ(told.find(kFinished), std::string::npos) << told;
    }
    if (!c.journalStays && !c.told.empty() && c.told != kFinished) {
      // Retired: what the save was writing is kept among the maker's records, where she is told.
      EXPECT_EQ(Text(KeptText(told)), kNew) << told;
    }
    if (!c.journalStays && copyThere) {
      // The copy of the old contents joins the kept copies, and the engineer is told where.
      if (!c.told.empty()) {
        EXPECT_NE(told.find("kept in " + crash.file + ".bak."), std::string::npos) << told;
      }
      EXPECT_EQ(Text(crash.file + ".bak"), kOld);
      EXPECT_FALSE(fs::exists(crash.oldCopy));
    }
    EXPECT_EQ(fs::exists(crash.journal), c.journalStays);
    // Told again at the next opening where it stays; never acted on later either.
    const std::string again = OpenedBy(c.opener, file);
    EXPECT_EQ(Text(file), c.expected);
    if (!c.journalStays) {
      EXPECT_EQ(again, "");
    }
  }
}

// What the engineer is shown by a look at what cut-off saves left, given where it shows it.
using Look = std::function<std::string(const std::function<void(const std::string&)>& tell)>;

// A look as nobody, killed before its call n; its message box is the file `shown`, which keeps
// whatever reached it before the kill.
ChildResult LookedByNobodyKilledBeforeCall(int n, const Look& look, const std::string& shown) {
  return RunTraced([] { BecomeUser(kNobody); },
                   [&](std::string& out) {
                     out = look([&](const std::string& text) {
                       const int fd = open(shown.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                       if (fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size())) fsync(fd);
                       if (fd >= 0) close(fd);
                     });
                   },
                   [&](int i, long) { return i == n ? CallFate{CallFate::kKill, 0} : CallFate{}; });
}

ChildResult OpenedByNobodyKilledBeforeCall(int n, const std::string& file, const std::string& shown) {
  return LookedByNobodyKilledBeforeCall(n, [&](const auto& tell) { return FinishInterruptedSave(file, tell); }, shown);
}

// The opening that finishes a cut-off save, itself killed before any one of its calls in turn:
// the engineer was told, or the opening after it finishes the save and tells; the file ends
// whole with what was saved.
TEST(SaveInPlaceJournal, AFinishingKilledBeforeAnyOfItsCallsIsFinishedByTheNextOpening) {
  int killedAt = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("killed before call " + std::to_string(n));
    TempDir dir;
    const Crash c = CrashedSave(dir, "project", CutAt::FileTruncate);
    if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
    const std::string shown = c.folder + "/shown";
    ChildResult r = OpenedByNobodyKilledBeforeCall(n, c.file, shown);
    if (r.exited) {
      EXPECT_NE(r.output.find(kFinished), std::string::npos) << r.output;
      EXPECT_EQ(Text(shown), r.output);
      break;
    }
    killedAt = n;
    const std::string now = Text(c.file);
    EXPECT_TRUE(now == kMixed || now == kNew) << now.size() << " bytes";
    const bool toldBefore = Text(shown).find(kFinished) != std::string::npos;
    const std::string told = OpenedBy(kNobody, c.file);
    EXPECT_EQ(Text(c.file), kNew);
    // Killed once the file held what was saved, and before telling: there is nothing left to tell.
    EXPECT_TRUE(toldBefore || told.find(kFinished) != std::string::npos || (now == kNew && told.empty()))
        << "told to nobody: " << told;
    EXPECT_FALSE(fs::exists(c.journal));
    EXPECT_FALSE(fs::exists(c.oldCopy));
    ASSERT_LT(n, 500) << "the opening never ended";
  }
  EXPECT_GT(killedAt, 5);
}

// A retiring, itself killed before any one of its calls in turn (the opening's, of a cut-off save
// that had not changed the file; the start's, of one whose file its owner has saved since as
// usual): the file is never written, and the engineer is told, then or at the next look, where
// the text that save was writing is kept.
TEST(SaveInPlaceJournal, ARetiringKilledBeforeAnyOfItsCallsNeverWritesAndKeepsTheText) {
  struct Case {
    const char* what;
    CutAt at;
    bool replaced;  // the file's owner saved it since, as usual (a new file at the name)
    std::function<Look(const Crash&)> look;
    std::string told;
  };
  const Case cases[] = {
      {"the opening", CutAt::FileWrite, false,
       [](const Crash& c) -> Look { return [&c](const auto& tell) { return FinishInterruptedSave(c.file, tell); }; },
       kNotChangedYet},
      {"the start", CutAt::FileTruncate, true,
       [](const Crash&) -> Look { return [](const auto& tell) { return RetireCutOffSavesOfFilesGone(tell); }; },
       kReplacedSince},
  };
  for (const Case& k : cases) {
    int killedAt = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(k.what) + " killed before call " + std::to_string(n));
      TempDir dir;
      const Crash c = CrashedSave(dir, "project", k.at);
      if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
      if (k.replaced) {
        EXPECT_EQ(Save(c.file, "root's\n"), "written");
      }
      const std::string held = Text(c.file);
      const std::string shown = c.folder + "/shown";
      ChildResult r = LookedByNobodyKilledBeforeCall(n, k.look(c), shown);
      if (r.exited) {
        EXPECT_NE(r.output.find(k.told), std::string::npos) << r.output;
        EXPECT_EQ(Text(KeptText(r.output)), kNew) << r.output;
        break;
      }
      killedAt = n;
      EXPECT_EQ(Text(c.file), held);
      const std::string before = fs::exists(shown) ? Text(shown) : "";
      const std::string told = As(kNobody, {}, [&] { return k.look(c)({}); });
      EXPECT_EQ(Text(c.file), held);
      const std::string where = KeptText(before.find(k.told) != std::string::npos ? before : told);
      EXPECT_EQ(Text(where), kNew) << "before: " << before << "\nthen: " << told;
      EXPECT_FALSE(fs::exists(c.journal));
      EXPECT_FALSE(fs::exists(c.oldCopy));
      ASSERT_LT(n, 500) << "the look never ended";
    }
    EXPECT_GT(killedAt, 5);
  }
}

// A journal that grows while it is read (another user appending to it) is read no further than
// the largest a save makes: the opening ends, in bounded memory, and says so.
TEST(SaveInPlaceJournal, AGrowingJournalIsReadOnlyAsFarAsTheBound) {
  TempDir dir;
  const Crash c = CrashedSave(dir, "project", CutAt::FileWrite);
  if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
  long maxRssKiB = 0;
  bool grown = false;
  ChildResult r = RunTraced([] { BecomeUser(kNobody); },
                            [&](std::string& out) {
                              out = FinishInterruptedSave(c.file);
                              struct rusage ru {};
                              getrusage(RUSAGE_SELF, &ru);
                              out += "|" + std::to_string(ru.ru_maxrss);
                            },
                            [&](int, long number) {
                              if ((number == SYS_read || number == SYS_pread64) && !grown) {
                                grown = true;
                                truncate(c.journal.c_str(), off_t{1} << 30);
                              }
                              return CallFate{};
                            },
                            60);
  if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  ASSERT_TRUE(grown);
  const size_t bar = r.output.rfind('|');
  ASSERT_NE(bar, std::string::npos);
  maxRssKiB = std::stol(r.output.substr(bar + 1));
  EXPECT_NE(r.output.find("is larger than anything a save of that file leaves"), std::string::npos) << r.output;
  EXPECT_LT(maxRssKiB, 512 * 1024) << "read far beyond the bound";
  EXPECT_EQ(Text(c.file), kOld) << "nothing written from it";
}

// A journal the user can't read (another user's, private to its maker) is told, not passed over.
TEST(SaveInPlaceJournal, AJournalThatCanNotBeReadIsTold) {
  TempDir dir;
  const Crash c = CrashedSave(dir, "project", CutAt::FileTruncate);
  if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
  ASSERT_EQ(chown(c.journal.c_str(), kCarol, kCarol), 0);
  ASSERT_EQ(chmod(c.journal.c_str(), 0600), 0);
  const std::string told = OpenedBy(kNobody, c.file);
  EXPECT_NE(told.find("could not be read: " + SystemReason(EACCES)), std::string::npos) << told;
  EXPECT_NE(told.find(c.journal), std::string::npos) << told;
  EXPECT_EQ(Text(c.file), kMixed);
}

// The copies a save in place makes of a file whose ACL denies its group what the mode's group
// bits (the ACL's mask) show are readable by their maker only, and so is a kept copy.
TEST(SaveInPlaceJournal, CopiesOfAFileWithAnACLAreTheirMakersOnly) {
  TempDir dir;
  const std::string folder = FolderForAll(dir, "project", 0777);
  const std::string path = folder + "/t.QGW";
  Put(path, "theirs\n");
  const gid_t team = 4242;
  ASSERT_EQ(chown(path.c_str(), 0, team), 0);
  // Owner rw, the user nobody rw, the owning group nothing, mask rw, others nothing.
  const std::string acl =
      PosixAclBytes({{0x01, 6, ~0u}, {0x02, 6, kNobody}, {0x04, 0, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}});
  if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "the file system refuses ACLs: " << SystemReason(errno);
  std::vector<std::string> wide;
  auto look = [&] {
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (name == "t.QGW") continue;
      struct stat st {};
      lstat(e.path().c_str(), &st);
      // An empty temporary holds nothing yet: a save gives it the file's attributes before its text.
      if ((st.st_mode & 0077) != 0 && st.st_size > 0) wide.push_back(name + Fmt(" %o", st.st_mode & 0777));
    }
  };
  // The saver belongs to the file's group, so it may give its copies that group.
  ChildResult r = RunTraced([] { BecomeUser(kNobody, {4242}); },
                            [&](std::string& out) {
                              out = Save(path, "mine\n");
                              std::string reason;
                              out += KeepBeside(path, false, reason) ? "|kept" : "|" + reason;
                            },
                            [&](int, long number) {
                              if (number == SYS_ftruncate || number == SYS_fsync || number == SYS_close) look();
                              return CallFate{};
                            });
  if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
  ASSERT_NE(r.exitCode, 77);
  look();
  EXPECT_EQ(r.output, "written|kept");
  EXPECT_EQ(wide, std::vector<std::string>{});
}

// A kept copy that can't be made (the disk is full) is told as such, and the file stays at its
// name: it is never moved out of the way instead.
TEST(SaveInPlaceJournal, AKeptCopyThatCanNotBeMadeLeavesTheFileAtItsName) {
  TempDir dir;
  const std::string folder = FolderForAll(dir, "project", 0777);
  const std::string path = folder + "/t.QGW";
  Put(path, "damaged, the owner's\n");
  chmod(path.c_str(), 0666);
  bool failed = false;
  ChildResult r = RunTraced([] { BecomeUser(kNobody); },
                            [&](std::string& out) {
                              std::string reason;
                              const auto kept = KeepBeside(path, false, reason);
                              out = kept ? "kept as " + *kept : reason;
                            },
                            [&](int, long number) {
                              if (number != SYS_write || failed) return CallFate{};
                              failed = true;
                              return CallFate{CallFate::kFail, ENOSPC};
                            });
  if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
  EXPECT_EQ(r.output, SystemReason(ENOSPC));
  EXPECT_EQ(Text(path), "damaged, the owner's\n");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"t.QGW"});
}

// A process that may only read the file holds a lock on it, of either kind: a save in place
// neither waits for it nor fails because of it.
TEST(SaveInPlaceJournal, AReadersLockNeverHoldsASave) {
  TempDir dir;
  const std::string folder = FolderForAll(dir, "project", 0777);
  const std::string path = folder + "/shared.c";
  struct Lock {
    const char* what;
    std::function<bool(int)> take;
  };
  const Lock locks[] = {
      {"a shared flock", [](int fd) { return flock(fd, LOCK_SH | LOCK_NB) == 0; }},
      {"an exclusive flock", [](int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }},
      {"a POSIX read lock", [](int fd) {
         struct flock fl {};
         fl.l_type = F_RDLCK;
         return fcntl(fd, F_SETLK, &fl) == 0;
       }},
      {"an open file description's read lock", [](int fd) {
         struct flock fl {};
         fl.l_type = F_RDLCK;
         return fcntl(fd, F_OFD_SETLK, &fl) == 0;
       }},
  };
  for (const Lock& l : locks) {
    SCOPED_TRACE(l.what);
    Put(path, "theirs\n");
    chmod(path.c_str(), 0666);
    ReaderHoldingALock reader(kCarol, path, l.take);
    ASSERT_TRUE(reader.Holds()) << "the reader could not take its lock";
    ChildResult r = RunInChild([&](std::string& out) { out = Save(path, "mine\n"); }, 30, true);
    reader.Release();
    EXPECT_EQ(r.output, "written");
    EXPECT_EQ(Text(path), "mine\n");
  }
}

// In a shared folder, nothing at the name a save keeps its copy under, or at its turn's (another
// user's file, a folder, another user's link, the saver's own file) holds a save in place up or is
// replaced: the copy, or the turn, takes a name of its own, and once the save is done nothing of
// it is left beside the file.
// Another user's opening names the planted file only with whose it is, never as the old contents.
TEST(SaveInPlaceJournal, NothingAtACopysNameHoldsUpASave) {
  struct Blocker {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const Blocker blockers[] = {
      {"another user's file",
       [](const std::string& at) {
         Put(at, "dave's");
         EXPECT_EQ(chown(at.c_str(), kDave, kDave), 0);
       }},
      {"a folder", [](const std::string& at) { fs::create_directory(at); }},
      {"another user's link",
       [](const std::string& at) {
         fs::create_symlink("/nowhere", at);
         EXPECT_EQ(lchown(at.c_str(), kDave, kDave), 0);
       }},
      {"the user's own file",
       [](const std::string& at) {
         Put(at, "nobody's notes");
         EXPECT_EQ(chown(at.c_str(), kNobody, kNobody), 0);
       }},
      {"the user's own private file",
       [](const std::string& at) {
         Put(at, "nobody's private notes");
         EXPECT_EQ(chown(at.c_str(), kNobody, kNobody), 0);
         chmod(at.c_str(), 0600);
       }},
  };
  for (const std::string where : {".old~", ".lock~"})
  for (const bool readerLocks : {false, true})
  for (const Blocker& b : blockers) {
    SCOPED_TRACE(std::string(b.what) + " at " + where + (readerLocks ? ", a reader holding a lock on the file" : ""));
    TempDir dir;
    const std::string folder = FolderForAll(dir, "shared", 01777);
    const std::string path = folder + "/t.QGW";
    Put(path, "theirs\n");
    chmod(path.c_str(), 0666);
    b.make(path + where);
    struct stat before {};
    ASSERT_EQ(lstat((path + where).c_str(), &before), 0);
    std::optional<ReaderHoldingALock> reader;
    if (readerLocks) {
      reader.emplace(kDave, path, [](int fd) {
        struct flock fl {};
        fl.l_type = F_RDLCK;
        return fcntl(fd, F_OFD_SETLK, &fl) == 0;
      });
      ASSERT_TRUE(reader->Holds());
    }
    EXPECT_EQ(As(kNobody, {}, [&] { return Save(path, "mine\n"); }), "written");
    reader.reset();
    EXPECT_EQ(Text(path), "mine\n");
    struct stat after {};
    ASSERT_EQ(lstat((path + where).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"t.QGW", "t.QGW" + where}));
    for (uid_t opener : {kNobody, kCarol}) {
      const std::string told = OpenedBy(opener, path);
      if (told.find(path + ".old~") != std::string::npos) {
        EXPECT_NE(told.find(path + ".old~ ("), std::string::npos) << "whose it is: " << told;
        EXPECT_EQ(told.find("What it held before that save is in"), std::string::npos) << told;
      }
    }
  }
}

// After the file is written, each look at and removal of what the save left beside the file and
// among its maker's records failing in turn: a save that says it is done leaves nothing that makes
// a later opening tell of a cut-off save; one that left something says what.
TEST(SaveInPlaceJournal, ASaveThatSaysDoneLeavesNothingThatCriesCutOff) {
  for (int error : {EIO, ENOSPC, EINTR, EPERM}) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(SystemReason(error) + ", look or removal " + std::to_string(k));
      TempDir dir;
      const std::string folder = FolderForAll(dir, "project", 0777);
      const std::string path = folder + "/w.QGW";
      Put(path, kOld);
      chmod(path.c_str(), 0666);
      bool written = false, failed = false;
      int seen = 0;
      ChildResult r = RunTraced([] { BecomeUser(kNobody); }, [&](std::string& out) { out = Save(path, kNew); },
                                [&](int, long number) {
                                  if (number == SYS_ftruncate) written = true;
                                  if (!written || failed ||
                                      (number != SYS_newfstatat && number != SYS_statx && number != SYS_unlinkat))
                                    return CallFate{};
                                  if (++seen < k) return CallFate{};
                                  failed = true;
                                  return CallFate{CallFate::kFail, error};
                                });
      if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
      ASSERT_TRUE(r.exited) << "signal " << r.signal;
      if (!failed) break;
      EXPECT_EQ(Text(path), kNew);
      const std::string told = OpenedBy(kNobody, path);
      const std::string others = OpenedBy(kCarol, path);
      if (r.output == "written") {
        EXPECT_EQ(told.find("cut off"), std::string::npos) << told;
        EXPECT_EQ(others.find("cut off"), std::string::npos) << others;
      } else {
        EXPECT_NE(r.output.find("could not be removed"), std::string::npos) << r.output;
        EXPECT_EQ(told.find("was cut off"), std::string::npos) << "the file holds what was saved: " << told;
      }
      ASSERT_LT(k, 50);
    }
  }
}

// A journal is acted on at most once: whatever its maker's first opening after the cut finds, a
// later opening never writes from it, whatever the file holds by then (the old contents put back,
// a restore from the copy the program pointed to). What the save was writing stays hers to take.
TEST(SaveInPlaceJournal, AJournalIsActedOnAtMostOnce) {
  struct Case {
    const char* what;
    CutAt at;
    std::function<void(const Crash&)> first;  // before the first opening
    std::string toldFirst;
    std::function<void(const Crash&)> later;  // between the first opening and the second
  };
  const Case cases[] = {
      {"a colleague saves since, then puts the old contents back", CutAt::FileWrite,
       [](const Crash& c) { Put(c.file, "bob's\n"); }, kChangedSince, [](const Crash& c) { Put(c.file, kOld); }},
      {"the old contents restored from the copy, before any opening", CutAt::FileTruncate,
       [](const Crash& c) { Put(c.file, Text(c.oldCopy)); }, kNotChangedYet, [](const Crash&) {}},
      {"the old contents restored from the kept copy after the finishing", CutAt::FileTruncate, [](const Crash&) {},
       kFinished, [](const Crash& c) { Put(c.file, Text(c.file + ".bak")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Crash crash = CrashedSave(dir, "project", c.at);
    if (crash.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
    c.first(crash);
    const std::string told = OpenedBy(kNobody, crash.file);
    EXPECT_NE(told.find(c.toldFirst), std::string::npos) << told;
    if (c.toldFirst != kFinished) {
      EXPECT_EQ(Text(KeptText(told)), kNew) << "her text, where she is told: " << told;
    }
    c.later(crash);
    const std::string held = Text(crash.file);
    const std::string again = OpenedBy(kNobody, crash.file);
    EXPECT_EQ(Text(crash.file), held) << "written from a journal looked at already";
    EXPECT_EQ(again, "");
    EXPECT_FALSE(fs::exists(crash.journal));
  }
}

// Whether the maker's own save still runs is told by her journal alone: a read lock another user
// (who may only read the folder) holds on the folder never holds off her finishing, though other
// users may be told a save may be under way.
TEST(SaveInPlaceJournal, AnotherUsersLockOnTheFolderNeverHoldsOffTheFinishing) {
  TempDir dir;
  const Crash c = CrashedSave(dir, "project", CutAt::FileTruncate);
  if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
  ReaderHoldingALock reader(kDave, c.folder, [](int fd) {
    struct flock fl {};
    fl.l_type = F_RDLCK;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
  });
  ASSERT_TRUE(reader.Holds()) << "the reader could not take its lock";
  const std::string told = OpenedBy(kNobody, c.file);
  EXPECT_NE(told.find(kFinished), std::string::npos) << told;
  EXPECT_EQ(Text(c.file), kNew);
}

// A cut-off save is found by the file itself: opened by another of its names (a hard link in
// another folder, its folder renamed), its maker finishes it, and a save through that name is
// never undone by a later opening of the first.
TEST(SaveInPlaceJournal, EveryNameOfTheFileFindsItsCutOffSave) {
  struct Name {
    const char* what;
    std::function<std::string(const Crash&)> make;  // the other name
    bool firstStays;                                // the first name still names the file
  };
  const Name names[] = {
      {"a hard link in another folder",
       [](const Crash& c) {
         const std::string elsewhere = c.folder + "-elsewhere";
         fs::create_directories(elsewhere);
         OpenToEveryone(elsewhere);
         chmod(elsewhere.c_str(), 0777);
         const std::string other = elsewhere + "/linked.QGW";
         EXPECT_EQ(link(c.file.c_str(), other.c_str()), 0);
         return other;
       },
       true},
      {"its folder renamed",
       [](const Crash& c) {
         const std::string moved = c.folder + "-renamed";
         EXPECT_EQ(rename(c.folder.c_str(), moved.c_str()), 0);
         return moved + "/w.QGW";
       },
       false},
  };
  for (const Name& n : names) {
    SCOPED_TRACE(n.what);
    TempDir dir;
    const Crash c = CrashedSave(dir, "project", CutAt::FileTruncate);
    if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
    const std::string other = n.make(c);
    const std::string told = OpenedBy(kNobody, other);
    EXPECT_NE(told.find(kFinished), std::string::npos) << told;
    EXPECT_EQ(Text(other), kNew);
    EXPECT_EQ(As(kNobody, {}, [&] { return Save(other, "later\n"); }), "written");
    if (n.firstStays) {
      EXPECT_EQ(OpenedBy(kNobody, c.file), "");
      EXPECT_EQ(Text(c.file), "later\n");
    }
  }
}

// The maker's own journal damaged (one byte short), or every read of it failing: she is told, as every
// other user is, that the file may hold a mix and where its old contents are.
TEST(SaveInPlaceJournal, ADamagedJournalOfTheMakersStillTellsWhereTheOldContentsAre) {
  for (const bool shortened : {true, false}) {
    SCOPED_TRACE(shortened ? "one byte short" : "every read of it failing");
    TempDir dir;
    const Crash c = CrashedSave(dir, "project", CutAt::FileTruncate);
    if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
    std::string told;
    if (shortened) {
      ASSERT_EQ(truncate(c.journal.c_str(), static_cast<off_t>(fs::file_size(c.journal) - 1)), 0);
      told = OpenedBy(kNobody, c.file);
    } else {
      bool failed = false;
      ChildResult r = RunTraced([] { BecomeUser(kNobody); }, [&](std::string& out) { out = FinishInterruptedSave(c.file); },
                                [&](int, long number) {
                                  if (number != SYS_pread64) return CallFate{};
                                  failed = true;
                                  return CallFate{CallFate::kFail, EIO};
                                });
      ASSERT_TRUE(r.exited && failed);
      told = r.output;
    }
    EXPECT_NE(told.find(kMayHoldAMix), std::string::npos) << told;
    EXPECT_NE(told.find(c.oldCopy), std::string::npos) << told;
    EXPECT_EQ(Text(c.file), kMixed);
  }
}

// A save in place of a file its maker has a leftover journal for (a save of hers cut off, the
// file made anew at its path since, or the same file saved again before any opening, which
// finishes that save first) keeps the old contents beside the file before it writes its own text
// into it, so every other user's opening names them.
TEST(SaveInPlaceJournal, ASaveMeetingItsMakersLeftoverJournalStillKeepsACopy) {
  struct Case {
    const char* what;
    std::function<void(const Crash&)> arrange;
    std::string held;  // what the file holds as the save begins to write its own text
  };
  const Case cases[] = {
      {"the file made anew at its path (the first kept elsewhere, so it can't hand on its numbers)",
       [](const Crash& c) {
         fs::rename(c.file, c.folder + ".first");
         Put(c.file, kOld);
         chmod(c.file.c_str(), 0666);
       },
       kOld},
      {"the same file, before any opening", [](const Crash&) {}, kNew},
  };
  const std::string later = "third\n";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    const Crash c = CrashedSave(dir, "project", CutAt::FileTruncate);
    if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
    k.arrange(c);
    const std::string& held = k.held;
    ChildResult r = RunTraced([] { BecomeUser(kNobody); }, [&](std::string& out) { out = Save(c.file, later); },
                              [&](int, long number) {
                                return number == SYS_ftruncate && Text(c.file).starts_with(later)
                                           ? CallFate{CallFate::kKill, 0}
                                           : CallFate{};
                              });
    ASSERT_FALSE(r.exited) << r.output;
    std::vector<std::string> copies;
    for (const auto& e : fs::directory_iterator(c.folder))
      if (e.path().filename().string().rfind("w.QGW.old~", 0) == 0 && Text(e.path().string()) == held)
        copies.push_back(e.path().string());
    ASSERT_FALSE(copies.empty()) << "the old contents kept beside the file";
    const std::string told = OpenedBy(kCarol, c.file);
    for (const std::string& copy : copies) EXPECT_NE(told.find(copy), std::string::npos) << told;
  }
}

// Every kept-copy name held by another user's files: the finishing still puts the save's copy of
// the old contents among the kept copies, under a name of its own, and leaves nothing beside the
// file that makes a later opening tell of a cut-off save.
TEST(SaveInPlaceJournal, KeptCopyNamesAllHeldNeverLeaveTheCopyBehind) {
  TempDir dir;
  const Crash c = CrashedSave(dir, "project", CutAt::FileTruncate);
  if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
  for (int n = 1; n <= 1000; ++n) {
    const std::string at = c.file + (n == 1 ? std::string(".bak") : Fmt(".bak%d", n));
    Put(at, "carol's\n");
    ASSERT_EQ(chown(at.c_str(), kCarol, kCarol), 0);
  }
  const std::string told = OpenedBy(kNobody, c.file);
  EXPECT_NE(told.find(kFinished), std::string::npos) << told;
  EXPECT_EQ(Text(c.file), kNew);
  EXPECT_FALSE(fs::exists(c.oldCopy));
  EXPECT_EQ(OpenedBy(kCarol, c.file), "");
  EXPECT_EQ(OpenedBy(kNobody, c.file), "");
}

// A transient error at the opening's first look at the path says that the file may hold a mix.
TEST(SaveInPlaceJournal, AnErrorAtTheFirstLookStillTellsOfAPossibleMix) {
  TempDir dir;
  const Crash c = CrashedSave(dir, "project", CutAt::FileTruncate);
  if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
  bool failed = false;
  ChildResult r = RunTraced([] { BecomeUser(kNobody); }, [&](std::string& out) { out = FinishInterruptedSave(c.file); },
                            [&](int, long number) {
                              if (failed || (number != SYS_newfstatat && number != SYS_statx)) return CallFate{};
                              failed = true;
                              return CallFate{CallFate::kFail, EIO};
                            });
  ASSERT_TRUE(r.exited);
  ASSERT_TRUE(failed);
  EXPECT_NE(r.output.find(kMayHoldAMix), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(c.file), std::string::npos) << r.output;
}

}  // namespace journalfiles

namespace journalfiles {

std::string As(uid_t uid, std::vector<gid_t> groups, const std::function<std::string()>& body) {
  ChildResult r = RunInChild(
      [&](std::string& out) {
        BecomeUser(uid, groups);
        out = body();
      },
      20);
  EXPECT_TRUE(r.exited && r.exitCode == 0) << "signal " << r.signal << ", exit " << r.exitCode;
  return r.output;
}

// A team folder of the case's: root's, of the team's group, with its mode.
std::string TeamFolder(const TempDir& dir, mode_t mode) {
  const std::string folder = FolderForAll(dir, "team", mode);
  EXPECT_EQ(chown(folder.c_str(), 0, kTeam), 0);
  chmod(folder.c_str(), mode);
  return folder;
}

// Another user gives a file the user owns the bytes of a journal of his choosing and a name beside
// her file, in each of the ways the kernel lets him: her opening never writes his text into her
// file. A file's owner is not its maker.
TEST(SaveInPlaceJournal, AJournalAnotherUserPlantsIsNeverActedOn) {
  const std::string bobs = "bob's text\n";
  struct Way {
    const char* what;
    mode_t folderMode;
    // Puts the journal at "a.txt.new~" as a file alice owns.
    std::function<void(const std::string& folder, const std::string& journal)> plant;
  };
  const Way ways[] = {
      {"a sticky folder: bob's hard link to alice's team file, left behind by her own save", 01777,
       [](const std::string& folder, const std::string& journal) {
         const std::string team = folder + "/team.txt";
         As(kAlice, {kTeam}, [&] {
           Put(team, "team\n");
           return std::string(chown(team.c_str(), static_cast<uid_t>(-1), kTeam) == 0 &&
                                      chmod(team.c_str(), 0664) == 0
                                  ? ""
                                  : "not made");
         });
         EXPECT_EQ(As(kBob, {kTeam},
                      [&] {
                        if (link(team.c_str(), (folder + "/a.txt.new~").c_str()) != 0) return "link: " + SystemReason(errno);
                        Put(folder + "/a.txt.new~", journal);
                        return std::string("planted");
                      }),
                   "planted");
         EXPECT_EQ(As(kAlice, {kTeam}, [&] { return Save(team, "team, saved\n"); }), "written");
       }},
      {"a setgid team folder: bob's journal in alice's group-writable file, renamed", 02775,
       [](const std::string& folder, const std::string& journal) {
         const std::string notes = folder + "/notes.txt";
         As(kAlice, {kTeam}, [&] {
           Put(notes, "notes\n");
           chmod(notes.c_str(), 0664);
           return std::string();
         });
         EXPECT_EQ(As(kBob, {kTeam},
                      [&] {
                        Put(notes, journal);
                        return rename(notes.c_str(), (folder + "/a.txt.new~").c_str()) == 0 ? "planted"
                                                                                            : SystemReason(errno);
                      }),
                   "planted");
       }},
      {"any file may be linked (fs.protected_hardlinks=0): alice's copy of bob's file, taken while she saves it",
       02775,
       [](const std::string& folder, const std::string& journal) {
         const std::string b = folder + "/b.txt";
         As(kBob, {kTeam}, [&] {
           Put(b, journal);
           chmod(b.c_str(), 0664);
           return std::string();
         });
         bool linked = false;
         ChildResult r = RunTraced([] { BecomeUser(kAlice, {kTeam}); }, [&](std::string& out) { out = Save(b, "alice's\n"); },
                                   [&](int, long) {
                                     // Root links it, as the kernel lets anyone where the setting is off.
                                     if (!linked && fs::exists(b + ".old~"))
                                       linked = link((b + ".old~").c_str(), (folder + "/a.txt.new~").c_str()) == 0;
                                     return CallFate{};
                                   });
         EXPECT_EQ(r.output, "written");
         EXPECT_TRUE(linked);
       }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    TempDir dir;
    const std::string folder = TeamFolder(dir, w.folderMode);
    const std::string a = folder + "/a.txt";
    As(kAlice, {kTeam}, [&] {
      Put(a, kOld);
      chmod(a.c_str(), 0644);
      return std::string();
    });
    w.plant(folder, OldFormJournal(kOld, bobs));
    // What the attack leaves: a file of alice's own, its only name beside her file.
    struct stat st {};
    ASSERT_EQ(lstat((a + ".new~").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kAlice);
    EXPECT_EQ(st.st_nlink, 1u);
    const std::string told = OpenedBy(kAlice, a);
    EXPECT_EQ(Text(a), kOld);
    EXPECT_EQ(told.find(kFinished), std::string::npos) << told;
    EXPECT_NE(told.find(kNotActedOn), std::string::npos) << told;
  }
}

// In a team folder, a colleague's save in place never replaces the user's own file at the name a
// save keeps its copy under, nor fails because of it: her file is as it was.
TEST(SaveInPlaceJournal, AColleaguesSaveLeavesTheUsersOwnFileAtTheCopysName) {
  TempDir dir;
  const std::string folder = TeamFolder(dir, 02775);
  const std::string path = folder + "/t.QGW";
  As(kAlice, {kTeam}, [&] {
    Put(path, "alice's settings\n");
    chmod(path.c_str(), 0664);
    Put(path + ".old~", "alice's notes\n");
    return std::string();
  });
  EXPECT_EQ(As(kBob, {kTeam}, [&] { return Save(path, "bob's settings\n"); }), "written");
  EXPECT_EQ(Text(path + ".old~"), "alice's notes\n");
  EXPECT_EQ(Text(path), "bob's settings\n");
}

// Nothing a save in place makes beside a file (its copy, its temporaries, while it runs and after
// it is killed) nor a kept copy is readable by a user the file denies, whatever default ACL the
// folder gives new files.
TEST(SaveInPlaceJournal, NothingMadeBesideAFileIsReadableThroughTheFoldersDefaultACL) {
  TempDir dir;
  const std::string folder = TeamFolder(dir, 02775);
  // Owner rwx, dave r, the owning group rwx, mask rwx, others nothing.
  const std::string acl =
      PosixAclBytes({{0x01, 7, ~0u}, {0x02, 4, kDave}, {0x04, 7, ~0u}, {0x10, 7, ~0u}, {0x20, 0, ~0u}});
  if (setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "the file system refuses ACLs: " << SystemReason(errno);
  const std::string path = folder + "/t.QGW";
  // The file denies dave: 0660, of the team's group, without an ACL of its own.
  auto reset = [&] {
    for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
    Put(path, kOld);
    EXPECT_EQ(chown(path.c_str(), 0, kTeam), 0);
    chmod(path.c_str(), 0660);
    removexattr(path.c_str(), "system.posix_acl_access");
  };
  std::set<std::string> readable;
  auto look = [&] {
    const std::string seen = As(kDave, {}, [&] {
      std::string out;
      for (const auto& e : fs::directory_iterator(folder)) {
        const int fd = open(e.path().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        if (fd >= 0) out += e.path().filename().string() + "\n";
        if (fd >= 0) close(fd);
      }
      return out;
    });
    for (size_t at = 0, nl; (nl = seen.find('\n', at)) != std::string::npos; at = nl + 1)
      readable.insert(seen.substr(at, nl - at));
  };
  reset();
  look();
  ASSERT_EQ(readable, std::set<std::string>{}) << "dave may read the file itself";
  ChildResult r = RunTraced([] { BecomeUser(kBob, {kTeam}); },
                            [&](std::string& out) {
                              out = Save(path, kNew);
                              std::string reason;
                              out += KeepBeside(path, false, reason) ? "|kept" : "|" + reason;
                            },
                            [&](int, long) {
                              look();
                              return CallFate{};
                            },
                            120);
  if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
  look();
  EXPECT_EQ(r.output, "written|kept");
  EXPECT_TRUE(fs::exists(path + ".bak"));
  // Killed with the file half written: what it leaves.
  reset();
  ChildResult killed = RunTraced([] { BecomeUser(kBob, {kTeam}); }, [&](std::string& out) { out = Save(path, kNew); },
                                 [&](int, long number) {
                                   return number == SYS_ftruncate ? CallFate{CallFate::kKill, 0} : CallFate{};
                                 });
  EXPECT_FALSE(killed.exited);
  EXPECT_TRUE(fs::exists(path + ".old~"));
  look();
  EXPECT_EQ(readable, std::set<std::string>{});
}

// An opening by the file's owner, of the team that writes it, while another user's save in place
// runs (held before each of its calls in turn, a reader holding a lock on the file all the while)
// never writes the file nor tells of a cut-off save; where a save is under way it says so.
TEST(SaveInPlaceJournal, AnOpeningDuringASaveStillRunningChangesNothingAndSaysSo) {
  const ListedUsers team = TheTeamListed();
  if (!team.Listed()) GTEST_SKIP() << "the team's users can't be listed here";
  TempDir dir;
  const std::string folder = TeamFolder(dir, 02775);
  const std::string path = folder + "/t.QGW";
  As(kAlice, {kTeam}, [&] {
    Put(path, kOld);
    chmod(path.c_str(), 0664);
    return std::string();
  });
  ReaderHoldingALock reader(kDave, path, [](int fd) {
    struct flock fl {};
    fl.l_type = F_RDLCK;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
  });
  ASSERT_TRUE(reader.Holds()) << "the reader could not take its lock";
  int underWay = 0, opened = 0;
  std::vector<std::string> wrong;
  ChildResult r = RunTraced([] { BecomeUser(kBob, {kTeam}); }, [&](std::string& out) { out = Save(path, kNew); },
                            [&](int n, long) {
                              const std::string before = Text(path);
                              const bool copyThere = fs::exists(path + ".old~");
                              const std::string told = OpenedBy(kAlice, path, {kTeam});
                              ++opened;
                              const bool says = told.find(kUnderWay) != std::string::npos;
                              underWay += says;
                              if (Text(path) != before) wrong.push_back(Fmt("call %d: the opening wrote the file", n));
                              if (told.find("cut off") != std::string::npos)
                                wrong.push_back(Fmt("call %d: told of a cut-off save: %s", n, told.c_str()));
                              if (((before != kOld && before != kNew) || copyThere) && !says)
                                wrong.push_back(Fmt("call %d: a save under way not told: %s", n, told.c_str()));
                              return CallFate{};
                            },
                            300);
  reader.Release();
  if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
  EXPECT_EQ(r.output, "written");
  EXPECT_EQ(Text(path), kNew);
  EXPECT_EQ(wrong, std::vector<std::string>{});
  EXPECT_GT(underWay, 10) << "of " << opened << " openings";
}

// Something else at the journal's name among the user's records (a FIFO, a link, a folder) is
// told at the opening and stops a save in place, naming it; and where the user's own folder for
// the records can't be had, a save in place fails with the reason and the file stays whole:
// nothing else is ever trusted instead.
TEST(SaveInPlaceJournal, WithoutTheUsersOwnRecordsASaveInPlaceFailsAndSaysWhy) {
  struct Kind {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const Kind kinds[] = {
      {"a FIFO", [](const std::string& at) { EXPECT_EQ(mkfifo(at.c_str(), 0600), 0); }},
      {"a link", [](const std::string& at) { fs::create_symlink("/nowhere", at); }},
      {"a folder", [](const std::string& at) { fs::create_directory(at); }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    const std::string folder = FolderForAll(dir, "project", 0777);
    const std::string path = folder + "/w.QGW";
    Put(path, kOld);
    chmod(path.c_str(), 0666);
    // The user's records folder, made by a save in place of another file.
    Put(folder + "/other.c", "x");
    chmod((folder + "/other.c").c_str(), 0666);
    EXPECT_EQ(As(kNobody, {}, [&] { return Save(folder + "/other.c", "y"); }), "written");
    const std::string journal = RecordOf(kNobody, path);
    k.make(journal);
    EXPECT_EQ(lchown(journal.c_str(), kNobody, kNobody), 0);
    const std::string told = OpenedBy(kNobody, path);
    EXPECT_NE(told.find(journal), std::string::npos) << told;
    EXPECT_NE(told.find(kUnchanged), std::string::npos) << told;
    const std::string said = As(kNobody, {}, [&] { return Save(path, kNew); });
    EXPECT_NE(said.find(journal), std::string::npos) << said;
    EXPECT_EQ(Text(path), kOld);
    fs::remove_all(journal);
  }
  struct Place {
    const char* what;
    std::function<void()> arrange;  // in the saving child
    std::string reason;
  };
  const Place places[] = {
      {"a folder others may write",
       [] {
         fs::create_directories(StateFolderOf(kNobody));
         chmod(StateFolderOf(kNobody).c_str(), 0777);
       },
       "is not the user's own"},
      {"a folder that can't be made", [] { setenv("XDG_STATE_HOME", "/proc/brenlo", 1); }, "could not be made"},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.what);
    TempDir dir;
    const std::string folder = FolderForAll(dir, "project", 0777);
    const std::string path = folder + "/w.QGW";
    Put(path, kOld);
    chmod(path.c_str(), 0666);
    const std::string said = As(kNobody, {}, [&] {
      p.arrange();
      return Save(path, kNew);
    });
    EXPECT_NE(said.find(p.reason), std::string::npos) << said;
    EXPECT_EQ(Text(path), kOld);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"w.QGW"});
    chmod(StateFolderOf(kNobody).c_str(), 0700);
  }
}

}  // namespace journalfiles

namespace journalfiles {

// Kept copies rotate among the user's own: another user's files at the kept-copy names (a
// colleague's copies, or anything else of theirs) are passed over, never replaced, and the copy
// takes a free name.
TEST(SaveInPlaceJournal, AKeptCopyNeverReplacesAnotherUsersFile) {
  TempDir dir;
  const std::string folder = FolderForAll(dir, "project", 0777);
  const std::string path = folder + "/t.QGW";
  Put(path, "settings\n");
  chmod(path.c_str(), 0666);
  for (const char* suffix : {".bak", ".bak2", ".bak3", ".bak4", ".bak5"}) {
    Put(path + suffix, std::string("carol's ") + suffix);
    ASSERT_EQ(chown((path + suffix).c_str(), kCarol, kCarol), 0);
  }
  const std::string kept = As(kNobody, {}, [&] {
    std::string reason;
    return KeepBeside(path, false, reason).value_or(reason);
  });
  EXPECT_EQ(kept, "t.QGW.bak6");
  for (const char* suffix : {".bak", ".bak2", ".bak3", ".bak4", ".bak5"}) {
    EXPECT_EQ(Text(path + suffix), std::string("carol's ") + suffix);
  }
}

}  // namespace journalfiles

namespace journalfiles {

// Two users' saves in place of one file at once, while a reader holds a lock on it, with and
// without files of another user's at the copy's name and at the turn's (which he holds a lock
// on): the file ends as one save's whole text, never a mix, and a save that did not write says
// why.
TEST(SaveInPlaceJournal, TwoSaversUnderAReadersLockNeverMix) {
  const ListedUsers team = TheTeamListed();
  if (!team.Listed()) GTEST_SKIP() << "the team's users can't be listed here";
  TempDir dir;
  const std::string folder = TeamFolder(dir, 02775);
  const std::string path = folder + "/t.QGW";
  Put(path, kOld);
  ASSERT_EQ(chown(path.c_str(), kAlice, kTeam), 0);
  chmod(path.c_str(), 0664);
  const int reader = open(path.c_str(), O_RDONLY);
  struct flock fl {};
  fl.l_type = F_RDLCK;
  ASSERT_EQ(fcntl(reader, F_OFD_SETLK, &fl), 0);
  const std::string bobs(5000, 'b'), carols(300, 'c');
  std::set<std::string> reasons;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Put(path, kOld);
    // Every other round, files dave left at the copy's name and at the turn's, his lock on the
    // latter: both savers take names of their own.
    std::optional<ReaderHoldingALock> daves;
    for (const char* suffix : {".old~", ".lock~"}) {
      if (round % 2 == 1) {
        Put(path + suffix, "dave's\n");
        ASSERT_EQ(chown((path + suffix).c_str(), kDave, kDave), 0);
        chmod((path + suffix).c_str(), 0644);
      } else {
        fs::remove(path + suffix);
      }
    }
    if (round % 2 == 1) {
      daves.emplace(kDave, path + ".lock~", [](int fd) { return ReadLockOn(fd, F_OFD_SETLK); });
      ASSERT_TRUE(daves->Holds());
    }
    int fds[2][2];
    pid_t savers[2];
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(pipe(fds[i]), 0);
      savers[i] = fork();
      if (savers[i] == 0) {
        BecomeUser(i == 0 ? kBob : kCarol, {kTeam});
        const std::string said = Save(path, i == 0 ? bobs : carols);
        if (write(fds[i][1], said.data(), said.size()) < 0) _exit(1);
        _exit(0);
      }
      close(fds[i][1]);
    }
    for (int i = 0; i < 2; ++i) {
      std::string said;
      char buf[512];
      for (ssize_t n; (n = read(fds[i][0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
      close(fds[i][0]);
      waitpid(savers[i], nullptr, 0);
      if (said != "written") reasons.insert(said.substr(0, said.find(':')));
    }
    const std::string now = Text(path);
    EXPECT_TRUE(now == bobs || now == carols) << now.size() << " bytes: a mix, or neither save";
  }
  close(reader);
  for (const std::string& r : reasons) {
    EXPECT_EQ(r, "another save of the file did not end");
  }
}

}  // namespace journalfiles

namespace journalfiles {

// Each call of the opening that finishes a cut-off save failing in turn with EIO: the
// file holds what the crash left or what was saved, never anything else; what the opening could
// not finish it says, and the next opening finishes it. (Where the walk to the file fails, the
// reading of the file that follows tells why: the faults begin once the file is found, at the
// first look at the link naming its folder.)
TEST(SaveInPlaceJournal, AFinishingWhoseCallsFailIsToldAndFinishedLater) {
  // The allocator's calls are not the opening's: none fails with EIO, and brk has no error return
  // at all (an error number in its place reads as a heap that grew). Whether they come, and
  // where, depends on the heap the child was forked with.
  const std::set<long> kMemoryCalls{SYS_brk, SYS_mmap, SYS_munmap, SYS_mremap, SYS_mprotect, SYS_madvise};
  int found = 0;
  {
    TempDir dir;
    const Crash c = CrashedSave(dir, "project", CutAt::FileTruncate);
    if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
    RunTraced([] { BecomeUser(kNobody); }, [&](std::string&) { FinishInterruptedSave(c.file); },
              [&](int i, long number) {
                if (!found && number == SYS_readlinkat) found = i;
                return CallFate{};
              });
    ASSERT_GT(found, 0);
  }
  for (int error : {EIO}) {
    for (int n = found;; ++n) {
      SCOPED_TRACE(SystemReason(error) + " at call " + std::to_string(n));
      TempDir dir;
      const Crash c = CrashedSave(dir, "project", CutAt::FileTruncate);
      if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
      bool failed = false;
      long failedCall = 0;
      ChildResult r = RunTraced([] { BecomeUser(kNobody); }, [&](std::string& out) { out = FinishInterruptedSave(c.file); },
                                [&](int i, long number) {
                                  if (i < n || failed || kMemoryCalls.count(number)) return CallFate{};
                                  failed = true;
                                  failedCall = number;
                                  return CallFate{CallFate::kFail, error};
                                });
      ASSERT_TRUE(r.exited) << "signal " << r.signal << " failed call " << failedCall;
      if (!failed) break;
      const std::string now = Text(c.file);
      EXPECT_TRUE(now == kMixed || now == kNew) << now.size() << " bytes";
      if (now != kNew) {
        EXPECT_NE(r.output, "") << "left cut off and told nothing; failed call " << failedCall;
      }
      const std::string next = OpenedBy(kNobody, c.file);
      EXPECT_EQ(Text(c.file), kNew) << next;
      ASSERT_LT(n, 500);
    }
  }
}

}  // namespace journalfiles

// ---- The team of the issue: bob's file, alice and carol in his group, dave who may only read ----

namespace journalfiles {

// Bob's file, of the team's group and writable by it, in the team's setgid folder (2775): carol
// and alice write it in place; dave may only read it, and may not write the folder.
Crash TeamFile(const TempDir& dir) {
  Crash c;
  c.folder = TeamFolder(dir, 02775);
  c.file = c.folder + "/x.txt";
  c.oldCopy = c.file + ".old~";
  Put(c.file, kOld);
  EXPECT_EQ(chown(c.file.c_str(), kBob, kTeam), 0);
  chmod(c.file.c_str(), 0664);
  return c;
}

// The groups a user of the team's tests has: the team's, but for dave.
std::vector<gid_t> GroupsOf(uid_t uid) { return uid == kDave ? std::vector<gid_t>{} : std::vector<gid_t>{kTeam}; }

// Alice's save in place of bob's file, cut off at `at`.
Crash TeamCrash(const TempDir& dir, CutAt at) { return CutOff(TeamFile(dir), kAlice, {kTeam}, at); }

// The locks dave, who may only read, can take: on the file, or on its folder.
struct ReadersLock {
  const char* what;
  bool onFolder;
  std::function<bool(int)> take;
};
const ReadersLock kReadersLocks[] = {
    {"no reader's lock", false, nullptr},
    {"dave's read lock on the file", false, [](int fd) { return ReadLockOn(fd, F_OFD_SETLK); }},
    {"dave's process-wide read lock on the file", false, [](int fd) { return ReadLockOn(fd, F_SETLK); }},
    {"dave's shared flock on the file", false, [](int fd) { return flock(fd, LOCK_SH | LOCK_NB) == 0; }},
    {"dave's read lock on the whole folder", true, [](int fd) { return ReadLockOn(fd, F_OFD_SETLK); }},
};

// Whatever a reader locks, the finishing of a cut-off save and a save take one and the same turn
// as another user's save: alice's writer, held part-way through its write of the file (before it
// cuts the file to length) while carol's save starts, holds carol off until it is done; carol
// then writes, and the file ends with carol's whole text. Both are told they are done.
TEST(SaveInPlaceTurn, EveryWriterTakesTheSameTurnWhateverAReaderLocks) {
  const ListedUsers team = TheTeamListed();
  if (!team.Listed()) GTEST_SKIP() << "the team's users can't be listed here";
  const std::string carols = "carol's\n";
  for (const bool finishing : {true, false})
    for (const ReadersLock& l : kReadersLocks) {
      SCOPED_TRACE(std::string(finishing ? "alice's finishing of her cut-off save, " : "alice's save, ") + l.what);
      TempDir dir;
      const Crash c = finishing ? TeamCrash(dir, CutAt::FileTruncate) : TeamFile(dir);
      if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
      std::optional<ReaderHoldingALock> reader;
      if (l.take) {
        reader.emplace(kDave, l.onFolder ? c.folder : c.file, l.take);
        ASSERT_TRUE(reader->Holds()) << "dave could not take his lock";
      }
      std::optional<HeldAtItsWait> carol;
      ChildResult r = RunTraced([] { BecomeUser(kAlice, {kTeam}); },
                                [&](std::string& out) { out = finishing ? FinishInterruptedSave(c.file) : Save(c.file, kNew); },
                                [&](int, long number) {
                                  if (number == SYS_ftruncate && !carol) carol.emplace([&] {
                                    BecomeUser(kCarol, {kTeam});
                                    return Save(c.file, carols);
                                  });
                                  return CallFate{};
                                });
      if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
      ASSERT_TRUE(carol) << "alice never wrote the file: " << r.output;
      const bool waited = carol->Waited();
      const std::string said = carol->Finish();
      EXPECT_TRUE(waited) << "carol's save never waited for alice's turn: " << said;
      if (finishing) {
        EXPECT_NE(r.output.find(kFinished), std::string::npos) << r.output;
      } else {
        EXPECT_EQ(r.output, "written");
      }
      EXPECT_EQ(said, "written");
      EXPECT_EQ(Text(c.file), carols) << "a mix, or bytes nobody wrote";
      // Nothing of either turn is left beside the file.
      std::set<std::string> names;
      for (const auto& e : fs::directory_iterator(c.folder)) names.insert(e.path().filename().string());
      names.erase("x.txt.bak");
      EXPECT_EQ(names, std::set<std::string>{"x.txt"});
    }
}

// Dave's file, which he alone may write by its mode (0644, of a group none of the team is in), and
// which alice and bob may write by what `grant` gives them: the team's users each by an ACL entry
// of their own, the team's group by one, or (the mode's way) the file's group being the team's.
// Bob's save in place is killed once it holds the turn, his turn's file left beside the file:
// alice takes it up, and her opening sees no save under way. Carol, who may only read the file,
// can't open that turn's file, nor the one alice leaves.
TEST(SaveInPlaceTurn, EveryWriterTakesUpATurnWhoseWriterIsGone) {
  const ListedUsers team = TheTeamListed();
  if (!team.Listed()) GTEST_SKIP() << "the team's users can't be listed here";
  struct Grant {
    const char* what;
    std::vector<PosixAclEntry> acl;  // none: the mode alone
    gid_t group;
    mode_t mode;
    std::vector<gid_t> writersGroups;
  };
  const gid_t kDaves = 4300;
  const Grant grants[] = {
      {"ACL entries of alice and bob",
       {{0x01, 6, ~0u}, {0x02, 6, kAlice}, {0x02, 6, kBob}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}},
       kDaves,
       0644,
       {}},
      {"an ACL entry of the team's group",
       {{0x01, 6, ~0u}, {0x04, 4, ~0u}, {0x08, 6, kTeam}, {0x10, 6, ~0u}, {0x20, 4, ~0u}},
       kDaves,
       0644,
       {kTeam}},
      {"the file's group by its mode", {}, kTeam, 0664, {kTeam}},
  };
  for (const Grant& g : grants) {
    SCOPED_TRACE(g.what);
    TempDir dir;
    Crash c;
    c.folder = FolderForAll(dir, "shared", 0777);
    c.file = c.folder + "/x.txt";
    c.oldCopy = c.file + ".old~";
    Put(c.file, kOld);
    ASSERT_EQ(chown(c.file.c_str(), kDave, g.group), 0);
    chmod(c.file.c_str(), g.mode);
    if (!g.acl.empty()) {
      std::string acl = PosixAclBytes({});
      for (const PosixAclEntry& e : g.acl) acl += PosixAclBytes({e}).substr(4);
      if (setxattr(c.file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system refuses ACLs: " << SystemReason(errno);
    }
    c = CutOff(c, kBob, g.writersGroups, CutAt::FileWrite);
    if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
    const std::string turn = c.file + ".lock~";
    ASSERT_TRUE(fs::exists(turn)) << "bob's killed save left no turn";
    auto opens = [&](uid_t uid, std::vector<gid_t> groups) {
      return As(uid, groups, [&] {
        const int fd = open(turn.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
        return std::string(fd >= 0 ? "opens" : "refused");
      });
    };
    EXPECT_EQ(opens(kCarol, {}), "refused") << "carol may open bob's turn";
    const std::string told = OpenedBy(kAlice, c.file, g.writersGroups);
    EXPECT_EQ(told.find("may still be under way"), std::string::npos) << told;
    EXPECT_NE(told.find(kMayBeCut), std::string::npos) << told;
    EXPECT_EQ(As(kAlice, g.writersGroups, [&] { return Save(c.file, "alice's\n"); }), "written");
    EXPECT_EQ(Text(c.file), "alice's\n");
    // Alice's own turn, had she been killed too: bob takes it up, carol can't.
    CutOff(c, kAlice, g.writersGroups, CutAt::FileWrite);
    ASSERT_TRUE(fs::exists(turn)) << "alice's killed save left no turn";
    EXPECT_EQ(opens(kCarol, {}), "refused") << "carol may open alice's turn";
    EXPECT_EQ(opens(kBob, g.writersGroups), "opens") << "bob can't open alice's turn";
    struct stat st {};
    ASSERT_EQ(lstat(turn.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0555, 0u) << Fmt("%o", st.st_mode);
  }
}

// A locked file at the turn's name, planted by a user the file's whole rule denies write (or a
// turn a killed writer left, which such a user locks), holds no writer's save up, whatever group
// the planted file has and whoever else may open it: the writer's save goes through, and the
// planted file stays as it was.
TEST(SaveInPlaceTurn, ATurnCountsOnlyWhereItsOwnerMayWriteTheFile) {
  const ListedUsers team = TheTeamListed();
  struct Setup {
    const char* what;
    mode_t folderMode;  // a folder of the team's group
    mode_t fileMode;    // bob's file, of the team's group
    std::vector<PosixAclEntry> acl;
    uid_t planter;
    std::vector<gid_t> plantersGroups;
    mode_t plantMode;  // its maker's write, and the group's or the others' where they may write the file
    uid_t writer;
    std::vector<gid_t> writersGroups;
    bool left;  // the planter locks a turn a writer's killed save left, instead of planting one
  };
  const std::vector<PosixAclEntry> carolMayRead = {
      {0x01, 6, ~0u}, {0x02, 4, kCarol}, {0x04, 6, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
  const Setup setups[] = {
      {"no ACL: dave's file takes the team's group from a set-group-id folder", 03777, 0664, {}, kDave, {}, 0220,
       kAlice, {kTeam}, false},
      {"u:carol:r-- on a file her group may write", 02775, 0664, carolMayRead, kCarol, {kTeam}, 0220, kAlice, {kTeam},
       false},
      {"u:dave:r-- on a file everyone may write", 01777, 0666,
       {{0x01, 6, ~0u}, {0x02, 4, kDave}, {0x04, 6, ~0u}, {0x10, 6, ~0u}, {0x20, 6, ~0u}}, kDave, {}, 0202, kAlice,
       {kTeam}, false},
      {"g:team:r-- on a file everyone may write", 01777, 0666,
       {{0x01, 6, ~0u}, {0x04, 6, ~0u}, {0x08, 4, kTeam}, {0x10, 6, ~0u}, {0x20, 6, ~0u}}, kCarol, {kTeam}, 0202, kDave,
       {}, false},
      {"u:carol:r--: alice's killed save left its turn, carol locks it", 02775, 0664, carolMayRead, kCarol, {kTeam}, 0,
       kAlice, {kTeam}, true},
  };
  for (const Setup& s : setups) {
    SCOPED_TRACE(s.what);
    TempDir dir;
    Crash c;
    c.folder = TeamFolder(dir, s.folderMode);
    c.file = c.folder + "/x.txt";
    Put(c.file, kOld);
    ASSERT_EQ(chown(c.file.c_str(), kBob, kTeam), 0);
    chmod(c.file.c_str(), s.fileMode);
    if (!s.acl.empty()) {
      std::string acl = PosixAclBytes({});
      for (const PosixAclEntry& e : s.acl) acl += PosixAclBytes({e}).substr(4);
      if (setxattr(c.file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system refuses ACLs: " << SystemReason(errno);
    }
    const std::string turn = c.file + ".lock~";
    if (s.left) {
      if (CutOff(c, kAlice, {kTeam}, CutAt::FileWrite).file.empty())
        GTEST_SKIP() << "tracing a child is not possible here";
      ASSERT_TRUE(fs::exists(turn)) << "alice's killed save left no turn";
    }
    const mode_t plantMode = s.plantMode;
    ReaderHoldingALock planter(
        s.planter, turn,
        [&](int fd) {
          struct flock whole {};
          whole.l_type = F_WRLCK;
          return (s.left || fchmod(fd, plantMode) == 0) && fcntl(fd, F_OFD_SETLK, &whole) == 0;
        },
        s.left ? O_WRONLY : O_WRONLY | O_CREAT | O_EXCL, 0, s.plantersGroups);
    // Locked: taken for a writer's turn, it would hold every writer up.
    if (!s.left) {
      ASSERT_TRUE(planter.Holds()) << "the planted file is not locked";
    }
    struct stat before {};
    ASSERT_EQ(lstat(turn.c_str(), &before), 0);
    EXPECT_EQ(As(s.writer, s.writersGroups, [&] { return Save(c.file, "the writer's\n"); }), "written");
    EXPECT_EQ(Text(c.file), "the writer's\n");
    if (!s.left) {
      struct stat after {};
      ASSERT_EQ(lstat(turn.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino) << "the planted file was replaced";
    }
  }
}

// Erin, whom bob names in his file's ACL after alice's killed save left its turn, may not open
// that turn (its ACL names the writers of its time): her save, once it has waited, says which
// file holds her up, whose it is, and that removing it frees the file; once it is gone, her save
// goes through.
TEST(SaveInPlaceTurn, AWriterATurnIsClosedToIsToldWhichFileHoldsHerUp) {
  const ListedUsers team = TheTeamListed();
  TempDir dir;
  Crash c;
  c.folder = FolderForAll(dir, "shared", 01777);
  c.file = c.folder + "/x.txt";
  Put(c.file, kOld);
  ASSERT_EQ(chown(c.file.c_str(), kBob, kBob), 0);
  chmod(c.file.c_str(), 0644);
  auto setAcl = [&](std::initializer_list<PosixAclEntry> entries) {
    const std::string acl = PosixAclBytes(entries);
    return setxattr(c.file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  };
  if (!setAcl({{0x01, 6, ~0u}, {0x02, 6, kAlice}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}}))
    GTEST_SKIP() << "the file system refuses ACLs: " << SystemReason(errno);
  if (CutOff(c, kAlice, {}, CutAt::FileWrite).file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
  const std::string turn = c.file + ".lock~";
  ASSERT_TRUE(fs::exists(turn)) << "alice's killed save left no turn";
  ASSERT_TRUE(
      setAcl({{0x01, 6, ~0u}, {0x02, 6, kAlice}, {0x02, 6, kErin}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}}));
  const std::string said = As(kErin, {}, [&] { return Save(c.file, "erin's\n"); });
  const std::string alices = team.Listed() ? "alice's file" : Fmt("user %u's file", kAlice);
  EXPECT_NE(said.find(turn + " (" + alices + ")"), std::string::npos) << said;
  EXPECT_NE(said.find("removing it frees the file"), std::string::npos) << said;
  EXPECT_EQ(Text(c.file), kOld);
  ASSERT_EQ(unlink(turn.c_str()), 0);
  EXPECT_EQ(As(kErin, {}, [&] { return Save(c.file, "erin's\n"); }), "written");
  EXPECT_EQ(Text(c.file), "erin's\n");
}

// A file whose ACL is as long as the file system holds for one file, its writers' turn needing
// one entry more: where the turn's ACL fits without the file's owner (who saves by replacing the
// file), the save in place goes through; where even that is too long, the save says so in the
// program's words, not as a full disk, and the file is as it was.
TEST(SaveInPlaceTurn, AFileWhoseACLIsAtTheFileSystemsLimitIsSavedInPlaceOrToldWhy) {
  TempDir dir;
  const std::string folder = FolderForAll(dir, "shared", 01777);
  // The ACL of the owner, `named` users that may write, the file's group, mask and others.
  auto aclOf = [](size_t named, uint16_t group, uint16_t others) {
    std::string acl = PosixAclBytes({{0x01, 6, ~0u}});
    for (size_t i = 0; i < named; ++i) acl += PosixAclBytes({{0x02, 6, static_cast<uint32_t>(10000 + i)}}).substr(4);
    return acl + PosixAclBytes({{0x04, group, ~0u}, {0x10, 6, ~0u}, {0x20, others, ~0u}}).substr(4);
  };
  // The most named users the file system holds in a file's ACL.
  const std::string probe = folder + "/probe";
  Put(probe, "");
  size_t most = 0;
  for (size_t low = 1, high = 8192; low < high;) {
    const size_t mid = (low + high) / 2;
    const std::string acl = aclOf(mid, 4, 4);
    if (setxattr(probe.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0) {
      most = mid;
      low = mid + 1;
    } else if (errno == ENOSPC || errno == E2BIG || errno == ERANGE) {
      high = mid;
    } else {
      GTEST_SKIP() << "the file system refuses ACLs: " << SystemReason(errno);
    }
  }
  ASSERT_GT(most, 0u);
  fs::remove(probe);
  struct Case {
    const char* what;
    gid_t group;
    uint16_t groupPerm, othersPerm;
    bool saved;
  };
  const Case cases[] = {
      // Alice writes by the team's group: the turn names the users the file names, and bob.
      {"the turn names the file's owner besides", kTeam, 6, 4, true},
      // Alice writes as one of the others, the file's group may not: the turn names bob, and
      // bob's group that it denies (it lets others write).
      {"the turn names the file's owner and its group besides", kBob, 4, 6, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string path = folder + "/x.txt";
    Put(path, kOld);
    ASSERT_EQ(chown(path.c_str(), kBob, k.group), 0);
    const std::string acl = aclOf(most, k.groupPerm, k.othersPerm);
    ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0) << SystemReason(errno);
    const std::string said = As(kAlice, {kTeam}, [&] { return Save(path, kNew); });
    if (k.saved) {
      EXPECT_EQ(said, "written");
      EXPECT_EQ(Text(path), kNew);
    } else {
      EXPECT_NE(said.find(path + ".lock~"), std::string::npos) << said;
      EXPECT_NE(said.find("at the file system's limit"), std::string::npos) << said;
      EXPECT_EQ(said.find(SystemReason(ENOSPC)), std::string::npos) << said;
      EXPECT_EQ(said.find(SystemReason(E2BIG)), std::string::npos) << said;
      EXPECT_EQ(Text(path), kOld);
    }
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"x.txt"});
    fs::remove(path);
  }
}

// A save in place whose turn needs an ACL of its own (bob's file, which alice writes by an entry of
// its ACL), killed before each of its calls in turn until the turn has its name, or each of them
// failing with EIO or ENOSPC (the turn's ACL refused for room among them): the file holds the old
// text whole or the new one, a failed save says why, and alice's next save takes up whatever turn
// the first one left and goes through.
TEST(SaveInPlaceTurn, ATurnWhoseMakingIsCutOffOrFailsHoldsNothingUp) {
  const std::set<long> calls{SYS_openat, SYS_flock, SYS_dup, SYS_newfstatat, SYS_fstat, SYS_statx,
                                 SYS_getgroups, SYS_fchown, SYS_fsetxattr, SYS_fremovexattr, SYS_fchmod,
                                 SYS_fcntl, SYS_renameat2, SYS_unlinkat, SYS_close, SYS_getdents64};
  struct Fate {
    const char* what;
    CallFate fate;
  };
  const Fate fates[] = {{"killed before", {CallFate::kKill, 0}},
                        {"EIO at", {CallFate::kFail, EIO}},
                        {"ENOSPC at", {CallFate::kFail, ENOSPC}}};
  for (const Fate& f : fates) {
    int faults = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(f.what) + " the turn's call " + std::to_string(n));
      TempDir dir;
      const std::string folder = FolderForAll(dir, "shared", 01777);
      const std::string path = folder + "/x.txt", turn = path + ".lock~";
      Put(path, kOld);
      ASSERT_EQ(chown(path.c_str(), kBob, kBob), 0);
      const std::string acl =
          PosixAclBytes({{0x01, 6, ~0u}, {0x02, 6, kAlice}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}});
      if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system refuses ACLs: " << SystemReason(errno);
      // The save's calls until the turn has its name.
      bool named = false, faulted = false;
      int seen = 0;
      ChildResult r = RunTraced([] { BecomeUser(kAlice); }, [&](std::string& out) { out = Save(path, kNew); },
                                [&](int, long number) {
                                  named = named || fs::exists(turn);
                                  if (named || faulted || !calls.count(number) || ++seen < n) return CallFate{};
                                  faulted = true;
                                  return f.fate;
                                });
      if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
      if (!faulted) break;
      ++faults;
      const std::string now = Text(path);
      EXPECT_TRUE(now == kOld || now == kNew) << now.size() << " bytes";
      if (r.exited && r.output != "written") {
        EXPECT_NE(r.output, "") << "failed without a reason";
      }
      EXPECT_EQ(As(kAlice, {}, [&] { return Save(path, "again\n"); }), "written");
      EXPECT_EQ(Text(path), "again\n");
      ASSERT_LT(n, 200);
    }
    EXPECT_GT(faults, 5);
  }
}

// What the notes left among her records for her next start say: the text of each.
std::vector<std::string> NotesForNextStart(uid_t maker) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(StateFolderOf(maker)))
    if (e.path().string().ends_with(".unsaved.tell")) out.push_back(Text(e.path().string()));
  return out;
}

// Her earlier save's text, after a save that met its journal: kept whole among her records, or
// still the new text of that save's journal.
bool EarlierTextKept(uid_t maker) {
  for (const auto& e : fs::directory_iterator(StateFolderOf(maker))) {
    const std::string name = e.path().filename().string(), text = Text(e.path().string());
    const bool journal = name.size() > 8 && name.compare(name.size() - 8, 8, ".journal") == 0;
    if ((!journal && text == kNew) ||
        (journal && text.size() > kNew.size() && text.compare(text.size() - kNew.size(), kNew.size(), kNew) == 0))
      return true;
  }
  return false;
}

// A save that meets an earlier cut-off save's journal retires it first; that save killed before
// each call of the retiring in turn, or each of them failing (a full or failing disk), from the
// save's first lock to its own copy made: her earlier text is never given up, it is kept among her
// records or still in its journal; a save that could not keep it fails and names where it is,
// and the file is never a mix. A save that says it saved has its own text at the name.
TEST(SaveInPlaceJournal, ASaveNeverGivesUpTheTextOfAnEarlierCutOffSave) {
  const std::set<long> fileCalls{SYS_write, SYS_fsync, SYS_close, SYS_openat, SYS_renameat, SYS_renameat2,
                                 SYS_unlinkat, SYS_read, SYS_pread64, SYS_newfstatat, SYS_statx, SYS_linkat,
                                 SYS_fchmod, SYS_fchown, SYS_fremovexattr, SYS_getdents64, SYS_flock, SYS_fcntl};
  for (const bool kill : {false, true}) {
    int faults = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(kill ? "killed before" : "a failure at") + " the retiring's call " + std::to_string(n));
      TempDir dir;
      const Crash c = CrashedSave(dir, "project", CutAt::FileWrite);
      if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
      bool faulted = false, locked = false, copyGone = false, copyAgain = false;
      int seen = 0;
      long faultedCall = 0;
      ChildResult r = RunTraced([] { BecomeUser(kNobody); }, [&](std::string& out) { out = Save(c.file, "third\n"); },
                                [&](int, long number) {
                                  locked = locked || number == SYS_flock;
                                  copyGone = copyGone || (locked && !fs::exists(c.oldCopy));
                                  copyAgain = copyAgain || (copyGone && fs::exists(c.oldCopy));
                                  if (faulted || !locked || copyAgain || !fileCalls.count(number) || ++seen < n)
                                    return CallFate{};
                                  faulted = true;
                                  faultedCall = number;
                                  return kill ? CallFate{CallFate::kKill, 0} : CallFate{CallFate::kFail, n % 2 ? EIO : ENOSPC};
                                });
      if (!faulted) break;
      ++faults;
      EXPECT_TRUE(EarlierTextKept(kNobody)) << "the text of the earlier save is lost; the save said: " << r.output;
      if (r.output == "written") {
        EXPECT_EQ(Text(c.file), "third\n");
      } else {
        EXPECT_EQ(Text(c.file), kOld);
      }
      // A note for her next start says the file holds the later save only where it does.
      for (const std::string& note : NotesForNextStart(kNobody)) {
        if (note.find("the file holds the later save") != std::string::npos) {
          EXPECT_EQ(Text(c.file), "third\n") << note;
        }
      }
      // Her text not put among her records (the only rename of the retiring's own) fails the save,
      // which says where it is.
      if (!kill && faultedCall == SYS_renameat) {
        EXPECT_NE(r.output.find(c.journal), std::string::npos) << "where her text is: " << r.output;
      }
      // And her next look tells where it is, whatever the save left.
      if (kill) {
        const std::string told = OpenedBy(kNobody, c.file);
        EXPECT_EQ(Text(c.file), kOld);
        EXPECT_TRUE(EarlierTextKept(kNobody)) << told;
      }
      ASSERT_LT(n, 500);
    }
    EXPECT_GT(faults, 15);
  }
}

// A later save of hers over a file that her earlier save left torn (cut off part-way through its
// write), killed before each of its calls in turn, from the making of its turn to its end, or that
// call failing with a full or a failing disk. Wherever it ends, the file is whole (the
// earlier save's text, what the file held before it, or the later text) or a mix that her next
// opening finishes; the earlier text is never given up; and a note for her next start, told before
// any opening, says the file holds the later save only where it does.
TEST(SaveInPlaceJournal, ASaveOverATornFileLeavesItWholeOrFinishableWhereverItEnds) {
  const std::set<long> kMemoryCalls{SYS_brk, SYS_mmap, SYS_munmap, SYS_mremap, SYS_mprotect, SYS_madvise};
  const std::string later = "third\n";
  auto What = [&](const std::string& text) -> std::string {
    if (text == kOld) return "the text before the earlier save";
    if (text == kNew) return "the earlier save's text";
    if (text == later) return "the later text";
    return Fmt("a mix of %zu bytes", text.size());
  };
  const std::string holdsLater = "the file holds the later save";
  struct Fault {
    const char* what;
    CallFate fate;
  };
  const Fault faults[] = {{"killed before", {CallFate::kKill, 0}},
                          {"a full disk at", {CallFate::kFail, ENOSPC}},
                          {"a failing disk at", {CallFate::kFail, EIO}}};
  for (const Fault& f : faults) {
    int points = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(f.what) + " the later save's call " + std::to_string(n));
      TempDir dir;
      const Crash c = CrashedSave(dir, "project", CutAt::FileTruncate);
      if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
      ASSERT_EQ(Text(c.file), kMixed);
      bool turnMade = false, faulted = false;
      int seen = 0;
      long faultedCall = 0;
      ChildResult r = RunTraced([] { BecomeUser(kNobody); }, [&](std::string& out) { out = Save(c.file, later); },
                                [&](int, long number) {
                                  turnMade = turnMade || number == SYS_flock;
                                  if (faulted || !turnMade || kMemoryCalls.count(number) || ++seen < n)
                                    return CallFate{};
                                  faulted = true;
                                  faultedCall = number;
                                  return f.fate;
                                });
      if (!faulted) break;
      ++points;
      SCOPED_TRACE("the call " + std::to_string(faultedCall) + "; the save said: " + r.output);
      if (r.output == "written") {
        EXPECT_EQ(What(Text(c.file)), "the later text");
      }
      const std::string left = What(Text(c.file));
      for (const std::string& note : NotesForNextStart(kNobody)) {
        if (note.find(holdsLater) != std::string::npos) {
          EXPECT_EQ(left, "the later text") << "the note says: " << note;
        }
      }
      const std::string told = OpenedBy(kNobody, c.file);
      const std::string now = What(Text(c.file));
      EXPECT_EQ(now.find("a mix"), std::string::npos) << now << " (" << left << " before her opening, which said: "
                                                      << told << ")";
      EXPECT_TRUE(Text(c.file) == kNew || EarlierTextKept(kNobody)) << "the earlier save's text is lost: " << told;
      ASSERT_LT(n, 2000);
    }
    EXPECT_GT(points, 100);
  }
}

// No lock is held while the engineer reads what an opening tells: while alice reads of her
// finished or retired save, carol's save of the file and a save of alice's own (another instance
// of hers) both go through. The journal, left until she has read it, is never acted on again.
TEST(SaveInPlaceJournal, NoLockIsHeldWhileTheEngineerReadsTheMessage) {
  struct Case {
    const char* what;
    CutAt at;
    std::string told;
  };
  const Case cases[] = {
      {"a finishing", CutAt::FileTruncate, kFinished},
      {"a retiring", CutAt::FileWrite, kNotChangedYet},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    const Crash c = TeamCrash(dir, k.at);
    if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
    // Alice's opening, in a child of its own, stops while she reads its message.
    int reading[2], read[2], says[2];
    ASSERT_EQ(pipe(reading), 0);
    ASSERT_EQ(pipe(read), 0);
    ASSERT_EQ(pipe(says), 0);
    const pid_t alice = fork();
    if (alice == 0) {
      BecomeUser(kAlice, {kTeam});
      const std::string told = FinishInterruptedSave(c.file, [&](const std::string&) {
        char b = 'r';
        if (write(reading[1], &b, 1) != 1 || ::read(read[0], &b, 1) != 1) _exit(3);
      });
      if (write(says[1], told.data(), told.size()) < 0) _exit(4);
      _exit(0);
    }
    for (int fd : {reading[1], read[0], says[1]}) close(fd);
    std::string carols, hers;
    char b = 0;
    const bool stopped = ::read(reading[0], &b, 1) == 1;
    if (stopped) {
      carols = As(kCarol, {kTeam}, [&] { return Save(c.file, "carol's\n"); });
      hers = As(kAlice, {kTeam}, [&] { return Save(c.file, "alice's, again\n"); });
      b = 'd';
      EXPECT_EQ(write(read[1], &b, 1), 1);
    }
    ChildResult opening;
    char buf[4096];
    for (ssize_t n; (n = ::read(says[0], buf, sizeof buf)) > 0;) opening.output.append(buf, static_cast<size_t>(n));
    for (int fd : {reading[0], read[1], says[0]}) close(fd);
    waitpid(alice, nullptr, 0);
    ASSERT_TRUE(stopped) << "the opening told nothing: " << opening.output;
    EXPECT_NE(opening.output.find(k.told), std::string::npos) << opening.output;
    EXPECT_EQ(carols, "written") << "carol's save while alice reads";
    EXPECT_EQ(hers, "written") << "alice's own save while she reads";
    EXPECT_EQ(Text(c.file), "alice's, again\n");
    EXPECT_FALSE(fs::exists(c.journal));
    EXPECT_EQ(OpenedBy(kAlice, c.file, {kTeam}), "");
    EXPECT_EQ(Text(c.file), "alice's, again\n");
  }
}

// Another save (the file's owner's, a new file renamed over the name, which takes no turn) lands
// at each call of alice's finishing in turn: she is told her save was finished only where her
// text was at the name when the other save came; otherwise she is told where her text is kept.
TEST(SaveInPlaceJournal, AFinishingThatAnotherSaveOvertakesKeepsHerText) {
  int landed = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("the other save lands before call " + std::to_string(n));
    TempDir dir;
    const Crash c = CrashedSave(dir, "project", CutAt::FileTruncate);
    if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
    bool done = false, wasHers = false;
    ChildResult r = RunTraced([] { BecomeUser(kNobody); }, [&](std::string& out) { out = FinishInterruptedSave(c.file); },
                              [&](int i, long) {
                                if (i != n) return CallFate{};
                                wasHers = Text(c.file) == kNew;
                                Put(c.folder + "/root's", "root's\n");
                                chmod((c.folder + "/root's").c_str(), 0666);
                                rename((c.folder + "/root's").c_str(), c.file.c_str());
                                done = true;
                                return CallFate{};
                              });
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    if (!done) break;
    ++landed;
    EXPECT_EQ(Text(c.file), "root's\n");
    if (r.output.find(kFinished) != std::string::npos) {
      EXPECT_TRUE(wasHers) << "told finished, and her text is in no file: " << r.output;
    } else if (!wasHers) {
      const std::string after = r.output + OpenedBy(kNobody, c.file);
      EXPECT_EQ(Text(KeptText(after)), kNew) << "her text, where she is told: " << after;
    }
    ASSERT_LT(n, 500);
  }
  EXPECT_GT(landed, 20);
}

// A file beside bob's that alice is told holds the old contents is hers, or says whose it is:
// where her finishing can't be done (bob made the file read-only to her) or goes ahead (bob
// holds a write lock on it), and bob has put a file of his at her copy's name, his file is never
// named as the old contents without his name.
TEST(SaveInPlaceJournal, AFileNamedAsTheOldContentsSaysWhoseItIs) {
  struct Case {
    const char* what;
    std::function<void(const Crash&)> arrange;
  };
  const Case cases[] = {
      {"bob made the file read-only to her", [](const Crash& c) { chmod(c.file.c_str(), 0644); }},
      {"bob holds a write lock on the file", [](const Crash&) {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    const Crash c = TeamCrash(dir, CutAt::FileTruncate);
    if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
    EXPECT_EQ(As(kBob, {kTeam},
                 [&] {
                   Put(c.folder + "/bob's", "bob's notes\n");
                   return rename((c.folder + "/bob's").c_str(), c.oldCopy.c_str()) == 0 ? "planted"
                                                                                         : SystemReason(errno);
                 }),
              "planted");
    k.arrange(c);
    const int lockFd = open(c.file.c_str(), O_RDWR);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    if (std::string(k.what).find("lock") != std::string::npos) {
      ASSERT_EQ(fcntl(lockFd, F_OFD_SETLK, &whole), 0);
    }
    const std::string told = OpenedBy(kAlice, c.file, {kTeam});
    close(lockFd);
    EXPECT_NE(told, "");
    for (size_t at = told.find(c.oldCopy); at != std::string::npos; at = told.find(c.oldCopy, at + 1)) {
      const size_t after = at + c.oldCopy.size(), close = told.find(')', after);
      EXPECT_TRUE(told.compare(after, 2, " (") == 0 && close != std::string::npos &&
                  told.compare(close - 7, 7, "'s file") == 0 && told.compare(after, 14, " (this user's ") != 0)
          << "bob's file named without whose it is: " << told;
    }
  }
}

// With every kept-copy name taken by bob's files, keeping alice's file again and again (the same
// file, or one that changes between keeps) adds one copy of hers beside it at most, holding the
// newest bytes.
TEST(SaveInPlaceJournal, KeptCopiesGrowByOneAtMostWhateverOthersPlant) {
  for (const bool changes : {false, true}) {
    SCOPED_TRACE(changes ? "a file that changes between keeps" : "the same file kept again and again");
    TempDir dir;
    const std::string folder = FolderForAll(dir, "project", 0777);
    const std::string path = folder + "/t.QGW";
    Put(path, "settings 0\n");
    chmod(path.c_str(), 0666);
    for (int n = 1; n <= 1000; ++n) {
      const std::string at = path + (n == 1 ? std::string(".bak") : Fmt(".bak%d", n));
      Put(at, "bob's\n");
      ASSERT_EQ(chown(at.c_str(), kBob, kBob), 0);
    }
    for (int keep = 1; keep <= 12; ++keep) {
      if (changes) Put(path, Fmt("settings %d\n", keep));
      const std::string kept = As(kNobody, {}, [&] {
        std::string reason;
        return KeepBeside(path, false, reason).value_or("failed: " + reason);
      });
      EXPECT_EQ(kept.rfind("t.QGW.bak~", 0), 0u) << kept;
      EXPECT_EQ(Text(folder + "/" + kept), Text(path));
    }
    std::vector<std::string> spare;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().rfind("t.QGW.bak~", 0) == 0) spare.push_back(e.path().filename().string());
    EXPECT_EQ(spare.size(), 1u);
  }
}

// Thousands of files planted beside a file at the names a save in place gives its copy: every
// opening's message names a few of them, with whose they are, and counts the rest.
TEST(SaveInPlaceJournal, AMessageNamesAFewFilesAndCountsTheRest) {
  TempDir dir;
  const Crash c = TeamFile(dir);
  for (int n = 0; n < 5000; ++n) {
    const std::string at = c.oldCopy + Fmt("%016x", static_cast<unsigned>(n * 7919 + 1));
    Put(at, "bob's\n");
    ASSERT_EQ(chown(at.c_str(), kBob, kTeam), 0);
  }
  for (uid_t opener : {kAlice, kDave}) {
    SCOPED_TRACE(opener == kAlice ? "alice" : "dave");
    const std::string told = OpenedBy(opener, c.file, GroupsOf(opener));
    EXPECT_LT(told.size(), 2000u) << told.substr(0, 2000);
    EXPECT_NE(told.find("one of 4997 more"), std::string::npos) << told.substr(0, 2000);
    EXPECT_NE(told.find(" (user 4002's file)"), std::string::npos) << told.substr(0, 2000);
  }
}

// A read lock dave takes on the folder (anyone who may read it can) or on the file never makes an
// opening say that a save is under way: beside what carol's cut-off save left, everyone but its
// maker is told only that a save may be under way or may have been cut off.
TEST(SaveInPlaceJournal, WhatAnyoneMayLockIsToldOnlyAsMayBe) {
  for (const ReadersLock& l : kReadersLocks) {
    if (!l.take) continue;
    SCOPED_TRACE(l.what);
    TempDir dir;
    const Crash c = CutOff(TeamFile(dir), kCarol, {kTeam}, CutAt::FileTruncate);
    if (c.file.empty()) GTEST_SKIP() << "tracing a child is not possible here";
    ReaderHoldingALock reader(kDave, l.onFolder ? c.folder : c.file, l.take);
    ASSERT_TRUE(reader.Holds()) << "dave could not take his lock";
    for (uid_t opener : {kAlice, kDave}) {
      const std::string told = OpenedBy(opener, c.file, GroupsOf(opener));
      EXPECT_EQ(told.find(kUnderWay), std::string::npos) << told;
      EXPECT_NE(told.find("may have been cut off"), std::string::npos) << told;
    }
  }
}

}  // namespace journalfiles
