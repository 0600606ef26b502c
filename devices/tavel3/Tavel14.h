// The Tavel14: internal RC / crystal / PLL clock, A/D converter, BIT, buzzer, nineteen external
// interrupts, two USI channels (I2C, SPI or UART each), SPI2/SPI3, UART2..UART4, LCD driver,
// PWMout generator, nine timers (Timer8 with a three-channel 10-bit PWM), watchdog and watch
// timer.
#pragma once

#include "devices/families/FadpcmPartBlocks.h"
#include "devices/blocks/lcd/LcdFrame.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "devices/families/UsiLcdPart.h"

class CDev_Tavel14 : public CDev_UsiLcdPart {
 public:
  CDev_Tavel14();
  ~CDev_Tavel14() override;

  DECLARE_DEVICE_INTERFACE;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;

  // Searches (run at every refresh).
  void BestFitTimer012(int n, double f);
  void BestFitTimer3456(int n, double f);
  void BestFitTimer7(double f);
  void BestFitTimer8(double f);

  bool UsesWdtrc() const { return (sp_SFR0.values[0] & 0xFF) != 0; }

  // Clock
  int intClockIndex = 1;
  int pllIndex = 0;
  // A/D converter trigger, buzzer, external interrupts
  int adcTrigger = 0;
  bool buzUse = false;
  double buzFrequency = 0.0;
  int buzCount = 0;
  int buzPrescaler = 0;
  common::EdgeExtInt extInts[19];
  // LCD driver
  bool lcdExtPower = false;
  int lcdBiasResistor = 0;
  // PWMout generator (its "PWM" record is not the base's one-shot/repeat record)
  common::fadpcm_part::PwmOutBlock pwmOut;
  common::SpiChannel spis[4];
  bool spi3vInput[2] = {};
  common::TimerChannel timers[9];
  common::UartChannel uarts[5];
  // Watchdog
  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;

 private:
  bool BuildLCDProperties(CPropertyGrid* grid);
  bool BuildSPIProperties(CPropertyGrid* grid);
  bool BuildTimerProperties(CPropertyGrid* grid);
  common::LcdRecord LcdFields() {
    return {lcdDisplay, lcdExtPower, lcdBiasResistor, lcdDutyBias, lcdClockIndex, lcdBias, lcdContrast};
  }
  DECLARE_HOOKED_STEPS;
  void AfterLoad(bool ok) override;
  void MakeSettingsSafe() override;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void ShowTimerGroup(CGridProperty* group, int n);

  void EmitPortInit();
  void EmitADCInit();
  void EmitExINTInit();
  void EmitLCDInit();
  void EmitPlainSpiChannel(const FuncHeader& h, int n, const common::SpiChannel& s) override;
  void EmitTimers();
  bool CaptureReady(int n) const { return extInts[n + 10].use && extInts[n + 10].interrupt; }
};
