// The warning list and the global refresh.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CPropertyGrid;

inline constexpr size_t kMaxWarnings = 201;

extern std::vector<std::string> warningList;  // oldest first, no duplicates
extern int warningCount;                      // warnings the last refresh showed
extern bool SourceChanged[4];                 // one per generated-file view

void AddWarning(std::string_view text, bool beep);
void AddWarningString(const std::string& text, bool beep);

// What the shell plugs into the refresh. Each hook may be empty: then the refresh does the
// framework's own part of that step (headless runs and tests).
struct FrameHooks {
  // Step 2, the frame's refresh. When empty: RegenerateCurrentDevice(ActiveGrid()).
  std::function<void()> refreshFrame;
  std::function<void()> repaint;                                             // step 3
  std::function<void(const std::vector<std::string>&)> showWarnings;        // step 4
};
void SetFrameHooks(FrameHooks hooks);

// The grid of the property pane, which the refresh hands to the current device.
void SetActiveGrid(CPropertyGrid* grid);
CPropertyGrid* ActiveGrid();

// The device part of the frame's refresh: the current device's UpdatePropertyValues, then
// ResetSourceSections, GenerateCode and FinishMainFunction. Nothing without a device.
void RegenerateCurrentDevice(CPropertyGrid* grid);

void RefreshAll();
