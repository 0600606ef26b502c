/*
 * Sets up one device on top of the framework's global state and cleans that state again. The
 * fixture's constructor resets the globals, hands the device to the device table and points the
 * active grid and the warning hook at its own members; its destructor resets them once more.
 * Load() comes before edits, because it fills the grid in which items are looked up.
 */
#include "tests/support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device rd;
  for (int i = 0; i < 100; ++i) {
    fs::path p = fs::temp_directory_path() / ("brenlo-test-" + std::to_string(rd()));
    std::error_code ec;
    // create_directory returns false for a folder that already exists, so a name in use leads to
    // another random number.
    if (fs::create_directory(p, ec)) {
      path_ = p;
      state_ = std::make_unique<StateFoldersAt>(p.string() + ".state");
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // Restores the previous base for state folders and removes the one beside this folder.
  state_.reset();
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void ResetGlobals() {
  ClearDeviceTable();
  for (auto& s : sourceSections) s.Clear();
  warningList.clear();
  warningCount = 0;
  for (bool& f : SourceChanged) f = true;
  B_isSingle = true;
  projectFilePath.clear();
  workDataFilePath.clear();
  SetFrameHooks({});
  SetActiveGrid(nullptr);
}

DeviceFixture::DeviceFixture(std::unique_ptr<CDev_Parent> device, const std::string& name, const std::string& package,
                             const std::vector<std::string>& pinNames) {
  ResetGlobals();
  // A plain pointer is kept because ownership moves to the device table below; it is good until
  // the table is cleared.
  device_ = device.get();
  device_->SetDeviceInfo(name, package, static_cast<int>(pinNames.size()));
  for (size_t i = 0; i < pinNames.size(); ++i) {
    // Pins count from 1, so pinNames[0] names pin 1.
    device_->SetPinNames(static_cast<int>(i + 1), pinNames[i]);
    device_->MarkPortPinOutput(static_cast<int>(i + 1));
  }
  AppendDevice(std::move(device));
  currentDevice = DeviceCount() - 1;
  workFile_ = dir_.File("test.QGW");
  workDataFilePath = workFile_;
  projectFilePath = dir_.File("test.QGX");
  SetActiveGrid(&grid_);
  FrameHooks hooks;
  hooks.showWarnings = [this](const std::vector<std::string>& w) { shown_ = w; };
  SetFrameHooks(hooks);
}

// Runs before the members are destroyed, so the hook that captured this and the active grid
// pointer are gone before they could dangle.
DeviceFixture::~DeviceFixture() { ResetGlobals(); }

void DeviceFixture::Load() {
  device_->LoadDeviceIntoGrid(&grid_);
  RefreshAll();
}

CGridProperty* DeviceFixture::Item(std::initializer_list<std::string_view> path) {
  CGridProperty* p = grid_.FindPath(path);
  if (!p) {
    std::string s;
    for (auto n : path) s += std::string(n) + " / ";
    ADD_FAILURE() << "no grid item " << s;
  }
  return p;
}

void DeviceFixture::Edit(std::initializer_list<std::string_view> path, const std::string& value) {
  Edit(Item(path), value);
}

void DeviceFixture::Edit(CGridProperty* item, const std::string& value) {
  // Item() has already reported a missing path as a test failure, so the edit is just dropped.
  if (!item) return;
  item->SetValue(value);
  device_->OnPropertyChanged(item);
}

std::string DeviceFixture::AllText() const {
  std::string all;
  for (const auto& s : sourceSections) s.AppendText(all);
  return all;
}

std::string DeviceFixture::SavedText() {
  device_->SaveProject();
  std::ifstream in(workFile_, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
