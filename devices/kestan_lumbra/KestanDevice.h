// The device frame of the Kestan parts (Kestan01/02 and Kestan03/04): the internal RC clock, the
// pin features and the blocks every one of them has (A/D converter, basic interval timer, the
// twelve external interrupts, the line interface, the two timer/capture/PWM channels, the
// watch-dog timer), in the order of their records, groups and code. A part adds its own blocks
// at three places: after the line interface, after the timers and, in the saved file, at the end.
#pragma once

#include <span>

#include "devices/kit/HookedDevice.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/blocks/vectors/VectorSlots.h"
#include "devices/kestan_lumbra/KestanBlocks.h"
#include "framework/Device.h"

namespace kestan {

class KestanDevice : public common::HookedDevice {
 public:
  using extIntSetting = ExtIntSetting;
  using timerSetting = TimerSetting;

  // `wideLineIf`: the line interface of Kestan03/04.
  explicit KestanDevice(bool wideLineIf) : HookedDevice(true), wideLineIf_(wideLineIf) {}

  DECLARE_DEVICE_INTERFACE;
  bool PinHasFeature(int pin, int feature) override;

  // ---- Settings ----
  AdcBlock adc;
  BitBlock bit;
  extIntSetting extInts[kExtInts];
  LineIfBlock lif;
  timerSetting timers[kTimers];
  common::WdtBlock wdt = kWdt;

 protected:
  enum class Place { AfterLineIf, AfterTimers, Last };

  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;

  // The part's own blocks: its records (read in any order), its records and groups and code at
  // `place`, its edits, its searches and the shown values of one of its top-level groups.
  virtual void ReadOwn(const CDataReader*) {}
  virtual void WriteOwn(CDataWriter*, Place) {}
  virtual void BuildOwn(CPropertyGrid*, Place) {}
  virtual void StoreOwn(const CGridProperty*) {}
  virtual void ComputeOwn(double) {}
  virtual void ShowOwn(CGridProperty*) {}
  virtual void EmitOwn(Place) {}
  // The pin-selection lines after the shared port lines.
  virtual std::span<const common::PortFunctionSelect> PinSelectLines() const = 0;
  // Whether Timer0 has the trigger-function line.
  virtual bool TimerTrigger(int n) const = 0;

  // The table: the six external interrupts, ADC, the line interface's Rx and Tx at 8 and 9, the
  // timers at 12 and 13, WDT and BIT at 21 and 22, and the part's `own` between them.
  void AddVectors(std::span<const common::VectorSlot> own);

 private:
  bool wideLineIf_;
};

}  // namespace kestan
