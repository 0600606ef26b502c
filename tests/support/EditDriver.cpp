#include "tests/support/EditDriver.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/DeviceFactory.h"
#include "app/Library.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

std::string DescribeAction(const EditAction& a) {
  std::string s;
  for (size_t i = 0; i < a.path.size(); ++i) s += (i ? " > " : "") + a.path[i];
  if (!a.value.empty() || a.path.empty() || a.path[0] != kReopenStep) s += " = \"" + a.value + "\"";
  return s;
}

std::string DescribeActions(const std::vector<EditAction>& actions) {
  std::string s;
  for (const EditAction& a : actions) s += "  " + DescribeAction(a) + "\n";
  return s;
}

unsigned EnvNumber(const char* name, unsigned fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  return static_cast<unsigned>(std::strtoul(v, nullptr, 10));
}

namespace {

void CollectItems(CGridProperty* p, std::vector<std::string>& path, std::vector<std::vector<std::string>>& out) {
  path.push_back(p->GetName());
  if (p->IsGroup()) {
    for (int i = 0; i < p->GetSubItemsCount(); ++i) CollectItems(p->GetSubItem(i), path, out);
  } else if (p->IsVisible() && p->IsEnabled()) {
    out.push_back(path);
  }
  path.pop_back();
}

void Snapshot(const CGridProperty* p, std::string& out) {
  out += p->GetName();
  out += p->IsGroup() ? "{" : "=" + p->GetValue() + (p->IsVisible() ? "" : " (hidden)") + "\n";
  for (int i = 0; i < p->GetSubItemsCount(); ++i) Snapshot(p->GetSubItem(i), out);
  if (p->IsGroup()) out += "}\n";
}

void ShownSnapshot(const CGridProperty* p, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += p->GetName();
  if (!p->IsVisible()) out += " (hidden)";
  if (!p->IsEnabled()) out += " (disabled)";
  if (!p->IsGroup()) {
    out += " = " + p->GetValue();
    if (p->HasSpinControl()) out += Fmt(" [spin %d..%d]", p->GetSpinMin(), p->GetSpinMax());
    if (!p->IsAllowEdit()) out += " [fixed]";
    if (!p->GetOptions().empty()) {
      out += " {";
      for (size_t i = 0; i < p->GetOptions().size(); ++i) out += (i ? "|" : "") + p->GetOptions()[i];
      out += "}";
    }
  }
  out += " ? " + p->GetDescription() + "\n";
  for (int i = 0; i < p->GetSubItemsCount(); ++i) ShownSnapshot(p->GetSubItem(i), depth + 1, out);
}

void CollectTexts(const CGridProperty* p, std::vector<std::string>& out) {
  if (!p->IsGroup() && IsTextItem(*p) && !p->GetValue().empty()) out.push_back(p->GetValue());
  for (int i = 0; i < p->GetSubItemsCount(); ++i) CollectTexts(p->GetSubItem(i), out);
}

void CollectValues(const CGridProperty* p, std::string& path, std::string& fault);

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when the line holds "nan" or "inf" as a word, or a decimal number with an exponent
// ("1e+19", "7.5e-9", "1e19"); hexadecimal words such as "0x1E5" are no exponents.
bool HoldsOverflowText(std::string_view line) {
  size_t i = 0;
  while (i < line.size()) {
    if (!IsWordChar(line[i])) {
      ++i;
      continue;
    }
    size_t b = i;
    while (i < line.size() && IsWordChar(line[i])) ++i;
    std::string_view w = line.substr(b, i - b);
    if (EqualsNoCase(w, "nan") || EqualsNoCase(w, "inf") || EqualsNoCase(w, "infinity")) return true;
    // A run of digits and at most one point, then 'e' and (after an optional sign) a digit.
    size_t k = 0, digits = 0, points = 0;
    while (k < w.size() && (IsDigit(w[k]) || w[k] == '.')) {
      digits += IsDigit(w[k]);
      points += w[k] == '.';
      ++k;
    }
    if (digits == 0 || points > 1 || k >= w.size() || (w[k] != 'e' && w[k] != 'E')) continue;
    const bool lower = w[k] == 'e';
    if (k + 1 < w.size()) {
      // "1e19": the exponent is part of the word; every following character is a digit.
      bool allDigits = lower;
      for (size_t j = k + 1; j < w.size(); ++j) allDigits = allDigits && IsDigit(w[j]);
      if (allDigits) return true;
    } else if (i + 1 < line.size() && (line[i] == '+' || line[i] == '-') && IsDigit(line[i + 1])) {
      return true;
    }
  }
  return false;
}

// Removes every copy of the users' own texts, so only what the program wrote is looked at.
std::string WithoutTexts(std::string text, const std::vector<std::string>& userTexts) {
  for (const std::string& t : userTexts)
    for (size_t p = text.find(t); p != std::string::npos; p = text.find(t, p)) text.replace(p, t.size(), " ");
  return text;
}

std::string FirstFaultyLine(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (HoldsOverflowText(line)) return line;
  return "";
}

void CollectValues(const CGridProperty* p, std::string& path, std::string& fault) {
  if (!fault.empty()) return;
  const size_t mark = path.size();
  path += (mark ? " > " : "") + p->GetName();
  if (!p->IsGroup() && !IsTextItem(*p) && HoldsOverflowText(p->GetValue()))
    fault = path + " = \"" + p->GetValue() + "\"";
  for (int i = 0; i < p->GetSubItemsCount(); ++i) CollectValues(p->GetSubItem(i), path, fault);
  path.resize(mark);
}

}  // namespace

std::vector<std::vector<std::string>> EditableItems(const CPropertyGrid& grid) {
  std::vector<std::vector<std::string>> out;
  std::vector<std::string> path;
  for (int i = 0; i < grid.GetPropertyCount(); ++i) CollectItems(grid.GetProperty(i), path, out);
  return out;
}

CGridProperty* FindItem(const CPropertyGrid& grid, const std::vector<std::string>& path) {
  if (path.empty()) return nullptr;
  CGridProperty* p = grid.FindProperty(path[0]);
  // A group may hold two items of one name of which only one is shown at a time (a period list
  // for each clock): the user edits the one shown.
  for (size_t i = 1; p && i < path.size(); ++i) {
    CGridProperty* found = nullptr;
    for (int k = 0; k < p->GetSubItemsCount(); ++k) {
      CGridProperty* c = p->GetSubItem(k);
      if (!EqualsNoCase(c->GetName(), path[i])) continue;
      if (c->IsVisible()) {
        found = c;
        break;
      }
      if (!found) found = c;
    }
    p = found;
  }
  return p;
}

std::string GridText(const CPropertyGrid& grid) {
  std::string s;
  for (int i = 0; i < grid.GetPropertyCount(); ++i) Snapshot(grid.GetProperty(i), s);
  return s;
}

std::string GridShownText(const CPropertyGrid& grid) {
  std::string s;
  for (int i = 0; i < grid.GetPropertyCount(); ++i) ShownSnapshot(grid.GetProperty(i), 0, s);
  return s;
}

std::string SectionsText() {
  std::string all;
  for (const auto& s : sourceSections) s.AppendText(all);
  return all;
}

std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string l1, l2;
  while (true) {
    bool m = static_cast<bool>(std::getline(x, l1)), n = static_cast<bool>(std::getline(y, l2));
    if (!m && !n) return "";
    if (!m || !n || l1 != l2) return "  before: " + (m ? l1 : "(end)") + "\n  after:  " + (n ? l2 : "(end)") + "\n";
  }
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool IsTextItem(const CGridProperty& item) { return EqualsNoCase(item.GetName(), "Comment"); }

const std::vector<std::string> kExtremeNumbers = {"5e-324", "1e-300", "1e308", "-0", "inf", "nan", "1e19",
                                                  "0xFFFFFFFF", "99999999999999999999999", "-1e308", "-inf"};

std::string RandomValue(const CGridProperty& item, std::mt19937& rng) {
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % static_cast<unsigned>(n)); };
  const auto& options = item.GetOptions();
  // The grid lets a user type only where free typing is on, and a spin box keeps to its range.
  if (!options.empty() && (!item.IsAllowEdit() || pick(10) < 8)) return options[pick(options.size())];
  if (item.HasSpinControl())
    return std::to_string(item.GetSpinMin() + static_cast<int>(pick(static_cast<size_t>(item.GetSpinMax() - item.GetSpinMin() + 1))));
  if (IsTextItem(item)) {
    static const char* const kComments[] = {"",    "led",  "x\\",    "a?\?/", "sensor input // raw", "  spaced  ",
                                            "7.5e-9", "nan", "1e+19 inf"};
    return kComments[pick(std::size(kComments))];
  }
  static const char* const kOdd[] = {"", "abc", "-1", "0", "99999999", "0x1F", "7.5e-9", "  12  ", "FF", "100000000000"};
  switch (pick(5)) {
    case 0: return kOdd[pick(std::size(kOdd))];
    case 1: return kExtremeNumbers[pick(kExtremeNumbers.size())];
    case 2: return std::to_string(pick(256));
    case 3: {
      std::uniform_real_distribution<double> mag(-3, 7);
      return Fmt("%g", std::pow(10.0, mag(rng)));
    }
    default: return Fmt("%d.%d", static_cast<int>(pick(100000)), static_cast<int>(pick(1000)));
  }
}

EditAction RandomAction(const CPropertyGrid& grid, std::mt19937& rng, bool fileMode) {
  if (fileMode && rng() % 25 == 0) return {{kFileModeStep}, B_isSingle ? "Multi" : "Single"};
  // Pins far outnumber the other items of a large package; a quarter of the edits go to them.
  std::vector<std::vector<std::string>> pins, others;
  for (auto& path : EditableItems(grid)) (path[0] == "I/O ports" ? pins : others).push_back(std::move(path));
  if (pins.empty() && others.empty()) return {};
  auto& from = others.empty() || (!pins.empty() && rng() % 4 == 0) ? pins : others;
  std::vector<std::string> path = from[rng() % from.size()];
  std::string value = RandomValue(*FindItem(grid, path), rng);
  return {std::move(path), std::move(value)};
}

std::string NumberTextFault(const CPropertyGrid& grid, const std::string& code, const std::string& saved) {
  std::string path, fault;
  for (int i = 0; i < grid.GetPropertyCount() && fault.empty(); ++i) CollectValues(grid.GetProperty(i), path, fault);
  if (!fault.empty()) return "the grid shows " + fault;
  std::vector<std::string> texts;
  for (int i = 0; i < grid.GetPropertyCount(); ++i) CollectTexts(grid.GetProperty(i), texts);
  if (std::string line = FirstFaultyLine(WithoutTexts(code, texts)); !line.empty())
    return "the generated code holds \"" + line + "\"";
  if (std::string line = FirstFaultyLine(WithoutTexts(saved, texts)); !line.empty())
    return "the working data file holds \"" + line + "\"";
  return "";
}

bool EditDriver::Open() {
  SetActiveGrid(nullptr);
  // The first open scans the library. Later ones make the part's device object anew, as the
  // program does for each project it opens: a rescan would build every part of the library again
  // at each reopen of the sweeps.
  const bool ours = currentDevice >= 0 && currentDevice < DeviceCount() &&
                    EqualsNoCase(deviceTable[static_cast<size_t>(currentDevice)]->headerName, header_);
  if (scanned_ && ours) {
    deviceTable[static_cast<size_t>(currentDevice)] = FreshDeviceLike(*CurrentDevice());
  } else {
    ClearDeviceTable();
    ScanDeviceLibrary(lib_.start());
    scanned_ = true;
    currentDevice = -1;
    for (int i = 0; i < DeviceCount(); ++i)
      if (EqualsNoCase(deviceTable[static_cast<size_t>(i)]->headerName, header_)) currentDevice = i;
    if (currentDevice < 0) return false;
  }
  workDataFilePath = lib_.Path("sweep.QGW");
  projectFilePath = lib_.Path("sweep.QGX");
  grid_ = std::make_unique<CPropertyGrid>();
  SetActiveGrid(grid_.get());
  CurrentDevice()->LoadDeviceIntoGrid(grid_.get());
  RefreshAll();
  return true;
}

bool EditDriver::Start() {
  std::error_code ec;
  std::filesystem::remove(lib_.Path("sweep.QGW"), ec);
  B_isSingle = true;
  return Open();
}

void EditDriver::Apply(const EditAction& a) {
  if (a.path.size() == 1 && a.path[0] == kFileModeStep) {
    B_isSingle = a.value == "Single";
    RefreshAll();
    return;
  }
  if (a.path.size() == 1 && a.path[0] == kReopenStep) {
    Save();
    Open();
    return;
  }
  CGridProperty* item = FindItem(*grid_, a.path);
  if (!item || item->IsGroup()) return;
  item->SetValue(a.value);
  CurrentDevice()->OnPropertyChanged(item);
  RefreshAll();
}

void EditDriver::SwitchEverythingOn() {
  for (const auto& path : EditableItems(*grid_)) {
    const std::string& name = path.back();
    CGridProperty* item = FindItem(*grid_, path);
    if (!item || item->GetOptions().size() != 2) continue;
    if (EqualsNoCase(name, "Use or not") || name.find("nterrupt") != std::string::npos)
      Apply({path, item->GetOptions()[1]});
  }
}

std::string EditDriver::Save() {
  std::error_code ec;
  std::filesystem::remove(workDataFilePath, ec);
  CurrentDevice()->SaveProject();
  return ReadFileText(workDataFilePath);
}

std::string EditDriver::CheckStable() {
  const std::string code = SectionsText(), values = GridText(*grid_);
  RefreshAll();
  if (SectionsText() != code) return "a second refresh changed the generated code:\n" + FirstDifference(code, SectionsText());
  if (GridText(*grid_) != values) return "a second refresh changed the grid:\n" + FirstDifference(values, GridText(*grid_));
  return "";
}

std::string EditDriver::CheckReopen() {
  const std::string code = SectionsText(), values = GridText(*grid_);
  const std::string saved = Save();
  if (!Open()) return "the device is gone after a rescan";
  if (SectionsText() != code) return "save and reopen changed the generated code:\n" + FirstDifference(code, SectionsText());
  if (GridText(*grid_) != values) return "save and reopen changed the grid:\n" + FirstDifference(values, GridText(*grid_));
  if (Save() != saved) return "save, reopen and save changed the saved file:\n" + FirstDifference(saved, ReadFileText(workDataFilePath));
  return "";
}

std::string EditDriver::CheckNumberTexts() {
  std::string fault = NumberTextFault(*grid_, SectionsText(), Save());
  return fault.empty() ? "" : fault + " (no nan, inf or exponent may reach it)";
}

std::string EditDriver::Replay(const std::vector<EditAction>& actions, int reopenEvery) {
  if (!Start()) return "the device is not in the sample library";
  for (size_t i = 0; i < actions.size(); ++i) {
    Apply(actions[i]);
    std::string err = CheckStable();
    if (err.empty() && checkNumberTexts) err = CheckNumberTexts();
    if (err.empty() && reopenEvery > 0 && (i + 1) % static_cast<size_t>(reopenEvery) == 0) err = CheckReopen();
    if (!err.empty()) return err;
  }
  return "";
}

std::vector<EditAction> ShortenFailure(EditDriver& driver, std::vector<EditAction> actions, int& reopenEvery) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // With a reopen after every step a failure no longer hangs on where the reopens fall, so
  // dropping actions keeps it.
  if (reopenEvery != 1 && !driver.Replay(actions, 1).empty()) reopenEvery = 1;
  // Runs of actions first, halving their length down to single actions.
  for (size_t run = std::max<size_t>(actions.size() / 2, 1); run >= 1; run /= 2) {
    for (size_t i = 0; i < actions.size() && std::chrono::steady_clock::now() < until;) {
      std::vector<EditAction> fewer = actions;
      fewer.erase(fewer.begin() + static_cast<long>(i), fewer.begin() + static_cast<long>(std::min(i + run, fewer.size())));
      if (!driver.Replay(fewer, reopenEvery).empty()) actions = std::move(fewer);
      else i += run;
    }
    if (run == 1) break;
  }
  return actions;
}
