/*
 * Checks how a scan of the "Library" folder turns Package.txt lists into entries of the global
 * device table, and which messages faulty input gives. A typical test writes files through
 * LibraryFixture, calls Scan(), then compares the filled table and the returned messages with
 * exact expectations. The table, currentDevice, the start folder and the program folder are state
 * shared outside the fixture, so the order of setting folders, scanning and looking at the table
 * matters. Small format rules are rows of one parameterized test; limits, folder lookup, gathered
 * faults and unreadable files have tests of their own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "app/Library.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "tests/support/LibraryFixture.h"

namespace fs = std::filesystem;

namespace {

// The checked at() reports a bad index by exception rather than reading past the table; a negative
// index becomes a huge size_t and fails the same way.
CDev_Parent& Dev(int i) { return *deviceTable.at(static_cast<size_t>(i)); }

struct DeviceExpect {
  std::string name, package;
  int pins;
};

// Copies the table in its own order, so comparing the result checks the reading order of the
// devices as well as their values. Call it after Scan(): it is a snapshot and doesn't follow later
// changes.
std::vector<DeviceExpect> TableContents() {
  std::vector<DeviceExpect> out;
  for (const auto& d : deviceTable) out.push_back({d->deviceName, d->packageName, d->pinCount});
  return out;
}

// EXPECT_EQ on vectors of DeviceExpect needs this operator and, for readable failures, PrintTo
// below. Both are found by argument-dependent lookup, so they must stay in the namespace of
// DeviceExpect.
bool operator==(const DeviceExpect& a, const DeviceExpect& b) {
  return a.name == b.name && a.package == b.package && a.pins == b.pins;
}
void PrintTo(const DeviceExpect& d, std::ostream* os) { *os << d.name << "/" << d.package << "/" << d.pins; }

// One row of the format table: text is written to Package.txt as it stands, devices and messages
// must match completely and in order, and what only labels a failure.
struct PackageCase {
  const char* what;
  std::string text;
  std::vector<DeviceExpect> devices;
  std::vector<std::string> messages;
};

class PackageText : public ::testing::TestWithParam<PackageCase> {};

TEST_P(PackageText, ReadsDevicesAsTheFormatSays) {
  LibraryFixture lib;
  const PackageCase& c = GetParam();
  lib.Write("Library/dev_A/Package.txt", c.text);
  std::vector<std::string> shown = lib.Scan();
  EXPECT_EQ(TableContents(), c.devices) << c.what;
  EXPECT_EQ(shown, c.messages) << c.what;
}

// With the "; " before it this makes 511 characters, so the '*' that follows is the 512th and
// opens the second piece. One character fewer and the '*' would end the comment piece, losing the
// device.
const std::string kLong(509, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rules, PackageText,
    ::testing::Values(
        PackageCase{"comments and blank lines", "; comment\n\n   \n*Tavel01.h Dev1 8 DIP\n;*Tavel02.h Dev2 8 DIP\n",
                    {{"Dev1", "DIP", 8}}, {}},
        PackageCase{"commas and tabs separate like blanks", "*Tavel01.h,Dev1,\t8,,DIP\n", {{"Dev1", "DIP", 8}}, {}},
        PackageCase{"further tokens ignored", "*Tavel01.h Dev1 8 DIP extra words\n", {{"Dev1", "DIP", 8}}, {}},
        PackageCase{"pin count with trailing letters", "*Tavel01.h Dev1 8pins DIP\n", {{"Dev1", "DIP", 8}}, {}},
        PackageCase{"fewer tokens: refused", "*Tavel01.h Dev1 8\n", {},
                    {"Device line is incomplete : *Tavel01.h Dev1 8", "No device information !\n"}},
        PackageCase{"package the device cannot lay out: refused", "*Tavel01.h Dev1 8 NOPKG\n*Tavel01.h Dev2 0 DIP\n", {},
                    {"The device library has 2 faulty device lines:\n"
                     "dev_A/Package.txt line 1 : Undefiened package type found. Dev1 - 8 NOPKG\n"
                     "dev_A/Package.txt line 2 : Undefiened package type found. Dev2 - 0 DIP",
                     "No device information !\n"}},
        PackageCase{"last line without line end", "*Tavel01.h Dev1 8 DIP", {{"Dev1", "DIP", 8}}, {}},
        PackageCase{"CRLF like LF", "*Tavel01.h Dev1 8 DIP\r\n1 P00/AN0\r\n", {{"Dev1", "DIP", 8}}, {}},
        PackageCase{"variants are separate entries", "*Tavel01.h Dev1 8 DIP\n*Tavel01.h Dev1 20 SOP\n",
                    {{"Dev1", "DIP", 8}, {"Dev1", "SOP", 20}}, {}},
        PackageCase{"overlong line read in pieces: the second piece is a line of its own",
                    "; " + kLong + "*Tavel01.h Dev1 8 DIP\n", {{"Dev1", "DIP", 8}}, {}},
        PackageCase{"names cut to 31 characters", "*Tavel01.h " + std::string(40, 'N') + " 8 DIP\n",
                    {{std::string(31, 'N'), "DIP", 8}}, {}},
        PackageCase{"header name with a folder part is refused",
                    "*Tavel01.h Dev1 8 DIP\n*../x.h Dev2 8 DIP\n1 P00\n*sub/Tavel01.h Dev3 8 DIP\n",
                    {{"Dev1", "DIP", 8}},
                    {"The device library has 2 faulty device lines:\n"
                     "dev_A/Package.txt line 2 : Header name is not a plain file name : ../x.h\n"
                     "dev_A/Package.txt line 4 : Header name is not a plain file name : sub/Tavel01.h"}},
        PackageCase{"unknown header name", "*Zz99.h Dev1 8 DIP\n", {{"Dev1", "DIP", 8}}, {"Unknown header name : Zz99.h"}},
        PackageCase{"pin count error spoils the rest of the file",
                    "*Tavel01.h Dev1 8 DIP\n*Tavel01.h Dev2 x8 DIP\n*Tavel01.h Dev3 8 DIP\n",
                    {{"Dev1", "DIP", 8}}, {"pin count error !\nDev2 pin string = x8"}},
        PackageCase{"only pins and comments", "1 P00\n2 P01\n", {}, {"No device information !\n"}},
        PackageCase{"empty file", "", {}, {"No device information !\n"}}));

TEST(Library, PinLinesNameTheLatestDeviceOnly) {
  LibraryFixture lib;
  // Each line is one rule: a pin line before the first device is dropped, "2" has no name and
  // leaves pin 2 empty, "ignored" is a further token, pin 9 lies outside a 4-pin package, and the
  // last line has no line end.
  lib.Write("Library/dev_A/Package.txt",
            "1 P99/LOST\n*Tavel01.h Dev1 4 DIP\n1 P00/AN0\n2\n3 VDD ignored\n9 P17\n*Tavel01.h Dev2 4 DIP\n4 P03");
  lib.Scan();
  // ASSERT rather than EXPECT, because the lines below index both devices.
  ASSERT_EQ(DeviceCount(), 2);
  // "P00/AN0" is split at the slash, and function 1 is the second name, so functions count from 0
  // while pin lines count from 1.
  EXPECT_EQ(Dev(0).GetPinFunctionName(NameIndex(1), 1), "AN0");
  EXPECT_EQ(std::string(Dev(0).GetPin(2)->functionNames), "");
  EXPECT_EQ(std::string(Dev(0).GetPin(3)->functionNames), "VDD");
  EXPECT_EQ(Dev(0).GetPin(1)->direction, 1);  // port pins start as outputs
  EXPECT_EQ(std::string(Dev(1).GetPin(4)->functionNames), "P03");
  EXPECT_EQ(std::string(Dev(1).GetPin(1)->functionNames), "");
  EXPECT_EQ(Dev(0).headerName, "Tavel01.h");
  // Compared as paths, element by element, so a doubled separator would not make a difference.
  EXPECT_EQ(fs::path(Dev(0).libraryFolder), fs::path(lib.Path("Library/dev_A")));
}

TEST(Library, PinCountErrorIsConfinedToItsFile) {
  LibraryFixture lib;
  lib.Write("Library/dev_A/Package.txt", "*Tavel01.h DevA 8 DIP\n*Tavel01.h DevB ?? DIP\n1 P00\n");
  lib.Write("Library/dev_B/Package.txt", "*Tavel01.h DevC 8 DIP\n");
  std::vector<std::string> shown = lib.Scan();
  EXPECT_EQ(TableContents(), (std::vector<DeviceExpect>{{"DevA", "DIP", 8}, {"DevC", "DIP", 8}}));
  EXPECT_EQ(shown, std::vector<std::string>{"pin count error !\nDevB pin string = ??"});
  // The result tells whether the file was read through: false for a pin count error and for a
  // missing file. The direct reads stand after the table checks so that they can't disturb them.
  EXPECT_FALSE(ReadPackageFile(lib.Path("Library/dev_A")));
  EXPECT_TRUE(ReadPackageFile(lib.Path("Library/dev_B")));
  EXPECT_FALSE(ReadPackageFile(lib.Path("Library/dev_missing")));
}

TEST(Library, LetterCaseOfFoldersAndFileAndSortedOrder) {
  LibraryFixture lib;
  // Both folder names begin with 'D', so the second letter decides: 'E' (69) sorts before 'e'
  // (101), which puts DEV_b ahead of Dev_a although b follows a.
  lib.Write("LIBRARY/DEV_b/package.TXT", "*Tavel01.h Second 8 DIP\n");
  lib.Write("LIBRARY/Dev_a/PACKAGE.txt", "*Tavel01.h First 8 DIP\n");
  // Passed over in silence: this folder lacks the "dev_" prefix, and the next entry has the prefix
  // but is a plain file.
  lib.Write("LIBRARY/other/Package.txt", "*Tavel01.h Ignored 8 DIP\n");
  lib.Write("LIBRARY/dev_file", "not a folder");
  EXPECT_TRUE(lib.Scan().empty());
  EXPECT_EQ(TableContents(), (std::vector<DeviceExpect>{{"Second", "DIP", 8}, {"First", "DIP", 8}}))
      << "sorted by name: 'D' < 'd'";
}

TEST(Library, MissingOrEmptyLibrary) {
  {
    LibraryFixture lib;
    // The second line names the library folder looked for.
    const std::string missing = "Library folder is not exist !\n" + lib.Path("Library") + "\n";
    EXPECT_EQ(lib.Scan(), std::vector<std::string>{missing});
    lib.Write("Library.txt", "a file, not the folder");
    EXPECT_EQ(lib.Scan(), std::vector<std::string>{missing});
    // A start folder that doesn't exist is handled like one without a library; the message names
    // the new place, so the folder is looked up again at each scan.
    SetStartFolder(lib.Path("gone"));
    EXPECT_EQ(lib.Scan(), std::vector<std::string>{"Library folder is not exist !\n" + lib.Path("gone/Library") + "\n"});
  }
  {
    LibraryFixture lib;
    // Here the library folder exists but gives no device, which is a different message from a
    // missing library.
    fs::create_directories(lib.Path("Library/dev_empty"));
    EXPECT_EQ(lib.Scan(), std::vector<std::string>{"No device information !\n"});
    EXPECT_EQ(DeviceCount(), 0);
    EXPECT_EQ(currentDevice, -1);
  }
}

TEST(Library, HomesAreTheStartFolderThenTheProgramFolderAndThreeAboveIt) {
  // An empty program folder adds no homes at all.
  EXPECT_EQ(LibraryHomes("/work", ""), std::vector<std::string>{"/work"});
  EXPECT_EQ(LibraryHomes("/work", "/src/build/app/ui"),
            (std::vector<std::string>{"/work", "/src/build/app/ui", "/src/build/app", "/src/build", "/src"}));
  // The trailing slash adds no extra level, and "/src/build" is not repeated although it is two
  // levels above the program. It still counts as one of the three levels, so the list ends at
  // "/src".
  EXPECT_EQ(LibraryHomes("/src/build", "/src/build/app/ui/"),
            (std::vector<std::string>{"/src/build", "/src/build/app/ui", "/src/build/app", "/src"}));
  // The climb stops at the root: only two folders lie above "/opt/brenlo".
  EXPECT_EQ(LibraryHomes("/home/me", "/opt/brenlo"), (std::vector<std::string>{"/home/me", "/opt/brenlo", "/opt", "/"}));
}

// Started from another folder, the program finds the library of its build tree or its install;
// the start folder's own library comes first.
TEST(Library, StartedElsewhereTheLibraryBesideOrAboveTheProgramIsFound) {
  // The program folder outlives the test, so a destructor resets it, which also covers a failed
  // ASSERT returning early.
  struct ProgramFolderScope {
    ~ProgramFolderScope() { SetProgramFolder(""); }
  } restore;
  LibraryFixture lib;
  lib.Write("src/Library/dev_A/Package.txt", "*Tavel01.h Built 8 DIP\n");
  // Puts the program exactly three levels below "src", the farthest a library is still looked for.
  fs::create_directories(lib.Path("src/build/app/ui"));
  lib.Write("opt/brenlo/Library/dev_A/Package.txt", "*Tavel01.h Installed 8 DIP\n");
  fs::create_directories(lib.Path("elsewhere"));
  SetStartFolder(lib.Path("elsewhere"));

  SetProgramFolder(lib.Path("src/build/app/ui"));
  EXPECT_TRUE(lib.Scan().empty());
  EXPECT_EQ(TableContents(), (std::vector<DeviceExpect>{{"Built", "DIP", 8}}));
  EXPECT_EQ(Dev(0).libraryFolder, lib.Path("src/Library/dev_A"));

  // Now the library lies in the program folder itself, with no climb needed.
  SetProgramFolder(lib.Path("opt/brenlo"));
  EXPECT_TRUE(lib.Scan().empty());
  EXPECT_EQ(TableContents(), (std::vector<DeviceExpect>{{"Installed", "DIP", 8}}));

  // The installed library is still there, yet only "Own" is expected: the first home with a
  // library wins and the homes are not merged.
  lib.Write("elsewhere/Library/dev_A/Package.txt", "*Tavel01.h Own 8 DIP\n");
  EXPECT_TRUE(lib.Scan().empty());
  EXPECT_EQ(TableContents(), (std::vector<DeviceExpect>{{"Own", "DIP", 8}}));

  // Found nowhere: every "Library" folder looked for is named, one a line, in the order they
  // were looked for, the start folder's first.
  SetStartFolder(lib.Path("nowhere"));
  // None of these folders exists; the parents are worked out from the path alone. The start
  // folder, this folder and three above it make five lines.
  SetProgramFolder(lib.Path("nothing/here/at/all"));
  EXPECT_EQ(lib.Scan(), std::vector<std::string>{"Library folder is not exist !\n" + lib.Path("nowhere/Library") + "\n" +
                                                 lib.Path("nothing/here/at/all/Library") + "\n" +
                                                 lib.Path("nothing/here/at/Library") + "\n" +
                                                 lib.Path("nothing/here/Library") + "\n" + lib.Path("nothing/Library") +
                                                 "\n"});
  EXPECT_EQ(DeviceCount(), 0);
}

TEST(Library, MoreDevicesThanTheTableHoldsAreRefusedWithOneMessage) {
  LibraryFixture lib;
  std::string text;
  // Five devices too many here, and "Late" in the next group makes six refused, still with one
  // message. Names count from 0, so the last of 2000 kept is D1999.
  for (int i = 0; i < kMaxDevices + 5; ++i) text += "*Tavel01.h D" + std::to_string(i) + " 8 DIP\n1 P00\n";
  lib.Write("Library/dev_A/Package.txt", text);
  lib.Write("Library/dev_B/Package.txt", "*Tavel01.h Late 8 DIP\n");
  std::vector<std::string> shown = lib.Scan();
  EXPECT_EQ(DeviceCount(), kMaxDevices);
  EXPECT_EQ(Dev(kMaxDevices - 1).deviceName, "D1999");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Too many devices in the library !\nOnly the first 2000 are used.");
}

// A damaged library is one message, however many lines are faulty: the count and the first few
// lines. Faulty lines take no place in the table, so every valid device still fits.
TEST(Library, FaultyLinesAreOneMessageAndTakeNoPlaceInTheTable) {
  LibraryFixture lib;
  // Cycles through the kinds of fault by i % 5, so the first five faulty lines show one of each
  // case.
  auto faulty = [](int i) {
    std::string n = std::to_string(i);
    switch (i % 5) {
      // Two faults in one line, but the expected report names just the package: a line is counted
      // once.
      case 0: return "*Bad" + n + ".h Dev" + n + " 8 NOPKG";  // unknown header, unknown package
      case 1: return "*../x" + n + ".h Dev" + n + " 8 DIP";
      case 2: return "*Tavel01.h Dev" + n + " 999 DIP";
      case 3: return "*Tavel01.h Dev" + n;
      default: return "*Tavel01.h Dev" + n + " 8 NOPKG";
    }
  };
  std::string text;
  int valid = 0;
  for (int i = 0; i < 5000; ++i) {
    text += faulty(i) + "\n1 P00\n";
    // Gives 1000 valid devices among the faults; the loop below tops them up to 1999 (Good0 to
    // Good1998), leaving one place for "Other".
    if (i % 5 == 4) text += "*Tavel01.h Good" + std::to_string(valid++) + " 8 DIP\n1 P00\n";
  }
  while (valid < kMaxDevices - 1) text += "*Tavel01.h Good" + std::to_string(valid++) + " 8 DIP\n";
  lib.Write("Library/dev_A/Package.txt", text);
  lib.Write("Library/dev_B/Package.txt", "*Tavel01.h Other 8 DIP\n");
  std::vector<std::string> shown = lib.Scan();
  ASSERT_EQ(DeviceCount(), kMaxDevices);
  EXPECT_EQ(Dev(0).deviceName, "Good0");
  EXPECT_EQ(Dev(kMaxDevices - 1).deviceName, "Other") << "the valid device of another group is kept";
  // Five lines are quoted and the rest counted: 5000 - 5 = 4995.
  EXPECT_EQ(shown, std::vector<std::string>{
                       "The device library has 5000 faulty device lines:\n"
                       "dev_A/Package.txt line 1 : Undefiened package type found. Dev0 - 8 NOPKG\n"
                       "dev_A/Package.txt line 3 : Header name is not a plain file name : ../x1.h\n"
                       "dev_A/Package.txt line 5 : Undefiened package type found. Dev2 - 999 DIP\n"
                       "dev_A/Package.txt line 7 : Device line is incomplete : *Tavel01.h Dev3\n"
                       "dev_A/Package.txt line 9 : Undefiened package type found. Dev4 - 8 NOPKG\n"
                       "... and 4995 more."});

  // The same file read on its own reports itself, once.
  lib.host().messages.clear();
  // The scan left the table full. Without clearing it, the valid devices of this file would find
  // no room and the message could differ.
  ClearDeviceTable();
  // True despite 5000 faulty lines: line faults are reported but don't fail the read, unlike a pin
  // count error.
  EXPECT_TRUE(ReadPackageFile(lib.Path("Library/dev_A")));
  ASSERT_EQ(lib.Messages().size(), 1u);
  EXPECT_EQ(lib.Messages()[0], shown[0]);
}

// A header name without a device class is a faulty line too, but its device is kept (as a plain
// device, as the factory makes it).
TEST(Library, UnknownHeaderIsReportedWithTheOtherFaultsAndItsDeviceKept) {
  LibraryFixture lib;
  // Dev1 has both faults and is dropped for its package, the one fault reported; Dev2 has just the
  // unknown header and stays.
  lib.Write("Library/dev_A/Package.txt", "*Zz99.h Dev1 8 NOPKG\n*Zz98.h Dev2 8 DIP\n");
  EXPECT_EQ(lib.Scan(), (std::vector<std::string>{"The device library has 2 faulty device lines:\n"
                                                  "dev_A/Package.txt line 1 : Undefiened package type found. Dev1 - 8 NOPKG\n"
                                                  "dev_A/Package.txt line 2 : Unknown header name : Zz98.h"}));
  EXPECT_EQ(TableContents(), (std::vector<DeviceExpect>{{"Dev2", "DIP", 8}}));
}

TEST(Library, ScanStartsFromAnEmptyTable) {
  LibraryFixture lib;
  lib.Write("Library/dev_A/Package.txt", "*Tavel01.h Dev1 8 DIP\n");
  lib.Scan();
  // Selects a device so that the second scan has something to reset; a table not emptied first
  // would hold Dev1 twice.
  currentDevice = 0;
  lib.Scan();
  EXPECT_EQ(DeviceCount(), 1);
  EXPECT_EQ(currentDevice, -1);
}

TEST(Library, FindLibraryFileIgnoresLetterCase) {
  LibraryFixture lib;
  lib.Write("Library/dev_A/DEFAULT.UV2", "x");
  lib.Write("Library/dev_A/startup.a51", "y");
  std::string folder = lib.Path("Library/dev_A");
  // The name comes back as it is spelled on disk, not as it was asked for.
  EXPECT_EQ(fs::path(FindLibraryFile(folder, "default.Uv2")).filename(), "DEFAULT.UV2");
  EXPECT_EQ(fs::path(FindLibraryFile(folder, "startup.a51")).filename(), "startup.a51");
  // A file not found still gives a path ending in the name asked for, so callers must check for
  // existence themselves.
  EXPECT_EQ(fs::path(FindLibraryFile(folder, "none.h")).filename(), "none.h");
}

// The shipped sample library: every device finds its register header and the project files.
TEST(SampleLibrary, EveryDeviceHasItsFiles) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  EXPECT_TRUE(lib.Scan().empty());
  // Without this an empty table would skip the loop and pass.
  ASSERT_GT(DeviceCount(), 0);
  for (const auto& d : deviceTable) {
    SCOPED_TRACE(d->headerName);
    EXPECT_FALSE(d->deviceName.empty());
    EXPECT_GT(d->pinCount, 0);
    // Pins count from 1 up to and including pinCount.
    for (int p = 1; p <= d->pinCount; ++p) EXPECT_STRNE(d->GetPin(p)->functionNames, "") << "pin " << p;
    for (const std::string& f : {d->headerName, std::string("default.Uv2"), std::string("startup.a51")})
      EXPECT_TRUE(fs::exists(FindLibraryFile(d->libraryFolder, f))) << f;
    // The fixture reads by a path relative to the start folder, while the lookup gives one that
    // includes it.
    std::string header = lib.Read(fs::relative(FindLibraryFile(d->libraryFolder, d->headerName), lib.start()).string());
    // The mark must be in the first line; for a header without a line end, find() gives npos and
    // substr() takes the whole text.
    EXPECT_NE(header.substr(0, header.find('\n')).find("sample data"), std::string::npos);
  }
}

}  // namespace

namespace {

// A "Package.txt" that is there but can't be read is told with its reason, beside the other
// faults of the scan; the other group folders still give their devices. A missing one is not a
// fault: a group folder may hold no device file.
TEST(Library, UnreadablePackageFileIsToldAndTheOthersStillRead) {
  LibraryFixture lib;
  lib.Write("Library/dev_B/Package.txt", "*Tavel01.h DevB 8 DIP\n");
  // A folder can't be read as a file whoever runs the test, whereas removed read permission would
  // not stop root.
  fs::create_directories(lib.Path("Library/dev_A/Package.txt"));  // a folder in the file's place
  fs::create_directories(lib.Path("Library/dev_C"));               // no device file at all
  std::vector<std::string> shown = lib.Scan();
  EXPECT_EQ(TableContents(), (std::vector<DeviceExpect>{{"DevB", "DIP", 8}}));
  ASSERT_EQ(shown.size(), 1u);
  // rfind(text, 0) == 0 tests for a prefix; the reason after it comes from the system and its
  // wording may vary.
  EXPECT_EQ(shown[0].rfind("Could not read file.\n" + lib.Path("Library/dev_A/Package.txt") + "\n", 0), 0u) << shown[0];

  // With a second fault the unreadable file moves under the counted heading, where it has no line
  // number because no line was read.
  lib.Write("Library/dev_B/Package.txt", "*Tavel01.h DevB 8 DIP\n*Tavel01.h DevX ?? DIP\n");
  shown = lib.Scan();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("The device library has 2 faulty device lines:\ndev_A/Package.txt : Could not read file.", 0), 0u)
      << shown[0];
}

// A device list far larger than any library holds (here one the size of a disk image, or a file of
// zeros left by a failed copy) is refused by its size, unread, with a message naming the file; the
// other lists still give their devices.
TEST(Library, APackageFileFarLargerThanAnyListIsRefusedUnread) {
  LibraryFixture lib;
  lib.Write("Library/dev_B/Package.txt", "*Tavel01.h DevB 8 DIP\n");
  const std::string path = lib.Write("Library/dev_A/Package.txt", "*Tavel01.h DevA 8 DIP\n");
  // One byte over the 16 MiB limit, then 3 TiB. The uintmax_t operands keep the shift by 40 from
  // overflowing int.
  for (uintmax_t size : {(uintmax_t{16} << 20) + 1, uintmax_t{3} << 40}) {
    std::error_code ec;
    // Growing the file this way writes no data, so even 3 TiB takes next to no disk space where
    // sparse files are supported; elsewhere the test is skipped.
    fs::resize_file(path, size, ec);
    if (ec) GTEST_SKIP() << "no sparse file of " << size << " bytes here: " << ec.message();
    const std::vector<std::string> shown = lib.Scan();
    EXPECT_EQ(TableContents(), (std::vector<DeviceExpect>{{"DevB", "DIP", 8}}));
    // size >> 40 is nonzero only for the 3 TiB case and so picks its text. The smaller size reads
    // 16.1, not 16.0, so the message never claims a size equal to the limit.
    EXPECT_EQ(shown, std::vector<std::string>{"Could not read file.\n" + path + "\nIt is too large to be a device list (" +
                                              (size >> 40 ? "3 TiB" : "16.1 MiB") + "; at most 16 MiB)."});
  }
  // Up to the limit it is read.
  lib.Write("Library/dev_A/Package.txt", "*Tavel01.h DevA 8 DIP\n" + std::string((16u << 20) - 30, ' ') + "\n");
  // The file is 22 + (16777216 - 30) + 1 = 16777209 bytes, 7 below the limit, and its huge blank
  // line is no fault.
  EXPECT_TRUE(lib.Scan().empty());
  EXPECT_EQ(TableContents().size(), 2u);
}

}  // namespace
