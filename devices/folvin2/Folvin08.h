// The Folvin08 device: internal RC, external or PLL clock, A/D convertor, basic interval timer,
// low-voltage reset and indicator, buzzer, DAC, 20 external interrupts, FADPCM voice decoder,
// two USI blocks (each UART, SPI or I2C), SPI2/3, UART2..4, LCD driver, PWM output unit,
// stack-pointer overflow watch, nine timers, watch-dog timer and watch timer.
#pragma once

#include "devices/common/FadpcmPartBlocks.h"
#include "devices/common/FadpcmPartSerial.h"
#include "devices/common/FadpcmPartTimers.h"
#include "devices/common/SerialBlocks.h"
#include "framework/Device.h"

class CDev_Folvin08 : public CDev_Parent {
 public:
  struct extIntStruct {
    bool use = false;
    bool interrupt = false;
    int detection = 0;  // edge RISING, edge FALLING, edge BOTH
  };
  using TimerSetting = common::FadpcmPartTimer;

  // The timers' candidate arithmetic.
  static constexpr common::CandidateOrder kTimerOrder = common::CandidateOrder::ProductFirst;

  CDev_Folvin08();
  ~CDev_Folvin08() override;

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
  virtual bool ReadEXTINT(const CDataReader* in);
  virtual bool WriteEXTINT(CDataWriter* out);
  virtual bool ReadWDT(const CDataReader* in);
  virtual bool WriteWDT(CDataWriter* out);
  virtual bool ReadWT(const CDataReader* in);
  virtual bool WriteWT(CDataWriter* out);

  // Property groups.
  virtual bool BuildExtInterruptProperties(CPropertyGrid* grid);
  virtual bool BuildWDTProperties(CPropertyGrid* grid);
  virtual bool BuildWTProperties(CPropertyGrid* grid);

  // Searches, run at every refresh.

  // The search of timer n alone, on its settings as they stand.
  void BestFitTimer(int n, double fx) { common::FitFadpcmPartTimer(timer, n, fx, kTimerOrder); }

  bool WdtOnWdtrc() const { return (sp_SFR0.values[0] & 0xFF) != 0; }

  // ---- Settings ----
  int clockSource = 0;  // Internal RC, External, PLL
  int intRcIndex = 1;
  int pllIndex = 0;
  double extClockHz = 8000000.0;

  common::fadpcm_part::AdcBlock adc;
  common::fadpcm_part::BitBlock bit;
  common::fadpcm_part::BodBlock bod;
  common::fadpcm_part::BuzzerBlock buzzer;
  common::fadpcm_part::DacBlock dac;
  extIntStruct extInt[20];  // EINT0..EINT18, then EINTA

  common::fadpcm_part::FadpcmBlock fadpcm;
  common::I2cChannel i2c[2];

  common::fadpcm_part::LcdBlock lcd;
  common::fadpcm_part::PwmOutBlock pwm;
  common::fadpcm_part::SpOverflowBlock spOverflow;
  common::fadpcm_part::SpiChannel spi[4];
  TimerSetting timer[9];
  common::UartChannel uart[5];

  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;

  bool wtUse = false;
  bool wtInterrupt = false;
  int wtPeriod = 0;
  int wtClockSource = 0;
  int wtCount = 0;

 protected:
  void EmitPortInit();
  void EmitPortFunctionSelect();
  void EmitClockInit();
  void EmitExINTInit();
  void EmitTimers();
  void EmitWDTInit();
  void EmitWTInit();

 private:
  // Normalises the settings and runs every search; needs no grid.
  void ComputeSettings();
};
