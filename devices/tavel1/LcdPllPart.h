// The LCD parts of this folder with seven ports and an internal RC, external or PLL clock: the
// clock, the BIT, BOD, buzzer, external and key interrupts, LCD driver and SIO before the
// four-timer block, the UART, watch-dog and watch timer after it, the vector table, the port
// lines and the order of records, groups and init functions. A part adds whatever else it has
// (a fifth timer beside the four, its own peripherals) through the hooks; its own records and
// groups come first.
#pragma once

#include <span>

#include "devices/kit/HookedDevice.h"
#include "devices/blocks/clock/RcPllClock.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/bod/BrownOutBlock.h"
#include "devices/blocks/extint/ExtIntTable.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/timer/TimerQuadBlocks.h"
#include "devices/blocks/vectors/VectorSlots.h"
#include "devices/tavel1/Tavel1Blocks.h"

namespace tavel1 {

struct LcdPllPartInfo {
  const common::PllSteps& pll;
  double minExtMHz;  // the external clock's lower bound
  const LcdResistorChoice& lcdResistor;
  int extEntries;  // entries of the interrupt block
  // The P0 bits with debounce (all of P1 has it) and their comment in the port lines.
  int p0Debounce;
  const char* p0DebounceComment;
  // The edge-detecting external interrupts 10, 12, ... by their vectors.
  std::span<const int> extIntVectors;
  // Routines beside the ones every such part has.
  std::span<const common::VectorSlot> ownVectors;
  const common::QuadTimerTables& timerTables;
  // What an edit and a refresh put in place of a timer period of 0 or less.
  double typedMinimum;
  double shownMinimum;
};

class LcdPllPart : public common::HookedDevice {
 public:
  // Vectors every such part has.
  static constexpr int kVecKey = 5, kVecUartRx = 9, kVecUartTx = 10, kVecSio = 11, kVecTimer0 = 13, kVecWt = 20,
                       kVecWdt = 21, kVecBit = 22;

  DECLARE_DEVICE_INTERFACE;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;

  // The searches of the four timers; fx is the system clock in Hz.
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitTimer2(double fx);
  void BestFitTimer3(double fx);

  // Clock
  int clockSource = 0;
  int internalClockIndex = 1;
  int pllClockIndex = 0;
  double externalClockHz = 8000000.0;
  common::BitBlock bit;
  common::BrownOutBlock bod;
  common::BuzzerBlock buz;
  common::ExtIntBlock ext;
  LcdContrastDriver lcd;
  common::SioBlock sio;
  common::UartBlock uart;
  common::WdtBlock wdt;
  common::WtBlock wt;
  // Timer0..3 are the four-timer block; a fifth timer, where a part has one, keeps the same
  // settings.
  common::QuadTimerSettings timers[5];

 protected:
  explicit LcdPllPart(const LcdPllPartInfo& info) : info_(info) {}

  // The part's own settings at their defaults, after the shared ones.
  virtual void ResetOwn() {}
  // Its records (read in any order) with the timers'; those written before the shared ones,
  // and the timers'.
  virtual void ReadOwn(const CDataReader* in) { common::ReadQuadTimers(in, Quad()); }
  virtual void WriteLeading(CDataWriter*) {}
  virtual void WriteTimers(CDataWriter* out) { common::WriteQuadTimers(out, Quad()); }
  // Its groups before the shared ones, and the timers' group.
  virtual void BuildLeading(CPropertyGrid*) {}
  virtual void BuildTimers(CPropertyGrid* grid);
  // An edited item of one of its groups or of the timers' (other items are left alone).
  virtual void StoreOwn(const CGridProperty* prop);
  virtual void FitTimers(double fx);
  virtual void ShowTimers(CGridProperty* group) { common::ShowQuadTimers(group, Quad()); }
  // "P0FSR" .. "P6FSR" in "void port_init()".
  virtual void EmitPortSelects() = 0;
  // Init functions before the shared ones, and the timers'.
  virtual void EmitLeading() {}
  virtual void EmitTimers();

  common::QuadTimers Quad() { return common::QuadTimers(timers, 4); }

  // The selection lines every such part has, "P2FSR" to "P6FSR"; with `sckInputFreesP5` an SCK
  // pin that only receives the clock gives bits 4..3 of P5FSRH back to the port.
  void EmitSelectsFromP2(bool sckInputFreesP5);

 private:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;

  const LcdPllPartInfo& info_;
};

}  // namespace tavel1
