// Drives one device headless: made with a package and pin names, made current, loaded into a
// grid, edited by group and item name, refreshed, its sections read back.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/ScriptedHost.h"
#include "tests/support/ChildProcess.h"

// A fresh temporary folder, removed with the object. While it lives, the program's records of
// every user a test becomes (a save in place's journals) go to folders of its own beside it: no
// case meets what another left, whatever inode numbers the file system hands out again.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::unique_ptr<StateFoldersAt> state_;
};

// Resets the program-wide state the framework keeps (device table, sections, warnings,
// paths, hooks) so each test starts clean.
void ResetGlobals();

class DeviceFixture {
 public:
  // Puts `device` into the device table as the current device, with the package laid out and
  // pins 1..n named from `pinNames` (as the library scan does, port pins made outputs), and a
  // working data file path in a temporary folder (the file itself does not exist yet).
  DeviceFixture(std::unique_ptr<CDev_Parent> device, const std::string& name, const std::string& package,
                const std::vector<std::string>& pinNames);
  ~DeviceFixture();

  CDev_Parent& dev() { return *device_; }
  CPropertyGrid& grid() { return grid_; }
  ScriptedHost& host() { return scripted_.host; }
  const std::string& workFile() const { return workFile_; }

  // LoadDeviceIntoGrid, then one RefreshAll as the program does at start.
  void Load();
  void Refresh() { RefreshAll(); }

  // The item at a path of names from the top ("Timer 0", "Mode"); fails the test when missing.
  CGridProperty* Item(std::initializer_list<std::string_view> path);
  // Sets the item's text as the grid would, then passes it to OnPropertyChanged.
  void Edit(std::initializer_list<std::string_view> path, const std::string& value);
  void Edit(CGridProperty* item, const std::string& value);

  std::string Text(Section s) const { return sourceSections[s].Text(); }
  std::vector<std::string> Body(const std::string& header, Section s = SECTION_PERIPHERALS) const {
    return sourceSections[s].FunctionBody(header);
  }
  // All five sections in reading order, for comparing two refreshes.
  std::string AllText() const;
  // Warnings the last refresh showed.
  const std::vector<std::string>& Warnings() const { return shown_; }
  // Saves the project, then returns the working data file's text.
  std::string SavedText();

 private:
  ScopedScriptedHost scripted_;
  TempDir dir_;
  CDev_Parent* device_;
  CPropertyGrid grid_;
  std::string workFile_;
  std::vector<std::string> shown_;
};
