// What a save may replace and what a replaced file keeps: links the kernel would not follow,
// special files, owners, modes, ACLs and extended attributes, and the leftovers a save removes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/WorkData.h"
#include "platform/FileSave.h"
#include "platform/SaveInPlace.h"
#include "platform/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/PosixAcl.h"

namespace savefiles {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::string kSharedLink = "a link of another user in a shared folder";
const std::string kNotRegular = "not a regular file";

void Put(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

struct stat LStat(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

// What a save through `path` says: "written" or its reason.
std::string Save(const std::string& path, const std::string& text) {
  std::string reason;
  return WriteFileAtomically(path, text, &reason) ? "written" : reason;
}

// A folder made for one case, with a mode and an owner.
std::string Folder(const TempDir& dir, const std::string& name, mode_t mode, uid_t owner = 0) {
  const std::string path = dir.File(name);
  fs::create_directory(path);
  chmod(path.c_str(), mode);
  if (owner != 0) {
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
  }
  return path;
}

bool RootMayChown() {
  return geteuid() == 0;
}

// In a sticky folder everybody may write, another user's link is not followed: the kernel
// refuses it too (where fs.protected_symlinks is on), and following it by hand would let anyone
// point the engineer's save at a file only the engineer may write. The rule holds at every hop.
TEST(Files, LinksOfAnotherUserInASharedFolderAreNotFollowed) {
  if (!RootMayChown()) GTEST_SKIP() << "links of another user need root to make";
  TempDir dir;
  const std::string safe = Folder(dir, "safe", 0755);
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool existing;  // the link's end is a file already
    bool followed;
  } cases[] = {
      {"another user's link in a sticky world-writable folder", 01777, 0, kNobody, true, false},
      {"the same to a file not made yet", 01777, 0, kNobody, false, false},
      {"the user's own link there", 01777, 0, 0, true, true},
      {"the folder owner's link there", 01777, kNobody, kNobody, true, true},
      {"another user's link in a folder without the sticky bit", 0777, 0, kNobody, true, true},
      {"another user's link in a sticky folder only its group may write", 01775, 0, kNobody, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shared = Folder(dir, "shared" + std::to_string(n), c.folderMode, c.folderOwner);
    const std::string target = safe + "/t" + std::to_string(n++) + ".c";
    if (c.existing) Put(target, "old");
    const std::string link = shared + "/main.c";
    fs::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    EXPECT_EQ(Save(link, "new"), c.followed ? "written" : kSharedLink);
    EXPECT_TRUE(fs::is_symlink(link));
    if (c.followed || c.existing) {
      EXPECT_EQ(ReadWholeFile(target), c.followed ? "new" : "old");
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_EQ(Names(shared), std::set<std::string>{"main.c"});
  }
  EXPECT_EQ(Names(safe).size(), 5u) << "nothing but the files of the cases";

  // A chain: the first link is the user's own in a private folder, the second another user's in
  // the shared one.
  const std::string shared = Folder(dir, "chain", 01777);
  Put(safe + "/end.c", "old");
  fs::create_symlink(safe + "/end.c", shared + "/hop.c");
  ASSERT_EQ(lchown((shared + "/hop.c").c_str(), kNobody, kNobody), 0);
  fs::create_symlink(shared + "/hop.c", dir.File("first.c"));
  EXPECT_EQ(Save(dir.File("first.c"), "new"), kSharedLink);
  EXPECT_EQ(ReadWholeFile(safe + "/end.c"), "old");

  // A folder on the way: another user's link to a folder, in the shared one.
  fs::create_symlink(safe, shared + "/project");
  ASSERT_EQ(lchown((shared + "/project").c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(Save(shared + "/project/end.c", "new"), kSharedLink);
  EXPECT_EQ(Save(safe + "/../chain/project/made.c", "new"), kSharedLink);
  EXPECT_EQ(ReadWholeFile(safe + "/end.c"), "old");
  EXPECT_FALSE(fs::exists(safe + "/made.c"));
}

// Only a regular file is ever replaced: a FIFO, a device or a socket at the name or at a link's
// end stays what it was (each case in a child, so a save that opened a FIFO fails, not hangs).
TEST(Files, OnlyRegularFilesAreReplaced) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const std::string sock = dir.File("sock");
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
  const std::string device = dir.File("null");
  const bool haveDevice = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  const std::string folder = Folder(dir, "folder", 0755);
  struct Case {
    const char* what;
    std::string path;
    std::string linkTo;  // empty: the path itself
    std::string reason;
  } cases[] = {
      {"a FIFO in the file's place", fifo, "", kNotRegular},
      {"a link to a FIFO", dir.File("to-fifo.c"), fifo, kNotRegular},
      {"a socket in the file's place", sock, "", kNotRegular},
      {"a link to a socket", dir.File("to-sock.c"), "sock", kNotRegular},
      {"a link to a device", dir.File("to-null.c"), device, kNotRegular},
      {"a link to a folder", dir.File("to-folder.c"), "folder", SystemReason(EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.linkTo == device && !haveDevice) {
      std::cout << "skipped " << c.what << ": mknod refused here\n";
      continue;
    }
    if (!c.linkTo.empty()) fs::create_symlink(c.linkTo, c.path);
    ChildResult r = RunInChild([&](std::string& out) { out = Save(c.path, "new"); }, 5);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.output, c.reason);
  }
  EXPECT_TRUE(S_ISFIFO(LStat(fifo).st_mode));
  EXPECT_TRUE(S_ISSOCK(LStat(sock).st_mode));
  if (haveDevice) {
    EXPECT_TRUE(S_ISCHR(LStat(device).st_mode));
  }
  EXPECT_TRUE(fs::is_empty(folder));
  for (const std::string& name : Names(dir.path())) EXPECT_EQ(name.find(".~brenlo"), std::string::npos) << name;
  close(s);
}

// The kernel follows 40 links in a row and refuses the 41st; so does a save.
TEST(Files, AChainOfFortyLinksIsFollowedAndOneOfFortyOneIsNot) {
  TempDir dir;
  for (int count : {40, 41}) {
    SCOPED_TRACE(count);
    const std::string end = dir.File("end" + std::to_string(count) + ".c");
    Put(end, "old");
    std::string to = end;
    for (int i = count; i >= 1; --i) {
      const std::string link = dir.File("l" + std::to_string(count) + "_" + std::to_string(i));
      fs::create_symlink(to, link);
      to = link;
    }
    int fd = open(to.c_str(), O_RDONLY);
    EXPECT_EQ(fd >= 0, count == 40) << "the kernel's own limit";
    if (fd >= 0) close(fd);
    EXPECT_EQ(Save(to, "new"), count == 40 ? "written" : SystemReason(ELOOP));
    EXPECT_EQ(ReadWholeFile(end), count == 40 ? "new" : "old");
  }
}

// A save by root (an administrator's sudo) leaves the file its owner's: owner and group are
// kept, set-user-id and set-group-id are not (the contents are new, nobody vouched for them).
TEST(Files, SaveKeepsOwnerAndGroupAndDropsSetId) {
  if (!RootMayChown()) GTEST_SKIP() << "giving a file to another user needs root";
  TempDir dir;
  struct Case {
    mode_t mode;
    uid_t owner;
    gid_t group;
    mode_t expected;
  } cases[] = {
      {0644, kNobody, kNobody, 0644}, {04755, kNobody, kNobody, 0755}, {02755, kNobody, 0, 0755},
      {06775, 0, kNobody, 0775},      {0640, kNobody, 0, 0640},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode));
    const std::string path = dir.File("f" + std::to_string(n++));
    Put(path, "old");
    ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    EXPECT_EQ(Save(path, "new"), "written");
    struct stat st = LStat(path);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.group);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(ReadWholeFile(path), "new");
  }
}

// A user's own file that its owner may write but not read is still replaced (its attributes are
// read without opening it for reading), and its owner can read the result.
TEST(Files, AUsersOwnWriteOnlyFileIsSaved) {
  if (!RootMayChown()) GTEST_SKIP() << "a file of another user needs root to make";
  TempDir dir;
  const std::string folder = Folder(dir, "mine", 0755, kNobody);
  OpenToEveryone(folder);
  const std::string path = folder + "/w.QGW";
  Put(path, "old");
  ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(path.c_str(), 0200), 0);
  ChildResult r = RunInChild([&](std::string& out) { out = Save(path, "new"); }, 10, true);
  ASSERT_EQ(r.exitCode, 0) << "the child could not drop its privileges";
  EXPECT_EQ(r.output, "written");
  EXPECT_EQ(LStat(path).st_mode & 07777, 0600u);
  EXPECT_EQ(LStat(path).st_uid, kNobody);
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(Names(folder), std::set<std::string>{"w.QGW"});
}

// A POSIX ACL as Linux stores it: the extended attribute "system.posix_acl_access".
std::string AclGrantingNobody() {
  return PosixAclBytes({{0x01, 6, ~0u}, {0x02, 6, kNobody}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}});
}

std::string Attr(const std::string& path, const char* name) {
  char buf[1024];
  ssize_t n = lgetxattr(path.c_str(), name, buf, sizeof buf);
  return n < 0 ? "(" + SystemReason(errno) + ")" : std::string(buf, static_cast<size_t>(n));
}

// Why the folder can't hold what a case needs, or nothing.
std::string XattrsRefused(const std::string& folder) {
  const std::string probe = folder + "/probe";
  Put(probe, "");
  std::string why;
  if (setxattr(probe.c_str(), "user.brenlo", "1", 1, 0) != 0)
    why = "user extended attributes: " + SystemReason(errno);
  else if (const std::string acl = AclGrantingNobody();
           setxattr(probe.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    why = "ACLs: " + SystemReason(errno);
  fs::remove(probe);
  return why;
}

// An ACL entry and a user's extended attribute survive a save.
TEST(Files, SaveKeepsTheACLAndExtendedAttributes) {
  TempDir dir;
  if (std::string why = XattrsRefused(dir.path().string()); !why.empty())
    GTEST_SKIP() << "the file system refuses " << why;
  const std::string path = dir.File("x.QGW");
  Put(path, "old");
  const std::string acl = AclGrantingNobody();
  ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
  ASSERT_EQ(setxattr(path.c_str(), "user.origin", "board-7", 7, 0), 0);
  const std::string aclBefore = Attr(path, "system.posix_acl_access");
  const mode_t modeBefore = LStat(path).st_mode & 07777;
  EXPECT_EQ(Save(path, "new"), "written");
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(Attr(path, "system.posix_acl_access"), aclBefore);
  EXPECT_EQ(Attr(path, "user.origin"), "board-7");
  EXPECT_EQ(LStat(path).st_mode & 07777, modeBefore);

  // A folder's default ACL gives every new file an ACL; a replaced file without one stays without.
  const std::string inherit = Folder(dir, "inherit", 0755);
  const std::string plain = inherit + "/plain.c";
  Put(plain, "old");
  ASSERT_EQ(setxattr(inherit.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
  EXPECT_EQ(Save(plain, "new"), "written");
  EXPECT_EQ(Attr(plain, "system.posix_acl_access"), "(" + SystemReason(ENODATA) + ")");
}

// A colleague's file (root's) that every user may write, in a folder every user may write.
std::string ColleaguesFile(const TempDir& dir, const std::string& text) {
  const std::string folder = Folder(dir, "project", 0777);
  OpenToEveryone(folder);
  const std::string path = folder + "/shared.c";
  Put(path, text);
  chmod(path.c_str(), 0666);
  return path;
}

// A colleague's file that the user may write (by its group, an ACL or, here, its other bits)
// can't be handed back to its owner by a user without privilege: it is written in place, so
// it keeps its owner, group, mode and ACL, and the colleague can go on saving it.
TEST(Files, ASharedFileIsWrittenInPlaceAndStaysItsOwners) {
  TempDir dir;
  const std::string path = ColleaguesFile(dir, "theirs");
  const std::string folder = fs::path(path).parent_path().string();
  const bool acls = XattrsRefused(folder).empty();
  const std::string acl = AclGrantingNobody();
  const std::string byAcl = folder + "/by-acl.c";
  if (acls) {
    Put(byAcl, "theirs");
    ASSERT_EQ(chmod(byAcl.c_str(), 0644), 0);
    ASSERT_EQ(setxattr(byAcl.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
  }
  const struct stat before = LStat(path);
  const std::string aclBefore = acls ? Attr(byAcl, "system.posix_acl_access") : "";
  ChildResult r = RunInChild(
      [&](std::string& out) {
        out = Save(path, "mine");
        out += "|" + Save(path, "mine again");
        if (acls) {
          out += "|" + Save(byAcl, "mine");
          out += "|" + Save(byAcl, "mine again");
        }
      },
      10, true);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  ASSERT_EQ(r.exitCode, 0) << "the child could not drop its privileges";
  EXPECT_EQ(r.output, acls ? "written|written|written|written" : "written|written");
  const struct stat after = LStat(path);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(ReadWholeFile(path), "mine again");
  if (acls) {
    EXPECT_EQ(LStat(byAcl).st_uid, 0u);
    EXPECT_EQ(Attr(byAcl, "system.posix_acl_access"), aclBefore);
    EXPECT_EQ(ReadWholeFile(byAcl), "mine again");
  } else {
    std::cout << "ACL case skipped: " << XattrsRefused(folder) << "\n";
  }
  std::set<std::string> expected{"shared.c"};
  if (acls) expected.insert("by-acl.c");
  EXPECT_EQ(Names(folder), expected) << "nothing left beside them";
}

// A save in place killed in the middle (by the file size limit, as a full disk would stop it)
// leaves the file whole; the next save goes through and leaves nothing of the killed one's but
// its temporary, which the sweep takes once no save can hold it.
TEST(Files, ASaveInPlaceKilledInTheMiddleLeavesTheOldContentsWhole) {
  TempDir dir;
  const std::string path = ColleaguesFile(dir, "theirs, whole");
  const std::string folder = fs::path(path).parent_path().string();
  ChildResult killed = RunInChild(
      [&](std::string&) {
        struct rlimit none {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        struct rlimit small {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        WriteFileAtomically(path, std::string(1 << 20, 'a'));
      },
      10, true);
  ASSERT_FALSE(killed.exited) << "exit code " << killed.exitCode;
  ASSERT_EQ(killed.signal, SIGXFSZ);
  EXPECT_EQ(ReadWholeFile(path), "theirs, whole");
  ChildResult again = RunInChild([&](std::string& out) { out = Save(path, "mine"); }, 10, true);
  EXPECT_EQ(again.output, "written");
  EXPECT_EQ(ReadWholeFile(path), "mine");
  for (const std::string& name : Names(folder))
    EXPECT_TRUE(name == "shared.c" || name.rfind(".~brenlo", 0) == 0) << name << " left beside it";

  // The copies of a name at the 255-byte limit take shortened names of their own.
  const std::string longName = folder + "/" + std::string(253, 'n') + ".c";
  Put(longName, "theirs");
  chmod(longName.c_str(), 0666);
  ChildResult atLimit = RunInChild([&](std::string& out) { out = Save(longName, "mine"); }, 10, true);
  EXPECT_EQ(atLimit.output, "written");
  EXPECT_EQ(ReadWholeFile(longName), "mine");
}

// A kept copy is its own file: a save that writes the file in place later leaves it as it was.
TEST(Files, AKeptCopyIsACopyOfTheBytes) {
  TempDir dir;
  const std::string path = dir.File("t5.QGW");
  Put(path, "damaged");
  std::string reason;
  const std::optional<std::string> kept = KeepBeside(path, false, reason);
  ASSERT_TRUE(kept) << reason;
  EXPECT_NE(LStat(dir.File(*kept)).st_ino, LStat(path).st_ino);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "new text";
  EXPECT_EQ(ReadWholeFile(dir.File(*kept)), "damaged");
}

// Long names are shortened with a mark of the whole name: two names made to meet under a 32-bit
// hash (FNV-1a) still get kept copies of their own, and one project's copies never replace the
// other's.
TEST(Files, KeptCopyNamesOfTwoFilesNeverMeetEvenWhenMadeTo) {
  TempDir dir;
  const long limit = pathconf(dir.path().c_str(), _PC_NAME_MAX);
  if (limit != 255) GTEST_SKIP() << "the folder's name limit is " << limit;
  const std::string head(242, 'x');
  // Two names that meet under the 32-bit FNV-1a hash the shortened names once carried (found by
  // a birthday search over the tails; the check below keeps the pair honest).
  const std::string a = head + "soczfaaaa.QGW", b = head + "ifbppaaaa.QGW";
  auto fnv = [](const std::string& s) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  };
  ASSERT_EQ(fnv(a), fnv(b));
  ASSERT_EQ(a.size(), 255u);
  std::string reason;
  for (int i = 0; i < 5; ++i) {
    Put(dir.File(a), "a" + std::to_string(i));
    ASSERT_TRUE(KeepBeside(dir.File(a), false, reason)) << reason;
  }
  Put(dir.File(b), "b");
  ASSERT_TRUE(KeepBeside(dir.File(b), false, reason)) << reason;
  std::multiset<std::string> copies;
  for (const std::string& n : Names(dir.path()))
    if (n != a && n != b) copies.insert(*ReadWholeFile(dir.File(n)));
  EXPECT_EQ(copies, (std::multiset<std::string>{"a0", "a1", "a2", "a3", "a4", "b"}));
}

// The sweep of leftovers takes only regular files of the program's own name forms, and never
// opens anything else (a device could act on being opened, a FIFO could wait).
TEST(Files, TheLeftoverSweepTakesOnlyItsOwnRegularFiles) {
  TempDir dir;
  const std::string folder = Folder(dir, "f", 0755);
  auto make = [&](const std::string& name) {
    const std::string p = folder + "/" + name;
    Put(p, "partial");
    return p;
  };
  const std::vector<std::string> gone{".~brenlo0123456789abcdef.tmp", ".~brenlo4242.tmp"};
  const std::vector<std::string> kept{".~brenlo my notes.tmp", ".~brenlo0123456789ABCDEF.tmp",
                                      ".~brenlo0123456789abcde.tmp", ".~brenlo12a.tmp", ".~brenlo-1.tmp",
                                      ".~brenlo.tmp", ".~brenlo0123456789abcdef.tmp.tmp"};
  for (const auto& n : gone) make(n);
  for (const auto& n : kept) make(n);
  const std::string fifo = ".~brenlocccccccccccccccc.tmp";
  const std::string device = ".~brenlodddddddddddddddd.tmp";
  const std::string folderNamed = ".~brenloeeeeeeeeeeeeeeee.tmp";
  ASSERT_EQ(mkfifo((folder + "/" + fifo).c_str(), 0600), 0);
  const bool haveDevice = mknod((folder + "/" + device).c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  fs::create_directory(folder + "/" + folderNamed);
  for (const std::string& name : Names(folder)) {
    struct timespec old[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
    utimensat(AT_FDCWD, (folder + "/" + name).c_str(), old, AT_SYMLINK_NOFOLLOW);
  }
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);

  EXPECT_EQ(Save(folder + "/x.QGW", "x"), "written");

  std::set<std::string> opened;
  alignas(inotify_event) char buf[8192];
  for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;)
    for (char* p = buf; p < buf + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      if (e->len) opened.insert(e->name);
      p += sizeof(inotify_event) + e->len;
    }
  close(watch);
  EXPECT_EQ(opened.count(fifo), 0u) << "the FIFO was opened";
  EXPECT_EQ(opened.count(device), 0u) << "the device was opened";
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert({"x.QGW", fifo, folderNamed});
  if (haveDevice) expected.insert(device);
  EXPECT_EQ(Names(folder), expected);
}

}  // namespace savefiles

namespace savefiles {

const std::string kChanged = "replaced by another program during the save";

// The files of the folder other than `keep`, with their contents.
std::map<std::string, std::string> Others(const std::string& folder, const std::string& keep) {
  std::map<std::string, std::string> out;
  for (const std::string& n : Names(folder))
    if (n != keep) out[n] = ReadWholeFile(folder + "/" + n).value_or("<unreadable>");
  return out;
}

void AsNobody() {
  if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(77);
  UseOwnStateFolder();
}

// A save in place killed before any one of its system calls, in turn, leaves what the next open
// turns into whole contents, old or new, never a mix; where it finished the write it says which
// file holds what. Its copies never pile up, and the next save goes through.
TEST(Files, ASaveInPlaceKilledBeforeAnyOfItsCallsOpensWhole) {
  TempDir dir;
  const std::string old = std::string(3000, 'o') + "\n";
  const std::string path = ColleaguesFile(dir, old);
  const std::string folder = fs::path(path).parent_path().string();
  const std::string fresh = "new\n";
  int killedAt = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("killed before call " + std::to_string(n));
    Put(path, old);
    for (const std::string& e : Names(folder))
      if (e != "shared.c") fs::remove(folder + "/" + e);
    fs::remove_all(StateFolderOf(kNobody));
    ChildResult r = RunTraced(AsNobody, [&](std::string& out) { out = Save(path, fresh); },
                              [&](int i, long) { return i == n ? CallFate{CallFate::kKill, 0} : CallFate{}; });
    if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
    ASSERT_NE(r.exitCode, 77) << "the child could not drop its privileges";
    if (r.exited) {
      EXPECT_EQ(r.output, "written");
      EXPECT_EQ(ReadWholeFile(path), fresh);
      break;
    }
    killedAt = n;
    // Whatever the killed save left of its own (its journal, the copy of the old contents, up to
    // the last step) is told at the next opening, unless the file holds the new text whole: then
    // there is nothing to tell, and what the save left is put away.
    const bool copyLeft = fs::exists(folder + "/shared.c.old~");
    const bool left = copyLeft || fs::exists(RecordOf(kNobody, path));
    const std::string before = ReadWholeFile(path).value_or("<unreadable>");
    ChildResult next = RunInChild([&](std::string& out) { out = FinishInterruptedSave(path); }, 10, true);
    const std::string now = ReadWholeFile(path).value_or("<unreadable>");
    EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes: a mix";
    if (left && before != fresh) {
      EXPECT_NE(next.output.find(path), std::string::npos) << "told nothing: " << next.output;
    }
    if (before == fresh) {
      EXPECT_EQ(next.output, "");
    }
    if (before != old && before != fresh && copyLeft) {
      EXPECT_NE(next.output.find("held before that save is kept in " + path + ".bak"), std::string::npos)
          << next.output;
    }
    // At most the copy of the old contents stays, whole, among the kept copies; nothing else the
    // save made.
    for (const auto& [name, text] : Others(folder, "shared.c")) {
      if (name.rfind(".~brenlo", 0) == 0) continue;  // a killed save's temporary: the sweep's
      if (name == "shared.c.lock~") continue;         // a killed save's turn: the next writer's to take up
      EXPECT_EQ(name, "shared.c.bak");
      EXPECT_EQ(text, old);
    }
    ChildResult again = RunInChild([&](std::string& out) { out = Save(path, "again\n"); }, 10, true);
    EXPECT_EQ(again.output, "written");
    EXPECT_EQ(ReadWholeFile(path), "again\n");
    ASSERT_LT(n, 2000) << "the save never ended";
  }
  EXPECT_GT(killedAt, 10);
}

// Each call a save in place makes on the files failing with EIO, ENOSPC, EPERM, then EINTR: the
// save says it failed (or succeeded), the file is whole, old or new, and where the file may hold
// a part of the new contents the reason names the file that holds the old ones.
TEST(Files, ASaveInPlaceWhoseCallsFailSaysWhatHoldsWhat) {
  TempDir dir;
  const std::string old = std::string(3000, 'o') + "\n";
  const std::string path = ColleaguesFile(dir, old);
  const std::string folder = fs::path(path).parent_path().string();
  const std::set<long> fileCalls{SYS_write, SYS_fsync, SYS_ftruncate, SYS_close, SYS_openat, SYS_rename,
                                 SYS_renameat, SYS_renameat2, SYS_unlinkat, SYS_read, SYS_pread64, SYS_lseek,
                                 SYS_flock, SYS_fcntl, SYS_mkdir, SYS_fremovexattr, SYS_fchmod, SYS_newfstatat,
                                 SYS_statx};
  for (int error : {EIO, ENOSPC, EPERM, EINTR}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(SystemReason(error) + " at call " + std::to_string(n));
      Put(path, old);
      for (const std::string& e : Names(folder))
        if (e != "shared.c") fs::remove(folder + "/" + e);
      fs::remove_all(StateFolderOf(kNobody));
      bool failed = false;
      ChildResult r = RunTraced(AsNobody, [&](std::string& out) { out = Save(path, "new\n"); },
                                [&](int i, long number) {
                                  if (i < n || failed || !fileCalls.count(number)) return CallFate{};
                                  failed = true;
                                  return CallFate{CallFate::kFail, error};
                                });
      if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
      ASSERT_TRUE(r.exited) << "signal " << r.signal;
      if (!failed) break;
      const std::string now = ReadWholeFile(path).value_or("<unreadable>");
      if (r.output == "written") {
        EXPECT_EQ(now, "new\n");
      } else {
        EXPECT_NE(r.output, "") << "a failure without a reason";
        if (now != old && now != "new\n") {
          EXPECT_NE(r.output.find("shared.c."), std::string::npos) << r.output;
        }
        RunInChild([&](std::string&) { FinishInterruptedSave(path); }, 10, true);
        const std::string after = ReadWholeFile(path).value_or("<unreadable>");
        EXPECT_TRUE(after == old || after == "new\n") << after.size() << " bytes: a mix";
      }
      ASSERT_LT(n, 2000);
    }
  }
}

// Two saves in place of one file take turns: one held before it cuts the file to its length
// while another user's save runs ends with one save's whole text, and both say they saved.
TEST(Files, SavesInPlaceOfOneFileTakeTurns) {
  TempDir dir;
  const std::string path = ColleaguesFile(dir, std::string(2000, 'o'));
  const std::string first = std::string(1000, 'a') + "\n", second = "second\n";
  std::optional<HeldAtItsWait> other;
  ChildResult r = RunTraced(AsNobody, [&](std::string& out) { out = Save(path, first); },
                            [&](int, long number) {
                              // The other save starts now, and is stopped at its wait for the turn.
                              if (number == SYS_ftruncate && !other) other.emplace([&] {
                                AsNobody();
                                return Save(path, second);
                              });
                              return CallFate{};
                            });
  if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
  ASSERT_TRUE(other);
  const bool waited = other->Waited();
  const std::string said = other->Finish();
  EXPECT_TRUE(waited) << "the other save never waited for its turn: " << said;
  EXPECT_EQ(r.output, "written");
  EXPECT_EQ(said, "written");
  const std::string now = ReadWholeFile(path).value_or("");
  EXPECT_TRUE(now == first || now == second) << now.size() << " bytes: a mix";
  EXPECT_EQ(now, second) << "the second save waited for the first";
  EXPECT_EQ(Names(fs::path(path).parent_path()), std::set<std::string>{"shared.c"});
}

// The copy of the old contents a save in place keeps while it runs is readable by no one the
// file is not readable by: the file's group where the saver may give it.
TEST(Files, TheCopyOfASaveInPlaceIsNoMoreReadableThanTheFile) {
  TempDir dir;
  const std::string folder = Folder(dir, "project", 0777);
  OpenToEveryone(folder);
  const gid_t team = 4242;
  const std::string path = folder + "/t.QGW";
  Put(path, "theirs\n");
  ASSERT_EQ(chown(path.c_str(), 0, team), 0);
  ASSERT_EQ(chmod(path.c_str(), 0660), 0);
  std::vector<std::string> seen;
  ChildResult r = RunTraced(
      [] {
        const gid_t groups[] = {4242};
        if (setgroups(1, groups) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(77);
      },
      [&](std::string& out) { out = Save(path, "mine\n"); },
      [&](int, long number) {
        if (number == SYS_ftruncate || number == SYS_fsync) {
          for (const std::string& n : Names(folder)) {
            if (n == "t.QGW") continue;
            const struct stat st = LStat(folder + "/" + n);
            const bool narrow = (st.st_mode & 0007) == 0 && ((st.st_mode & 0070) == 0 || st.st_gid == team);
            if (!narrow) seen.push_back(n + Fmt(" %o group %u", st.st_mode & 0777, st.st_gid));
          }
        }
        return CallFate{};
      });
  if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
  ASSERT_NE(r.exitCode, 77) << "the child could not take the group";
  EXPECT_EQ(r.output, "written");
  EXPECT_EQ(ReadWholeFile(path), "mine\n");
  EXPECT_EQ(seen, std::vector<std::string>{});
}

// A link whose size the file system reports as 0 (/proc/self/cwd) is read whole: a save through
// it from a folder whose path is longer than 256 bytes writes into that folder.
TEST(Files, ALinkIsReadWholeWhateverSizeIsReported) {
  TempDir dir;
  std::string shortFolder = dir.path().string() + "/";
  shortFolder += std::string(256 - shortFolder.size(), 's');
  ASSERT_EQ(shortFolder.size(), 256u);
  const std::string deep = shortFolder + "/" + std::string(74, 'd');
  fs::create_directories(deep);
  ChildResult r = RunInChild(
      [&](std::string& out) {
        if (chdir(deep.c_str()) != 0) return;
        out = Save("/proc/self/cwd/t.QGW", "text");
      },
      10);
  EXPECT_EQ(r.output, "written");
  EXPECT_EQ(ReadWholeFile(deep + "/t.QGW"), "text");
  EXPECT_FALSE(fs::exists(shortFolder + "/t.QGW"));
}

// A file the user may write in a folder the user may not write is refused naming the folder.
TEST(Files, AFolderTheUserMayNotWriteIsNamedAsTheReason) {
  TempDir dir;
  const std::string folder = Folder(dir, "locked", 0755);
  OpenToEveryone(folder);
  const std::string path = folder + "/w.QGW";
  Put(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ChildResult r = RunInChild([&](std::string& out) { out = Save(path, "new"); }, 10, true);
  ASSERT_EQ(r.exitCode, 0) << "the child could not drop its privileges";
  EXPECT_EQ(r.output, SystemReason(EACCES) + ": the folder " + folder + " may not be written");
  EXPECT_EQ(ReadWholeFile(path), "old");
}

// A file replaced by another program in the middle of a save (at any one of its calls) is saved
// again or refused in the program's words, never with a system reason that says nothing here.
// Where the save says it saved, its text is at the name, unless it was there whole already when
// the other program put its file there (a later write).
TEST(Files, AFileReplacedDuringTheSaveIsToldInTheProgramsWords) {
  TempDir dir;
  const std::string path = ColleaguesFile(dir, "theirs");
  const std::string folder = fs::path(path).parent_path().string();
  for (const bool fifo : {false, true}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(fifo ? "a FIFO" : "another file") + " put in its place before call " +
                   std::to_string(n));
      fs::remove(path);
      Put(path, "theirs");
      chmod(path.c_str(), 0666);
      bool done = false, wasThere = false;
      ChildResult r = RunTraced(AsNobody, [&](std::string& out) { out = Save(path, "mine"); },
                                [&](int i, long) {
                                  if (i == n) {
                                    wasThere = !fifo && ReadWholeFile(path) == "mine";
                                    const std::string other = folder + "/other";
                                    if (fifo) mkfifo(other.c_str(), 0666);
                                    else Put(other, "another program's");
                                    chmod(other.c_str(), 0666);
                                    rename(other.c_str(), path.c_str());
                                    done = true;
                                  }
                                  return CallFate{};
                                });
      if (r.exitCode == 78) GTEST_SKIP() << "tracing a child is not possible here";
      if (!done) break;
      EXPECT_TRUE(r.output == "written" || r.output == kChanged || r.output == kNotRegular) << r.output;
      if (fifo) {
        EXPECT_TRUE(S_ISFIFO(LStat(path).st_mode));
      } else if (r.output == "written" && !wasThere) {
        EXPECT_EQ(ReadWholeFile(path), "mine") << "said it saved, and the text went into a file no name holds";
      }
      ASSERT_LT(n, 2000);
    }
  }
}

}  // namespace savefiles
