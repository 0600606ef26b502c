/*
 * Points the program's start and documents folders at a temporary directory for the fixture's
 * life, then restores the documents variable. Tests fill that directory, scan it and read back
 * files and messages.
 */
#include "tests/support/LibraryFixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/Library.h"
#include "framework/WorkData.h"

namespace fs = std::filesystem;

LibraryFixture::LibraryFixture() {
  ResetGlobals();
  start_ = dir_.path().string();
  SetStartFolder(start_);
  // Copied before setenv, which may invalidate getenv's pointer; the flag keeps a variable set but
  // empty distinct from an unset one.
  if (const char* d = std::getenv("XDG_DOCUMENTS_DIR")) {
    hadDocs_ = true;
    savedDocs_ = d;
  }
  setenv("XDG_DOCUMENTS_DIR", (dir_.path() / "docs").c_str(), 1);
  ResetWorkFolder();
}

LibraryFixture::~LibraryFixture() {
  ResetGlobals();
  if (hadDocs_) setenv("XDG_DOCUMENTS_DIR", savedDocs_.c_str(), 1);
  else unsetenv("XDG_DOCUMENTS_DIR");
  // Comes after the variable is restored, so the work folder no longer follows the temporary one.
  ResetWorkFolder();
}

std::string LibraryFixture::Path(const std::string& relative) const { return (dir_.path() / relative).string(); }

std::string LibraryFixture::Write(const std::string& relative, const std::string& text) {
  fs::path p = dir_.path() / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  return p.string();
}

std::string LibraryFixture::Read(const std::string& relative) const {
  return ReadWholeFile(Path(relative)).value_or("<missing>");
}

bool LibraryFixture::Exists(const std::string& relative) const { return fs::exists(dir_.path() / relative); }

void LibraryFixture::CopySampleLibrary() {
  // Throws if a sample file already exists there, so call Write for such files afterwards.
  fs::copy(fs::path(BRENLO_SOURCE_DIR) / "Library", dir_.path() / "Library", fs::copy_options::recursive);
}

std::vector<std::string> LibraryFixture::Messages() const {
  std::vector<std::string> out;
  for (const auto& m : scripted_.host.messages) out.push_back(m.text);
  return out;
}

std::vector<std::string> LibraryFixture::Scan() {
  // With 3 messages already shown and 2 from the scan, indices 3 and 4 are returned.
  size_t before = scripted_.host.messages.size();
  ScanDeviceLibrary();
  std::vector<std::string> out;
  for (size_t i = before; i < scripted_.host.messages.size(); ++i) out.push_back(scripted_.host.messages[i].text);
  return out;
}
