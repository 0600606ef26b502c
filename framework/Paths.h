// Program-wide paths and modes, the work folder and two small time helpers.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/Text.h"

// The open project: the device whose settings are worked on and the two files they belong to. A
// project switch sets all three in one assignment, once every message of the switch is answered,
// so that an end of the program at any moment of the switch (a signal, losing the display, the
// session's request to save) saves a device only into its own project's file.
struct CurrentProject {
  int device = -1;          // index in the device table; -1 while none is chosen
  std::string projectFile;  // ".QGX"
  std::string workDataFile; // ".QGW"
  int start = 0;            // which start of a project this is; each start counts one more
};
extern CurrentProject currentProject;
// The names the rest of the program reads the open project's files by.
extern std::string& projectFilePath;   // currentProject.projectFile
extern std::string& workDataFilePath;  // currentProject.workDataFile
extern bool B_isSingle;               // single-file generation mode

// The generated-file name lists, each ended by an empty entry.
extern const char* const kSingleSourceFiles[3];  // "startup.a51", "main.c"
extern const char* const kMultiSourceFiles[5];   // ... "interrupt.c", "peripheral.c"
extern const char* const kHeaderFiles[2];        // "func_def.h"
extern const char* const kOtherFiles[2];         // "Package"

// The current folder when first asked (the library scan normally asks first).
const std::string& GetStartFolder();
void SetStartFolder(std::string_view folder);

// <documents>/Yvor/Pralune, made on first use; the start folder when it cannot be made or
// used. The same text on every later call.
const std::string& GetWorkFolder();
// Forgets the work folder so the next call makes it anew (tests, a changed environment).
void ResetWorkFolder();
// The user's documents and downloads folders: XDG_DOCUMENTS_DIR / XDG_DOWNLOAD_DIR, else
// $HOME/Documents and $HOME/Downloads.
std::string GetDocumentsFolder();
std::string GetDownloadsFolder();

std::string GetProjectFolder();
// True for a name that is one plain path component: not empty, no separator, not "." or "..".
bool IsPlainFileName(std::string_view name);
// <project folder>/<name><extension>; empty text when the name is not a plain file name.
std::string MakeProjectPath(std::string_view name, OptText extension);

void WaitOneSecond();
// "%a, %b %d, %Y (%H:%M:%S)" of the local time, in the C locale's names.
std::string FormatDateTime(std::time_t t);
