// The device library: the "Library" folder of the start folder, its "dev_" group folders and
// the "Package.txt" of each, read once at start-up into the device table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Fills the device table from the library below the start folder (GetStartFolder()), or,
// when the start folder holds none, from the one beside the program (LibraryHomes).
// False when no "Library" folder was found. Problems are shown through the host.
bool ScanDeviceLibrary();
// The library below `startFolder` only.
bool ScanDeviceLibrary(const std::string& startFolder);
// The folders a "Library" folder is looked for in, in order: the start folder, then the
// program's folder and the three folders above it. A program built in a build tree sits a
// few levels below the source tree that holds the sample library ("build/app/ui/brenlo"); an
// installed one has its library beside it. No program folder: the start folder only.
std::vector<std::string> LibraryHomes(const std::string& startFolder, const std::string& programFolder);
// The folder of the running program's executable, as the program was told it at start-up;
// empty when it was not (tests, tools).
const std::string& GetProgramFolder();
void SetProgramFolder(std::string_view folder);

// Reads the "Package.txt" of one group folder and appends its devices to the table. False
// when the file cannot be opened or a pin-count error occurred.
bool ReadPackageFile(const std::string& groupFolder);
// The same reader on text already in memory; `groupFolder` becomes each device's library
// folder, and `fileName` names the file where a faulty line is told. The fuzz target and the
// tests feed it directly.
//
// A device line takes a place in the table only when it gives a usable device (a plain file name
// for its header, a name, a pin count and a package it can be laid out in); the faulty lines
// are told in one message: by the whole library scan at its end, or by this call when it runs
// on its own.
bool ReadPackageText(std::string_view text, const std::string& groupFolder, std::string_view fileName = "Package.txt");

// The entries of a folder, sorted by name, so the device order is the same on every machine.
// Folders only, or plain files only.
std::vector<std::string> ListFolders(const std::string& folder);
std::vector<std::string> ListFiles(const std::string& folder);

// The full path of the file `name` in `folder`, matched without regard to letter case (an
// exact match wins). The path with `name` as given when no entry matches, so callers report
// the name they looked for.
std::string FindLibraryFile(const std::string& folder, std::string_view name);

// Library lines are read in pieces of this many characters at most.
inline constexpr size_t kPackageLinePiece = 511;
// Device and package names keep at most this many characters.
inline constexpr size_t kDeviceNameMax = 31;
