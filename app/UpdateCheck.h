// The update check: reads the maker's tool-file log and offers a newer version. The server
// address is a setting (scheme and host, such as "https://example.org"); empty means no check.
// A downloaded installer is never run by the program: on acceptance the download page and the
// installer's address are opened in the browser and the start-up goes on.
#pragma once

#include <string>
#include <string_view>

void SetUpdateServer(std::string_view address);
const std::string& UpdateServer();

// The log is a few lines: a larger answer (as sent, or as its coding inflates it) is given up.
inline constexpr size_t kUpdateLogMaxBytes = 256 * 1024;
inline constexpr int kUpdateTimeoutMs = 10000;
inline constexpr size_t kUpdateVersionMax = 15;
inline constexpr size_t kUpdateFileNameMax = 127;

// Columns of the log, set by its header line.
struct UpdateLogColumns {
  int title = 2;
  int fileTitle = 3;
  int fileName = 4;
  int version = 8;
};

// One line (numbered from 1). True when it named a version greater (byte-wise) than `version`;
// then `version` becomes that version and `fileName` that row's installer. Line 1 sets the columns.
bool ParseUpdateLogLine(int lineNo, std::string_view line, std::string& version, std::string& fileName,
                        UpdateLogColumns& columns);
// The whole log; true when any row named a newer version.
bool ParseUpdateLog(std::string_view text, std::string& version, std::string& fileName);

// GivenUp: the answer was larger than the log can be (kUpdateLogMaxBytes); the engineer is told.
enum class UpdateOutcome { NotChecked, NoUpdate, GivenUp, Declined, Opened, OpenFailed };
UpdateOutcome RunUpdateCheck();
// What start-up calls: runs the check; false, so the program always goes on.
bool CheckForUpdate();
