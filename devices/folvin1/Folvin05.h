// The Folvin05 device: internal RC, external or PLL clock, A/D convertor, basic interval timer,
// low-voltage reset and indicator, buzzer, DAC, 29 external interrupts, FADPCM voice decoder,
// two USI blocks (each UART, SPI or I2C), SPI2/3, UART2..4, LCD driver, PWM output unit,
// stack-pointer overflow watch, nine timers, watch-dog timer and watch timer.
#pragma once

#include "devices/common/FadpcmPartBlocks.h"
#include "devices/common/FadpcmPartExtInts.h"
#include "devices/common/FadpcmPartSerial.h"
#include "devices/common/FadpcmPartTimers.h"
#include "devices/common/SerialBlocks.h"
#include "framework/Device.h"

class CDev_Folvin05 : public CDev_Parent {
 public:
  using TimerSetting = common::FadpcmPartTimer;

  // The timers' candidate arithmetic.
  static constexpr common::CandidateOrder kTimerOrder = common::CandidateOrder::QuotientFirst;

  CDev_Folvin05();
  ~CDev_Folvin05() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool ReadPorts(const CDataReader* in) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Records.

  // Property groups.

  // Searches, run at every refresh.

  // The search of timer n alone, on its settings as they stand.
  void BestFitTimer(int n, double fx) { common::FitFadpcmPartTimer(timer, n, fx, kTimerOrder); }

  // ---- Settings ----
  int clockSource = 0;  // Internal RC, External, PLL
  int internalClockIndex = 1;
  int pllClockIndex = 0;
  double externalClockHz = 8000000.0;
  common::fadpcm_part::AdcBlock adc;
  common::fadpcm_part::BitBlock bit;
  common::fadpcm_part::BodBlock bod;
  common::fadpcm_part::BuzzerBlock buzzer;
  common::fadpcm_part::DacBlock dac;
  common::DetectionInput extInt[29];  // EINT0..EINT18, then EINTA..EINTJ
  common::fadpcm_part::FadpcmBlock fadpcm;
  common::I2cChannel i2c[2];
  common::fadpcm_part::LcdBlock lcd;
  common::fadpcm_part::PwmOutBlock pwm;
  common::fadpcm_part::SpOverflowBlock spOverflow;
  common::fadpcm_part::SpiChannel spi[4];
  TimerSetting timer[9];
  common::UartChannel uart[5];
  common::fadpcm_part::WatchdogBlock wdt;
  common::fadpcm_part::WatchTimerBlock watchTimer;

 protected:
  void EmitPortInit();
  void EmitPortFunctionSelect();
  void EmitClockInit();
  void EmitTimers();

 private:
  // Normalises the settings and runs every search; needs no grid.
  void ComputeSettings();
};
