// Working data that an end of the program no one can answer could not save at its place: kept
// among the user's own records (the state folder), and told once at the next start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>

#include "app/Project.h"
#include "app/UnsavedWork.h"
#include "framework/Device.h"
#include "platform/FileSave.h"
#include "platform/Text.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/ScopedVariable.h"

namespace fs = std::filesystem;

namespace {

class CommonDevice : public CDev_Parent {
 public:
  bool SaveProject() override { return SaveCommonRecords(); }
};

// A device whose save fails (a folder at its working data file's name), and a state folder of the
// test's own.
struct UnsavedFixture {
  TempDir state;
  ScopedVariable records{"XDG_STATE_HOME", state.path().string()};
  DeviceFixture f{std::make_unique<CommonDevice>(), "Tavel01", "DIP", {"P00", "VDD", "VSS", "P01"}};
  std::string failure;

  UnsavedFixture() {
    f.Load();
    f.dev().SetPinComment(1, "kept among the records");
    fs::create_directory(f.workFile());
    failure = SaveOpenProject();
  }
  std::string Records() const { return (state.path() / "brenlo").string(); }
  std::vector<std::string> Told() {
    std::vector<std::string> out;
    for (const auto& m : f.host().messages) out.push_back(m.text);
    return out;
  }
};

}  // namespace

// The working data is kept as its save writes it, under its file's name and the start of its
// hash (kept twice, one file); the next start tells the failure and where, once, and the kept file
// stays.
TEST(UnsavedWork, KeptAmongTheUsersRecordsAndToldOnce) {
  UnsavedFixture u;
  ASSERT_NE(u.failure.find("Could not write file."), std::string::npos) << u.failure;
  const std::string told = KeepUnsavedWork(u.failure);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(told, m, std::regex("They are kept in (.*/brenlo/" + fs::path(u.f.workFile()).filename().string() +
                                                   "\\.[0-9a-f]{16}\\.unsaved)\\.")))
      << told;
  const std::string kept = m[1];
  EXPECT_EQ(fs::path(kept).parent_path(), u.Records());
  EXPECT_EQ(ReadWholeFile(kept).value_or(""), u.f.dev().WorkingDataText());
  EXPECT_NE(ReadWholeFile(kept).value_or("").find("\nPCOM001 kept among the records\n"), std::string::npos);
  EXPECT_EQ(KeepUnsavedWork(u.failure), told);
  EXPECT_EQ(std::distance(fs::directory_iterator(u.Records()), fs::directory_iterator()), 2);  // the file, its note

  TellKeptWork();
  ASSERT_EQ(u.Told().size(), 1u);
  EXPECT_NE(u.Told()[0].find(u.failure), std::string::npos) << u.Told()[0];
  EXPECT_NE(u.Told()[0].find("They are kept in " + kept + "."), std::string::npos) << u.Told()[0];
  TellKeptWork();
  EXPECT_EQ(u.Told().size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(kept));
}

// Nothing is told of a kept file the user has moved or removed since.
TEST(UnsavedWork, NothingIsToldOfAKeptFileGoneSince) {
  UnsavedFixture u;
  const std::string told = KeepUnsavedWork(u.failure);
  const std::string kept = told.substr(std::strlen("They are kept in "), told.size() - std::strlen("They are kept in ") - 1);
  ASSERT_TRUE(fs::remove(kept)) << told;
  TellKeptWork();
  EXPECT_TRUE(u.Told().empty());
  EXPECT_TRUE(fs::is_empty(u.Records()));
}

// A state folder that can't be made, or that others may write, takes nothing of the user's: the
// reason is told instead, and the next start has nothing to tell.
TEST(UnsavedWork, AStateFolderNotTheUsersOwnKeepsNothing) {
  struct Case {
    const char* name;
    std::function<std::string(const UnsavedFixture&)> folder;  // XDG_STATE_HOME
    const char* reason;
  } cases[] = {{"others may write it",
                [](const UnsavedFixture& u) {
                  fs::create_directory(u.Records());
                  chmod(u.Records().c_str(), 0777);
                  return u.state.path().string();
                },
                "is not the user's own"},
               {"it can't be made", [](const UnsavedFixture&) { return std::string("/proc/brenlo"); }, "could not be made"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnsavedFixture u;
    const ScopedVariable records("XDG_STATE_HOME", c.folder(u));
    const std::string told = KeepUnsavedWork(u.failure);
    EXPECT_EQ(told.rfind("They could not be kept among the user's records either: ", 0), 0u) << told;
    EXPECT_NE(told.find(c.reason), std::string::npos) << told;
    EXPECT_TRUE(!fs::exists(u.Records()) || fs::is_empty(u.Records()));
    TellKeptWork();
    EXPECT_TRUE(u.Told().empty());
  }
}

// However many ends kept work, the next start's one message names a few of the kept files and
// counts the rest; every note is told (none left for later), and every kept file stays.
TEST(UnsavedWork, ManyKeptFilesAreToldAsAFewAndACount) {
  UnsavedFixture u;
  std::vector<std::string> kept;
  for (int n = 0; n < 300; ++n) {
    u.f.dev().SetPinComment(1, Fmt("end %d", n));
    const std::string told = KeepUnsavedWork(u.failure);
    ASSERT_EQ(told.rfind("They are kept in ", 0), 0u) << told;
    kept.push_back(told.substr(std::strlen("They are kept in "), told.size() - std::strlen("They are kept in ") - 1));
  }
  TellKeptWork();
  ASSERT_EQ(u.Told().size(), 1u);
  const std::string told = u.Told()[0];
  EXPECT_LT(told.size(), 4000u) << told.substr(0, 4000);
  const auto named = std::count_if(kept.begin(), kept.end(), [&](const std::string& k) { return told.find(k) != std::string::npos; });
  EXPECT_EQ(named, 3) << told;
  EXPECT_NE(told.find("297 more"), std::string::npos) << told;
  EXPECT_NE(told.find(u.Records()), std::string::npos) << told;
  for (const std::string& k : kept) EXPECT_TRUE(fs::is_regular_file(k)) << k;
  TellKeptWork();
  EXPECT_EQ(u.Told().size(), 1u) << "told again: " << u.Told().back().substr(0, 400);
}
