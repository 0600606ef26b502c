// The parts with a FADPCM decoder, LCD driver and PWMout block: internal RC, external or PLL
// clock, A/D convertor, basic interval timer, low-voltage reset and indicator, buzzer, DAC,
// external interrupts EINT0..EINT18 and the lettered ones, FADPCM voice decoder, two USI blocks
// (each UART, SPI or I2C), SPI2/3, UART2..4, LCD driver, PWM output unit, stack-pointer
// overflow watch, nine timers, watch-dog timer and watch timer. The parts differ in their
// lettered inputs, their debounce pins, the timers' candidate arithmetic, their ports and
// vector 21; each part names those in its description.
#pragma once

#include <span>

#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/families/FadpcmPartBlocks.h"
#include "devices/families/FadpcmPartExtInts.h"
#include "devices/families/FadpcmPartGroups.h"
#include "devices/families/FadpcmPartSerial.h"
#include "devices/families/FadpcmPartTimers.h"
#include "devices/families/FadpcmPartVectors.h"
#include "devices/kit/HookedDevice.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "framework/Device.h"

struct FadpcmPartDescription {
  int extIntCount;  // EINT0..EINT18 and the lettered inputs: 20 (A) or 29 (A..J)
  common::CandidateOrder timerOrder;
  std::span<const char* const> debouncePins;
  // Vector 21, the lettered inputs' routine, and the flags it clears (a single one untested).
  const char* ext21Routine;
  const char* ext21Text;
  std::span<const common::FlagClear> ext21Flags;
  // port_init(): ports 0..portCount-1 (none for `absentPort`) with their debounce registers, and
  // the function selections of P1FSRH..P5FSRL and of the ports after P7, around the shared ones.
  int portCount;
  int absentPort;
  std::span<const common::PortDebounceLine> debounce;
  std::span<const common::PortFunctionSelect> selects;
  std::span<const common::PortFunctionSelect> upperSelects;
};

class CDev_FadpcmPart : public common::HookedDevice, public common::fadpcm_part::SharedBlocks {
 public:
  using TimerSetting = common::FadpcmPartTimer;

  DECLARE_DEVICE_INTERFACE;
  bool PinHasFeature(int pin, int feature) override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool ReadPorts(const CDataReader* in) override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;

  // The search of timer n alone, on its settings as they stand.
  void BestFitTimer(int n, double fx) { common::FitFadpcmPartTimer(timer, n, fx, part_.timerOrder); }

  // ---- Settings beyond the shared blocks ----
  int clockSource = 0;  // Internal RC, External, PLL
  int internalClockIndex = 1;
  int pllClockIndex = 0;
  double externalClockHz = 8000000.0;
  common::fadpcm_part::BodBlock bod;
  common::fadpcm_part::DacBlock dac;
  common::DetectionInput extInt[29];  // EINT0..EINT18, then EINTA..; the part uses the first extIntCount
  common::fadpcm_part::FadpcmBlock fadpcm;
  common::fadpcm_part::LcdBlock lcd;
  common::fadpcm_part::PwmOutBlock pwm;
  common::fadpcm_part::SpOverflowBlock spOverflow;
  TimerSetting timer[9];

 protected:
  explicit CDev_FadpcmPart(const FadpcmPartDescription& part);

  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;

 private:
  // "void port_init()": the part's ports and their function selection.
  void EmitPortInit();
  std::span<common::DetectionInput> ExtInts();
  void EmitClockInit();
  void EmitTimers();

  const FadpcmPartDescription part_;
};
