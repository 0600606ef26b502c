/*
 * Supplies the behaviour that the parts share: clock handling, vector table setup, pin features,
 * and the storage, edits and records of the timer and serial blocks. PartInfo steers it: with a
 * clock table the System clock group, its edits and its values are served here, and without one
 * those steps are skipped or left to CDev_Parent. Derived parts call the protected helpers from
 * their own hooks, so nothing here decides when the timer or serial records are read.
 */
#include "devices/tavel3/PartDevice.h"

#include "devices/blocks/ports/PinFeatures.h"
#include "framework/DeviceKit.h"
#include "platform/Text.h"

namespace tavel3 {

void PartDevice::InitDefaults() {
  if (!info_.clock) return;
  clkFlag = false;
  clkMode = info_.clock->defaultMode;
  clkFreq = 8000000.0;
}

// A clock index beyond the RC table stands for the starting choice everywhere; the crystal
// stays within what the grid accepts.
void PartDevice::AfterLoad(bool ok) {
  // The clock record is clamped only after a successful load, while MakeSettingsSafe runs in both
  // cases, so a part must make its settings valid from any state.
  if (ok && info_.clock) ClampClockRecord(*this, *info_.clock);
  MakeSettingsSafe();
}

void PartDevice::StoreBaseEdit(const std::string& group, CGridProperty* prop) {
  if (info_.clock) StoreClockEdit(*this, group, prop, *info_.clock);
}

void PartDevice::ShowGroups(CPropertyGrid* grid) {
  if (info_.clock) ShowClockItems(grid, !clkFlag, clkFlag, clkFreq);
  ShowValues(grid);
}

double PartDevice::GetSystemClock() {
  return info_.clock ? SystemClockOf(*this, *info_.clock) : CDev_Parent::GetSystemClock();
}

void PartDevice::InitVectorTable() { common::SetVectorTable(*this, info_.vectorCount, info_.vectors); }

bool PartDevice::PinHasFeature(int pin, int feature) {
  if (info_.debouncePins.empty()) return CDev_Parent::PinHasFeature(pin, feature);
  return common::PinFeatureWithListedDebounce(*this, pin, feature, info_.debouncePins);
}

bool PartDevice::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  if (info_.clock) BuildClock(*this, grid, *info_.clock);
  return true;
}

void TimerPartDevice::ResetTimerBlocks(bool eightBitTimer0) {
  bit = BitTimer{};
  for (int n = 0; n < 3; ++n) {
    timers[n] = TimerSettings{};
    // With eightBitTimer0 set, Timer1 and Timer2 start at 16 bits and Timer0 at 8; without it the
    // three channels start alike.
    timers[n].bitCount = eightBitTimer0 && n != 0;
  }
  wdt = WatchdogGroup{};
}

int TimerPartDevice::StoreTimerEdit(const std::string& group, CGridProperty* prop,
                                    const std::array<TimerItemVariant, 3>& variants) {
  if (!StartsWithNoCase(group, "Timer")) return -1;
  // The digit is read at position 5, just after "Timer", and must be below 3, which keeps n inside
  // timers and variants.
  const int n = ChannelDigit(group, 5, 3);
  if (n < 0) return -1;
  StoreTimerItem(timers[n], prop, variants[n]);
  StoreOneShotProperty(prop->GetName(), n, prop);
  return n;
}

void SerialTimerPartDevice::ResetSerialTimerBlocks() {
  ResetTimerBlocks(true);
  adc = common::AdccrlAdcBlock{};
  i2c = common::I2cSettings{};
  uart = common::UartChannel{};
  wt = WatchTimer{};
}

void SerialTimerPartDevice::ReadClosingRecords(const CDataReader* in, std::span<const TimerLimits> limits,
                                               const WatchdogVariant& wdtVariant) {
  ReadTimers(in, timers, limits);
  ReadUart(in, uart, false);
  wdt.Read(in, wdtVariant);
  wt.Read(in);
}

void SerialTimerPartDevice::WriteClosingRecords(CDataWriter* out) {
  WriteTimers(out, timers);
  WriteUart(out, uart);
  wdt.Write(out);
  wt.Write(out);
}

void SerialTimerPartDevice::ShowClosingValues(CPropertyGrid* grid) {
  ShowUart(grid, uart);
  wdt.Show(grid);
  wt.Show(grid);
}

}  // namespace tavel3
