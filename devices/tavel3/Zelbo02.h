// The Zelbo02 device: internal RC, external main or 32.768 kHz sub oscillator, ports P0 to P5,
// A/D converter with gain amplifier and choppers, basic interval timer, external interrupts,
// LCD driver, SPI, three 16-bit timers (timer, capture or PWM), UART, watch-dog and watch timer.
#pragma once

#include "devices/tavel3/PartDevice.h"

class CDev_Zelbo02 : public tavel3::TimerPartDevice {
 public:
  CDev_Zelbo02();

  DECLARE_DEVICE_INTERFACE;
  bool PinHasFeature(int pin, int feature) override;
  bool EmitInterruptRoutine(int vector) override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;

  // Searches and computed values, run at every refresh.
  void UpdateLCDValues(double fx);
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx);

  // ---- Settings ----
  int clockSource = 0;  // 0 internal RC, 1 external, 2 sub oscillator
  int intFreqIndex = 2;
  double extClockHz = 8000000.0;

  bool adcInterrupt = false;
  bool adcUse = false;
  int adcConvRate = 0;
  bool adcRefInternal = false;
  int adcAvref = 0;
  int adcPrescaler = 255;
  bool chopper0 = false;
  bool chopper1 = false;
  bool pgaEnable = false;
  int pgaGain = 0;
  int chopPrescaler0 = 255;
  int chopPrescaler1 = 255;

  tavel3::ExtIntSettings extInts[13];

  bool lcdDisplay = false;
  bool lcdExtBias = false;
  int lcdIntBias = 0;
  int lcdDutyBias = 0;
  int lcdClockDivider = 0;
  bool lcdContrast = false;
  int lcdVlcd0 = 0;
  double lcdFrameHz = 0.0;  // computed

  tavel3::SpiGroup spi;

  common::UartChannel uart;  // asynchronous only

  tavel3::WatchTimer wt;

 protected:
  DECLARE_HOOKED_STEPS;
  void ShowValues(CPropertyGrid* grid) override;

 private:
  void EmitPortInit();
  void EmitPortFunctionSelect();
  void EmitClockInit();
  void EmitADCInit();
  void EmitExINTInit();
  void EmitLCDInit();
  void EmitTimer012Init();
  void EmitUARTInit();
};
