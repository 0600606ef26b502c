#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "tests/support/ChildProcess.h"

int main(int argc, char** argv) {
  // Generated headers carry the local time: pin it so expected lines are fixed.
  setenv("TZ", "UTC", 1);
  tzset();
  // The program's own records (a save in place's journal) go to a folder of the run's, one per user.
  const std::string state = MakeStateFolders();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  if (!state.empty()) std::filesystem::remove_all(state, ec);
  return result;
}
