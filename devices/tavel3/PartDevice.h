// The base of this folder's parts: the load and save of their records, the edit and refresh
// passes, and, for the parts of an RC frequency table or a crystal, the "System clock" group, its
// edits and the system clock. A part lists its records, edits, searches and shown values in the
// hooks, and its vector table as the routines it has.
#pragma once

#include <array>
#include <span>
#include <string>

#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/kit/HookedDevice.h"
#include "devices/blocks/vectors/VectorSlots.h"
#include "devices/tavel3/SerialAdcBlocks.h"
#include "devices/tavel3/Tavel3Blocks.h"

namespace tavel3 {

struct PartInfo {
  // The RC table or crystal the part runs on; nullptr where the part keeps its own clock.
  const RcCrystalClock* clock;
  int vectorCount;
  std::span<const common::VectorSlot> vectors;
  // The pins ("P04" ...) with debounce, beside pull-up and open drain on every pin; empty where the
  // part answers for its pin features itself.
  std::span<const char* const> debouncePins = {};
};

class PartDevice : public common::HookedDevice {
 public:
  double GetSystemClock() override;
  void InitVectorTable() override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool PinHasFeature(int pin, int feature) override;
  // The clock of the table at its starting choice (an 8 MHz crystal when switched to); a part
  // resets its own settings after it.
  void InitDefaults() override;

  // The watch-dog clock choice (WDTRC rather than BIT overflow) of the parts whose group has it,
  // kept in the low byte of the common settings record.
  bool UsesWdtrc() const { return (sp_SFR0.values[0] & 0xFF) != 0; }

 protected:
  // Sets up the vector table; the part's constructor then sets its defaults.
  explicit PartDevice(const PartInfo& info) : HookedDevice(true), info_(info) {
    common::SetVectorTable(*this, info.vectorCount, info.vectors);
  }

  // The values the refresh shows beside the clock items and the pin groups; the part's records,
  // edits and searches are the hooks of the hooked course.
  virtual void ShowValues(CPropertyGrid* grid) = 0;

 private:
  void AfterLoad(bool ok) override;
  void StoreBaseEdit(const std::string& group, CGridProperty* prop) override;
  void ShowGroups(CPropertyGrid* grid) override;

  const PartInfo& info_;
};

// The base of the parts with the basic interval timer, Timer0 to Timer2 of the timer sub-groups
// and the watch-dog group: it owns their settings and takes the edits of the timer sub-groups.
class TimerPartDevice : public PartDevice {
 public:
  BitTimer bit;
  TimerSettings timers[3];
  WatchdogGroup wdt;

 protected:
  using PartDevice::PartDevice;

  // The starting settings of the three blocks; `eightBitTimer0`: Timer0 counts 8 bits where the
  // others count 16.
  void ResetTimerBlocks(bool eightBitTimer0);
  // An edit of a "Timer0".."Timer2" sub-group, read with its channel's variant, and its one-shot
  // item; the channel, or -1 where the edit belongs to another group.
  int StoreTimerEdit(const std::string& group, CGridProperty* prop, const std::array<TimerItemVariant, 3>& variants);
};

// The base of the parts that add the A/D converter, I2C, a UART and the watch timer to the timer
// blocks, and whose records close on the timers, the UART, the watch-dog and the watch timer.
class SerialTimerPartDevice : public TimerPartDevice {
 public:
  common::AdccrlAdcBlock adc;
  common::I2cSettings i2c;
  common::UartChannel uart;
  WatchTimer wt;

 protected:
  using TimerPartDevice::TimerPartDevice;

  // The starting settings of these blocks and of the timer blocks (Timer0 counting 8 bits).
  void ResetSerialTimerBlocks();
  void ReadClosingRecords(const CDataReader* in, std::span<const TimerLimits> limits, const WatchdogVariant& wdtVariant);
  void WriteClosingRecords(CDataWriter* out);
  // The UART, watch-dog and watch timer values of a refresh.
  void ShowClosingValues(CPropertyGrid* grid);
};

}  // namespace tavel3
