// A temporary start folder with a fixture device library and a project folder, for tests of
// the library scan, the project files and the generated files.
#pragma once

#include <string>

#include "tests/support/DeviceFixture.h"

class LibraryFixture {
 public:
  // Sets the start folder and the documents folder to the temporary folder (the work folder
  // becomes <tmp>/docs/Yvor/Pralune) and resets the program-wide state.
  LibraryFixture();
  ~LibraryFixture();

  // Writes a file below the start folder, making its folders ("Library/dev_A/Package.txt").
  std::string Write(const std::string& relative, const std::string& text);
  std::string Path(const std::string& relative) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // Copies the repository's sample library into the start folder.
  void CopySampleLibrary();
  // Scans the library and returns the messages shown meanwhile.
  std::vector<std::string> Scan();
  std::vector<std::string> Messages() const;

  const std::string& start() const { return start_; }
  ScriptedHost& host() { return scripted_.host; }

 private:
  ScopedScriptedHost scripted_;
  TempDir dir_;
  std::string start_;
  std::string savedDocs_;
  bool hadDocs_ = false;
};
