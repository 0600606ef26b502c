/*
 * Checks how a Keil project is generated from the current device: the warning question, the
 * rewriting of the template, and the files written into the folder chosen in the save dialog. The
 * fixture scans a copied sample library and puts a device with known code in the first table slot.
 * A test then queues dialog answers on the scripted host, runs the generator and compares the
 * requests, messages and files left behind. The device table, current device, warning count and
 * project paths are globals shared with the tested code, so tests that raise the warning count set
 * it back to 0.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "app/Generate.h"
#include "app/Library.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "tests/support/LibraryFixture.h"

namespace fs = std::filesystem;

namespace {

// A device that fills every section, so each generated file has content of its own.
class FillingDevice : public CDev_Parent {
 public:
  // Later tests look these strings up word for word: void T0_init() must come out among the
  // peripheral routines and void INT_T0() interrupt 1 among the interrupt routines. Change them
  // here and the section tests must change too.
  bool GenerateCode() override {
    DeclareFunction("void T0_init()", "timer 0");
    AddMainCall("T0_init();", "timer 0");
    AddCodeLine("mode", FuncHeader("void T0_init()"), "TMOD = 0x01;");
    AddSectionFunctionLine("void INT_T0() interrupt 1", SECTION_INTERRUPTS, FuncHeader("void INT_T0() interrupt 1"));
    return true;
  }
};

// The sample library scanned, its first device replaced by FillingDevice and made current.
class Generation : public ::testing::Test {
 protected:
  void SetUp() override {
    lib.CopySampleLibrary();
    // Fatal on purpose: the rest of the set-up reads deviceTable[0], which the scan has to fill
    // first.
    ASSERT_TRUE(lib.Scan().empty());
    // The first device's own group folder holds the templates these tests rewrite and compare.
    base = "Library/" + fs::path(deviceTable[0]->libraryFolder).filename().string() + "/";
    lib.Write(base + "default.Uv2", kTemplate);
    auto d = std::make_unique<FillingDevice>();
    // A reference to the device the table still holds. Everything needed must be copied before the
    // new device takes the slot, because that assignment gives the old one up.
    CDev_Parent& old = *deviceTable[0];
    d->headerName = old.headerName;
    d->libraryFolder = old.libraryFolder;
    d->SetDeviceInfo(old.deviceName, old.packageName, old.pinCount);
    deviceTable[0] = std::move(d);
    currentDevice = 0;
    fs::create_directories(GetProjectFolder());
    // The name proposed for a first generation comes from this path: proj.QGX leads to proj.Uv2.
    projectFilePath = MakeProjectPath("proj", ".QGX");
    workDataFilePath = MakeProjectPath("proj", ".QGW");
    // The grid is made active and loaded before the refresh, which comes last so that it works on
    // the replaced device and the new paths.
    SetActiveGrid(&grid);
    dev().LoadDeviceIntoGrid(&grid);
    RefreshAll();
    out = lib.Path("out");
    // Starts out empty, so a test can prove that nothing was written with a plain is_empty check.
    fs::create_directories(out);
  }
  CDev_Parent& dev() { return *deviceTable[0]; }
  ScriptedHost& host() { return lib.host(); }

  // Two File lines and one OutName line: the first File line turns into the file list, the second
  // disappears, and the x gives way to the project name. The Target line must pass through
  // unchanged.
  static constexpr const char* kTemplate = "Target (T)\nFile 1,1,<.\\a.c><a.c> 0x0\nFile 1,1,<.\\b.c><b.c> 0x0\n OutName (x)\n";
  LibraryFixture lib;
  CPropertyGrid grid;
  // A full path without a slash at its end, for the dialog answers. The lib helpers reach the same
  // folder as "out/...", relative to the fixture's root.
  std::string out;
  // Relative to the fixture's root and ending in a slash, so a file name can be added directly for
  // lib.Read and lib.Write.
  std::string base;
};

// With no warnings the gate returns true and asks nothing. Otherwise its result is the answer
// given, and the wording changes between one warning and several.
TEST(Generate, WarningGateTexts) {
  struct Case {
    int count;
    std::optional<bool> answer;  // nothing: no question expected
    bool result;
    const char* question;
  } cases[] = {
      {0, std::nullopt, true, ""},
      {1, true, true, "There is a warning\nthat you have to correct.\n\nContinue anyway ? (Y/N)"},
      {1, false, false, "There is a warning\nthat you have to correct.\n\nContinue anyway ? (Y/N)"},
      {3, true, true, "There are 3 warnings\nthat you have to correct.\n\nContinue anyway ? (Y/N)"},
  };
  for (const Case& c : cases) {
    // A new host for each case, so the count of questions starts at zero and no answer is left
    // over from the case before.
    ScopedScriptedHost h;
    warningCount = c.count;
    if (c.answer) h.host.yesNoAnswers.push_back(*c.answer);
    EXPECT_EQ(ConfirmWarnings(), c.result) << c.count;
    if (c.answer) {
      ASSERT_EQ(h.host.questions.size(), 1u);
      EXPECT_EQ(h.host.questions[0].text, c.question);
    } else {
      EXPECT_TRUE(h.host.questions.empty());
    }
  }
  // The count is global; left above zero it would make the gate ask in tests that expect no
  // question.
  warningCount = 0;
}

// One rewriting rule as text in and text out. The project name is the same in all cases, and
// single chooses between the two-entry and the four-entry file list.
struct TemplateCase {
  const char* what;
  std::string templ;
  bool single;
  std::string expected;
};

class KeilTemplate : public ::testing::TestWithParam<TemplateCase> {};

// The rewriting works on strings alone, so these cases need neither the library fixture nor a
// host.
TEST_P(KeilTemplate, Rewrite) {
  const TemplateCase& c = GetParam();
  EXPECT_EQ(RewriteKeilTemplate(c.templ, "Proj", c.single), c.expected) << c.what;
}

// Only sources are listed. The register header and func_def.h are also written to the folder, but
// they get no File line.
const std::string kSingleList = "File 1,2,<.\\startup.a51><startup.a51> 0x0\nFile 1,1,<.\\main.c><main.c> 0x0\n";
// Built from the list above, so it must stay below it: strings at namespace scope in one source
// file are initialised in the order they are defined.
const std::string kMultiList = kSingleList +
                               "File 1,1,<.\\interrupt.c><interrupt.c> 0x0\nFile 1,1,<.\\peripheral.c><peripheral.c> 0x0\n";

// File counts as a whole word in exactly this letter case, after optional blanks: "\tFile(2)"
// matches, "Files" and "FILE y" do not. OutName lines come out with one blank in front, however
// many they had. In the last case the first 510 characters form a piece without a line end; the
// next piece, "File y", then counts as a line start and is replaced, so the list follows the x
// characters directly.
INSTANTIATE_TEST_SUITE_P(
    Rules, KeilTemplate,
    ::testing::Values(
        TemplateCase{"first File line becomes the list, later ones dropped",
                     "A\nFile 1,1,<x>\nB\n\tFile(2)\nC\n", true, "A\n" + kSingleList + "B\nC\n"},
        TemplateCase{"multi-file list", "File x\n", false, kMultiList},
        TemplateCase{"no File line, no list", "A\nFiles\nfile x\nFILE y\n", true, "A\nFiles\nfile x\nFILE y\n"},
        TemplateCase{"OutName with blanks before it", "   OutName (old)\nOutName(old2)\n", true,
                     " OutName (Proj)\n OutName (Proj)\n"},
        TemplateCase{"outname in other letter case is copied", " outName (old)\n", true, " outName (old)\n"},
        TemplateCase{"empty and blank lines copied", "\n  \t\n", true, "\n  \t\n"},
        TemplateCase{"last line without line end still handled", "A\n OutName (x)", true, "A\n OutName (Proj)\n"},
        TemplateCase{"CR LF template keeps CR LF", "A\r\nFile x\r\n OutName (x)\r\n", true,
                     "A\r\nFile 1,2,<.\\startup.a51><startup.a51> 0x0\r\nFile 1,1,<.\\main.c><main.c> 0x0\r\n"
                     " OutName (Proj)\r\n"},
        TemplateCase{"a line longer than 510 is read in pieces", std::string(510, 'x') + "File y\n", true,
                     std::string(510, 'x') + kSingleList}));

// No answer is queued, which the scripted host treats as a cancelled dialog; the request it
// recorded still shows what was proposed.
TEST_F(Generation, FirstGenerationProposesTheProjectFolderAndName) {
  EXPECT_FALSE(GenerateProject());  // cancelled
  ASSERT_EQ(host().saveRequests.size(), 1u);
  EXPECT_EQ(host().saveRequests[0].folder, GetProjectFolder());
  EXPECT_EQ(host().saveRequests[0].fileName, "proj.Uv2");
  EXPECT_EQ(host().saveRequests[0].defaultExtension, "Uv2");
  EXPECT_EQ(host().saveRequests[0].filter, "KEIL project (*.Uv2)");
  // Cancelling must not store a path in the device, since a stored one would take the place of the
  // project folder in the next proposal.
  EXPECT_EQ(dev().KEIL_prjPath, "");
  EXPECT_TRUE(fs::is_empty(out));
}

// The order of preference for the proposal. A folder and name kept in the device win over the
// project path, so /p/proj.QGX is ignored in the first case. Without them the project path
// supplies both, and without that too the project folder and NoName are used.
TEST_F(Generation, PresetsFromTheDeviceOrNoName) {
  struct Case {
    std::string path, file, projectPath, folder, name;
  } cases[] = {
      {"/x/y", "keil", "/p/proj.QGX", "/x/y", "keil.Uv2"},
      {"", "", "", GetProjectFolder(), "NoName.Uv2"},
      {"", "", "/p/name.qgx", "/p", "name.qgx.Uv2"},  // only ".QGX" in that letter case is removed
  };
  for (const Case& c : cases) {
    dev().KEIL_prjPath = c.path;
    dev().KEIL_prjFile = c.file;
    projectFilePath = c.projectPath;
    // The host lives as long as the fixture, so the request of the case before has to go.
    host().saveRequests.clear();
    GenerateProject();
    ASSERT_EQ(host().saveRequests.size(), 1u);
    EXPECT_EQ(host().saveRequests[0].folder, c.folder);
    EXPECT_EQ(host().saveRequests[0].fileName, c.name);
  }
}

TEST_F(Generation, SingleFileSetEqualsThePreviewsAndTheTemplateIsRewritten) {
  // Left as if by an earlier multi-file generation. Single-file mode does not write interrupt.c,
  // and it must neither delete nor change the one it finds.
  lib.Write("out/interrupt.c", "stale");
  host().saveAnswers.push_back(out + "/Keil");  // no extension chosen
  EXPECT_TRUE(GenerateProject());
  EXPECT_TRUE(host().messages.empty());
  EXPECT_EQ(dev().KEIL_prjPath, out);
  // Kept without the extension, which is added again when the next dialog is filled in: "keil" is
  // proposed as "keil.Uv2".
  EXPECT_EQ(dev().KEIL_prjFile, "Keil");
  EXPECT_EQ(lib.Read("out/Keil.Uv2"), "Target (T)\n" + kSingleList + " OutName (Keil)\n");
  // The generated files must match the text GeneratedFileText gives, while startup.a51 and the
  // register header are copied unchanged from the library.
  for (const char* f : {"func_def.h", "main.c"}) EXPECT_EQ(lib.Read(std::string("out/") + f), GeneratedFileText(f)) << f;
  EXPECT_EQ(lib.Read("out/interrupt.c"), "stale");
  EXPECT_FALSE(lib.Exists("out/peripheral.c"));
  EXPECT_EQ(lib.Read("out/startup.a51"), lib.Read(base + "startup.a51"));
  EXPECT_EQ(lib.Read("out/" + dev().headerName), lib.Read(base + dev().headerName));
}

TEST_F(Generation, SingleFileMainHoldsEverySectionInOrder) {
  std::vector<std::string> lines = GeneratedFileLines("main.c");
  // Gives the index of the first line equal to the whole text, or -1. Because whole lines are
  // compared, the call T0_init(); in main is not mistaken for the routine's head void T0_init().
  auto at = [&](const std::string& l) {
    auto it = std::find(lines.begin(), lines.end(), l);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
  };
  int header = at("// Main program routine"), include = at("#include\t\"func_def.h\""), main = at("void main()"),
      intr = at("// interrupt routines"), routine = at("void INT_T0() interrupt 1"),
      per = at("// peripheral setting routines"), init = at("void T0_init()");
  // This also proves that each line was found: a missing one is -1, and as the first index must be
  // at least 0, the comparison with its left neighbour fails.
  EXPECT_TRUE(header >= 0 && header < include && include < main && main < intr && intr < routine && routine < per &&
              per < init)
      << header << " " << include << " " << main << " " << intr << " " << routine << " " << per << " " << init;
}

TEST_F(Generation, MultiFileSetSplitsTheSections) {
  B_isSingle = false;
  // The set-up refreshed while single-file mode was on, so the change of mode needs a refresh of
  // its own.
  RefreshAll();
  GeneratedFiles files = BuildGeneratedFiles();
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.first);
  EXPECT_EQ(names, (std::vector<std::string>{"func_def.h", "main.c", "interrupt.c", "peripheral.c"}));
  // Looks for the name followed by an opening brace on the next line, that is the definition. The
  // name alone would also match the call, which stays in main.c.
  EXPECT_EQ(GeneratedFileText("main.c").find("T0_init()\n{"), std::string::npos);
  EXPECT_NE(GeneratedFileText("peripheral.c").find("void T0_init()"), std::string::npos);
  EXPECT_EQ(GeneratedFileLines("interrupt.c").front(), "//======================================================");
  // An unknown name gives no lines, and the lookup ignores letter case.
  EXPECT_TRUE(GeneratedFileLines("other.c").empty());
  EXPECT_EQ(GeneratedFileText("MAIN.C"), GeneratedFileText("main.c"));

  host().saveAnswers.push_back(out + "/multi.Uv2");
  EXPECT_TRUE(GenerateProject());
  // The texts were built before the generation, so this compares the files on disk with what was
  // previewed.
  for (const auto& [name, text] : files) EXPECT_EQ(lib.Read("out/" + name), text) << name;
  EXPECT_EQ(lib.Read("out/multi.Uv2"), "Target (T)\n" + kMultiList + " OutName (multi)\n");
}

// The template is needed before anything is written, so a missing one leaves the output folder
// empty instead of half filled.
TEST_F(Generation, MissingTemplateIsReportedAndNothingWritten) {
  fs::remove(lib.Path(base + "default.Uv2"));
  host().saveAnswers.push_back(out + "/p.Uv2");
  EXPECT_FALSE(GenerateProject());
  ASSERT_EQ(host().messages.size(), 1u);
  EXPECT_EQ(host().messages[0].text, "Could not open file.\n" + (fs::path(dev().libraryFolder) / "default.Uv2").string());
  EXPECT_TRUE(fs::is_empty(out));
}

// A library folder whose template cannot even be looked at (a link loop, a name over the file
// system's limit, a folder the user may not enter): reported like a missing template, and the
// program goes on, whether or not the chosen Keil folder can be written.
TEST_F(Generation, TemplateThatCannotBeExaminedIsReportedLikeAMissingOne) {
  // The link points to its own name in the same folder, so resolving it never ends and the system
  // reports an error instead of "not found".
  fs::create_directory_symlink("loop", lib.Path("loop"));
  for (const std::string& folder : {lib.Path("loop"), lib.Path(std::string(300, 'n'))}) {
    // The second choice has no existing folder either. The template's error must still be the one
    // message shown, not a list of failed writes.
    for (const std::string& chosen : {out + "/p.Uv2", out + "/missing-folder/p.Uv2"}) {
      SCOPED_TRACE(folder.substr(0, 80) + " -> " + chosen);
      host().messages.clear();
      dev().libraryFolder = folder;
      host().saveAnswers.push_back(chosen);
      EXPECT_FALSE(GenerateProject());
      std::vector<std::string> shown;
      for (const auto& m : host().messages) shown.push_back(m.text);
      // Comparing the whole list also catches a second message.
      EXPECT_EQ(shown, std::vector<std::string>{"Could not open file.\n" + (fs::path(folder) / "default.Uv2").string()});
      EXPECT_TRUE(fs::is_empty(out));
    }
  }
}

// The same with real permissions: a library folder the user may not enter. Run in a child that
// has given up root, since root enters every folder.
TEST_F(Generation, TemplateInAFolderTheUserMayNotEnterIsReported) {
  std::string locked = lib.Path("locked");
  lib.Write("locked/default.Uv2", kTemplate);
  // Locked after the template was written into it, since the lock would stop a user other than
  // root from writing there.
  fs::permissions(locked, fs::perms::none);
  dev().libraryFolder = locked;
  host().saveAnswers.push_back(out + "/p.Uv2");
  // The child gives up the group before the user, because without root it could no longer change
  // its group. It exits with 0 when the one expected message came, 1 when not, and 3 when it could
  // not drop root. Using _exit skips the destructors, so the child does not clean up files the
  // parent still uses.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        bool generated = GenerateProject();
        bool told = host().messages.size() == 1 &&
                    host().messages[0].text == "Could not open file.\n" + (fs::path(locked) / "default.Uv2").string();
        _exit(!generated && told ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Opened again so that the folder can be entered and removed afterwards.
  fs::permissions(locked, fs::perms::owner_all);
}

// A failed file does not stop the others. Each is tried, and one message lists the failures in
// writing order: project, startup.a51, register header, func_def.h, main.c.
TEST_F(Generation, WriteFailuresAreReportedWithTheSystemsReason) {
  host().saveAnswers.push_back(out + "/missing-folder/p.Uv2");
  EXPECT_FALSE(GenerateProject());
  ASSERT_EQ(host().messages.size(), 1u);
  const std::string missing = out + "/missing-folder";
  EXPECT_EQ(host().messages[0].text, "Could not write file(s) :\nFolder : " + missing + "\np.Uv2 : " +
                                         SystemReason(ENOENT) + "\nstartup.a51 : " + SystemReason(ENOENT) + "\n" +
                                         dev().headerName + " : " + SystemReason(ENOENT) + "\nfunc_def.h : " +
                                         SystemReason(ENOENT) + "\nmain.c : " + SystemReason(ENOENT));

  // The register header is missing from the library: the rest is written, the header named
  // with the library file that could not be read.
  std::string header = FindLibraryFile(dev().libraryFolder, dev().headerName);
  // The path was looked up beforehand, while the file still existed to be found.
  fs::remove(header);
  host().messages.clear();
  host().saveAnswers.push_back(out + "/p.Uv2");
  EXPECT_FALSE(GenerateProject());
  ASSERT_EQ(host().messages.size(), 1u);
  // A failure to read names the library file before the reason; a failure to write gives the
  // reason alone.
  EXPECT_EQ(host().messages[0].text,
            "Could not write file(s) :\nFolder : " + out + "\n" + dev().headerName + " : " + header + ": " +
                SystemReason(ENOENT));
  EXPECT_TRUE(lib.Exists("out/main.c"));

  // A folder where a generated file goes: that file is named with its reason, the others written.
  lib.Write(base + dev().headerName, "// header\n");
  fs::remove(lib.Path("out/main.c"));
  // The entry inside keeps the folder from being empty, and shows afterwards that the folder was
  // not removed to make room for the file.
  fs::create_directories(lib.Path("out/main.c/inside"));
  host().messages.clear();
  host().saveAnswers.push_back(out + "/p.Uv2");
  EXPECT_FALSE(GenerateProject());
  ASSERT_EQ(host().messages.size(), 1u);
  EXPECT_EQ(host().messages[0].text, "Could not write file(s) :\nFolder : " + out + "\nmain.c : " + SystemReason(EISDIR));
  EXPECT_TRUE(lib.Exists("out/" + dev().headerName));
  EXPECT_TRUE(lib.Exists("out/main.c/inside"));
}

// A read-only output folder (for a user that permissions apply to: a child that gave up root)
// names the folder and every file, each tried. A source the engineer made read-only is not
// replaced and is named; the others are written.
TEST_F(Generation, ReadOnlyFolderAndReadOnlyFilesAreNamed) {
  // Others may list and enter the folder but not create files in it, which is what the child meets
  // after changing user.
  fs::permissions(out, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                           fs::perms::group_read | fs::perms::group_exec);
  // The child must be able to pass through each folder above out. The walk stops at the temporary
  // folder, or at the root if out does not lie below it.
  for (fs::path p = out; p != fs::temp_directory_path() && p != p.root_path(); p = p.parent_path())
    fs::permissions(p, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  fs::permissions(dev().libraryFolder, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  // The library files must be readable for the child; otherwise the template's error would come
  // first and the writes would never be tried.
  for (const auto& e : fs::directory_iterator(dev().libraryFolder))
    fs::permissions(e.path(), fs::perms::others_read, fs::perm_options::add);
  host().saveAnswers.push_back(out + "/p.Uv2");
  const std::string denied = SystemReason(EACCES);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        bool generated = GenerateProject();
        bool told = host().messages.size() == 1 &&
                    host().messages[0].text == "Could not write file(s) :\nFolder : " + out + "\np.Uv2 : " + denied +
                                                   "\nstartup.a51 : " + denied + "\n" + dev().headerName + " : " +
                                                   denied + "\nfunc_def.h : " + denied + "\nmain.c : " + denied;
        _exit(!generated && told ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");

  lib.Write("out/main.c", "// my own code\n");
  // No one has a write bit now. Root could write all the same, so the refusal has to come from the
  // program's own look at the permissions, and the reason is the program's text instead of the
  // system's.
  fs::permissions(out + "/main.c", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The child took its answer from its own copy of the queue, so the earlier one is still waiting
  // here. Both name the same path, so it does not matter which is used.
  host().saveAnswers.push_back(out + "/p.Uv2");
  EXPECT_FALSE(GenerateProject());
  ASSERT_EQ(host().messages.size(), 1u);
  EXPECT_EQ(host().messages[0].text,
            "Could not write file(s) :\nFolder : " + out + "\nmain.c : " + std::string(kReadOnlyReason));
  EXPECT_EQ(lib.Read("out/main.c"), "// my own code\n");
  EXPECT_TRUE(lib.Exists("out/func_def.h"));
  EXPECT_TRUE(lib.Exists("out/p.Uv2"));
}

// In an output folder everybody may write (sticky, as /tmp is), a FIFO left in a file's place and
// another user's link are each named with the reason and left as they are; the other files are
// written.
TEST_F(Generation, SpecialFilesAndOtherUsersLinksAreNamedAndLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's link needs root to make";
  fs::permissions(out, fs::perms::all | fs::perms::sticky_bit);
  // Opening a FIFO for writing normally waits for a reader, so the program has to notice the
  // file's kind first or this test would hang.
  ASSERT_EQ(mkfifo((out + "/func_def.h").c_str(), 0644), 0);
  lib.Write("private/mine.c", "// only root writes here\n");
  fs::create_symlink(lib.Path("private/mine.c"), out + "/main.c");
  // lchown changes the link itself and leaves its target with root, so link and target have
  // different owners.
  ASSERT_EQ(lchown((out + "/main.c").c_str(), 65534, 65534), 0);
  host().saveAnswers.push_back(out + "/p.Uv2");
  EXPECT_FALSE(GenerateProject());
  ASSERT_EQ(host().messages.size(), 1u);
  EXPECT_EQ(host().messages[0].text, "Could not write file(s) :\nFolder : " + out +
                                         "\nfunc_def.h : not a regular file\nmain.c : a link of another user in a "
                                         "shared folder");
  struct stat st {};
  // lstat looks at the entry itself, so this shows that the FIFO was not replaced.
  EXPECT_EQ(lstat((out + "/func_def.h").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(fs::is_symlink(out + "/main.c"));
  // Writing through the link would have changed this file, which the link's owner did not create.
  EXPECT_EQ(lib.Read("private/mine.c"), "// only root writes here\n");
  EXPECT_TRUE(lib.Exists("out/p.Uv2"));
  EXPECT_TRUE(lib.Exists("out/" + dev().headerName));
}

// Here source and destination are the same files. A copy that emptied its destination before
// reading would lose the header, so its text is kept beforehand for comparison.
TEST_F(Generation, WritingIntoTheLibraryFolderKeepsItsFiles) {
  std::string header = lib.Read(base + dev().headerName);
  host().saveAnswers.push_back(dev().libraryFolder + "/default.Uv2");
  EXPECT_TRUE(GenerateProject());
  EXPECT_TRUE(host().messages.empty());
  EXPECT_EQ(lib.Read(base + dev().headerName), header);
  // The project named "default" replaced its template whole, never a truncated copy.
  EXPECT_EQ(lib.Read(base + "default.Uv2"), "Target (T)\n" + kSingleList + " OutName (default)\n");
}

// A UvProj file beside the written project is opened in preference to it. If that fails, the Uv2
// file is tried, and the message comes once, after both have failed.
TEST_F(Generation, CallKeilOpensTheWrittenProject) {
  struct Case {
    bool uvprojPresent;
    bool openWorks;
    std::vector<std::string> opened;
    std::vector<std::string> messages;
  };
  std::string uv2 = out + "/k.Uv2", uvproj = out + "/k.UvProj";
  Case cases[] = {
      {false, true, {uv2}, {}},
      {true, true, {uvproj}, {}},
      {true, false, {uvproj, uv2}, {"Can not execute KEIL-C properly!"}},
  };
  for (const Case& c : cases) {
    // An earlier case may have left this file, which would change what is opened here.
    fs::remove(uvproj);
    if (c.uvprojPresent) lib.Write("out/k.UvProj", "x");
    host().opened.clear();
    host().messages.clear();
    // Gives the same result for whatever path is opened, so in the last case both attempts fail.
    host().openResult = [&](std::string_view) { return c.openWorks; };
    host().saveAnswers.push_back(uv2);
    OnCallKeil();
    EXPECT_EQ(host().opened, c.opened);
    std::vector<std::string> shown;
    for (const auto& m : host().messages) shown.push_back(m.text);
    EXPECT_EQ(shown, c.messages);
  }
}

// Neither a "no" at the question nor a cancelled dialog is an error: nothing is opened and no
// message appears.
TEST_F(Generation, CallKeilStopsAtTheWarningGateAndTheDialog) {
  warningCount = 2;
  host().yesNoAnswers.push_back(false);
  OnCallKeil();
  EXPECT_TRUE(host().saveRequests.empty());
  warningCount = 0;
  OnCallKeil();  // dialog cancelled
  // The count covers both calls, so it also confirms that the first one stopped before the dialog.
  EXPECT_EQ(host().saveRequests.size(), 1u);
  EXPECT_TRUE(host().opened.empty());
  EXPECT_TRUE(host().messages.empty());
}

// After a "yes" the generation goes on as usual, with one question and the project written.
TEST_F(Generation, GenerateSourceAsksFirstWithWarnings) {
  warningCount = 1;
  host().yesNoAnswers.push_back(true);
  host().saveAnswers.push_back(out + "/g.Uv2");
  OnGenerateSource();
  EXPECT_EQ(host().questions.size(), 1u);
  EXPECT_TRUE(lib.Exists("out/g.Uv2"));
  warningCount = 0;
}

// The library is not scanned here, so no device is current. Each entry point must return at once,
// before it shows a dialog or a message.
TEST(Generate, NothingWithoutACurrentDevice) {
  LibraryFixture lib;
  EXPECT_FALSE(GenerateProject());
  EXPECT_FALSE(WriteKeilProject(lib.start(), "x"));
  EXPECT_TRUE(WriteProjectFiles(lib.start()).empty());
  OnCallKeil();
  EXPECT_TRUE(lib.host().saveRequests.empty());
  EXPECT_TRUE(lib.host().messages.empty());
}

}  // namespace
