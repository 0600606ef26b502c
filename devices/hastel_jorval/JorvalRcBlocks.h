// Blocks of the Jorval parts that run from their internal RC oscillators only (HSIRC divided down
// to 0.5..16 MHz, or the 128 kHz LSIRC): the clock, A/D converter, basic interval timer, brown-out,
// three external inputs, pin-change interrupt on port 1, the 8-bit Timer0 and the 16-bit
// Timer1/Timer2 and the watchdog. The parts differ only in their port function tables, the
// debounce comments, their serial vectors and the way their timer tables state a candidate's
// period; `RcPartDevice` runs these blocks around the part's own.
#pragma once

#include <span>

#include "devices/kit/HookedDevice.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/hastel_jorval/JorvalBlocks.h"
#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace jorval {

struct RcPartSettings {
  // Clock: 0 the HSIRC divided by ircFreqIndex (0.5, 1, 2, 4, 8, 16 MHz), 1 the LSIRC.
  int clockSource = 0;
  int ircFreqIndex = 5;

  // Triggers: ADST, Timer0 A match, Timer2 A match, Ext. INT0..2.
  common::AdccrlAdcBlock adc;
  BitBlock bit{.bitDividerIndex = 1};

  common::BodLevelsBlock bod{.bodResetLevel = 0};  // reset levels 1..5, indicator levels 1..4

  extIntStruct extInt[3];
  tmrStruct timer[3];

  common::WindowWdt wdt;

  int pciEnable = 0;  // bit n: pin change interrupt of P1n
};

// What differs between the parts' timer searches: how a candidate's period is computed.
struct RcTimerOrder {
  common::CandidateOrder order = common::CandidateOrder::ProductFirst;
};

// ---- The device shape ------------------------------------------------------------------------

// What sets one such part apart: its timer tables' candidate order, its port function select
// registers and debounce comments, whether its clock is taken after the values are made safe at a
// refresh (else before), and its serial vectors.
struct RcPartDescription {
  RcTimerOrder timerOrder;
  std::span<const common::PortFunctionSelect> portSelects;
  const char* port0DebounceComment;
  const char* port1DebounceComment;
  bool clockAfterSafeValues;
  // The vectors between the pin change and Timer0 (USART Rx, Tx and I2C where the part has them).
  const char* serialVectors[3] = {"", "", ""};
};

// Where a part's own blocks stand among the family's: in the records, groups and code after the
// external interrupts and after the timers; in the records also after all the family's.
enum class RcSlot { AfterExtInt, AfterTimers, Last };

// Every such part runs the family's blocks here, with its own blocks at the slots above.
class RcPartDevice : public common::HookedDevice {
 public:
  explicit RcPartDevice(const RcPartDescription& part) : part_(part) {}

  double GetSystemClock() override;
  void InitVectorTable() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;
  bool GenerateCode() override;

  RcPartSettings rc;  // clock, A/D, BIT, BOD, EINT0..2, timers, WDT, pin change

 protected:
  // "Pin change INT." under a pin of port 1.
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  // Converter, BIT, BOD, external interrupts, timers, watchdog and pin change records.
  bool ReadRecords(const CDataReader* in) final;
  bool WriteRecords(CDataWriter* out) final;
  void MakeSettingsSafe() final;
  void StoreEdit(const std::string& group, CGridProperty* prop) final;
  void ComputeSettings() final;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) final;

  // The part's own blocks; a part with none keeps these.
  virtual bool ReadOwnRecords(const CDataReader* in, RcSlot slot) { return true; }
  virtual bool WriteOwnRecords(CDataWriter* out, RcSlot slot) { return true; }
  virtual void MakeOwnSettingsSafe() {}
  virtual void BuildOwnGroups(CPropertyGrid* grid, RcSlot slot) {}
  virtual void StoreOwnEdit(const std::string& group, CGridProperty* prop) {}
  virtual void FitOwn(double fx) {}
  virtual void ShowOwnGroup(CGridProperty* group) {}
  virtual void EmitOwn(RcSlot slot) {}

 private:
  void EmitPortInit();
  void EmitExIntInit();

  const RcPartDescription& part_;
};

}  // namespace jorval
