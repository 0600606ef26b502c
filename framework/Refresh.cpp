/*
 * Collects warnings and runs the refresh that updates the grid and the generated source.
 * RefreshAll marks the source views changed, lets the frame hook or RegenerateCurrentDevice do the
 * work, repaints, then hands over the warnings gathered so far and empties the list.
 */
#include "framework/Refresh.h"

#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Source.h"
#include "platform/Host.h"

std::vector<std::string> warningList;
int warningCount = 0;
bool SourceChanged[4] = {true, true, true, true};

namespace {
FrameHooks g_hooks;
CPropertyGrid* g_activeGrid = nullptr;
}  // namespace

void AddWarningString(const std::string& text, bool beep) {
  if (beep) Host().Beep();
  // The beep has already sounded, so a repeated warning is heard again though listed once.
  for (const auto& w : warningList)
    if (w == text) return;
  if (warningList.size() >= kMaxWarnings) warningList.erase(warningList.begin());
  warningList.push_back(text);
}

void AddWarning(std::string_view text, bool beep) { AddWarningString(std::string(text), beep); }

void SetFrameHooks(FrameHooks hooks) { g_hooks = std::move(hooks); }
void SetActiveGrid(CPropertyGrid* grid) { g_activeGrid = grid; }
CPropertyGrid* ActiveGrid() { return g_activeGrid; }

void RegenerateCurrentDevice(CPropertyGrid* grid) {
  CDev_Parent* d = CurrentDevice();
  if (!d) return;
  // Released on every way out: a pin chosen later must be seen.
  struct Held {
    const CDev_Parent* d;
    ~Held() { d->ReleasePinSelections(); }
  } held{d};
  d->HoldPinSelections();
  d->UpdatePropertyValues(grid);
  // Lines enter main() in call order: cli() from this reset, then the device's calls, then sei()
  // and the endless loop from FinishMainFunction.
  ResetSourceSections();
  d->GenerateCode();
  FinishMainFunction();
}

void RefreshAll() {
  for (bool& f : SourceChanged) f = true;
  if (g_hooks.refreshFrame)
    g_hooks.refreshFrame();
  else
    RegenerateCurrentDevice(g_activeGrid);
  if (g_hooks.repaint) g_hooks.repaint();
  if (g_hooks.showWarnings) g_hooks.showWarnings(warningList);
  warningCount = static_cast<int>(warningList.size());
  warningList.clear();
}
