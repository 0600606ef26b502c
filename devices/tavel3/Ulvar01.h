// The Ulvar01 device: internal RC clock of 4 or 2 MHz, A/D converter, basic interval timer,
// one external interrupt, Timer0 (8 or 16 bit), Timer1 (8-bit timer or 10-bit PWM), watch-dog
// timer and the port functions of its analog control pins.
#pragma once

#include "devices/tavel3/PartDevice.h"

class CDev_Ulvar01 : public tavel3::PartDevice {
 public:
  CDev_Ulvar01();

  DECLARE_DEVICE_INTERFACE;
  bool PinHasFeature(int pin, int feature) override;
  // The one-value "CLK" record of this part replaces the common three-value one.
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;

  // Timer searches; Timer0 runs first, since Timer1 on "Timer0 input" counts its prescaler.
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);

  // ---- Settings ----
  int clkFrequencyIndex = 0;  // 0 = 4 MHz, 1 = 2 MHz

  bool adcUse = false;
  bool adcInterrupt = false;
  bool adcAlign = false;  // true "0x0NNN"
  int adcSampling = 0;

  bool bitUse = false;
  bool bitInterrupt = false;
  int bitClock = 5;

  bool extUse = false;
  bool extInterrupt = false;
  int extDetection = 0;

  // Timer0 (8 or 16 bit, `bitCount`) and Timer1 (timer or 10-bit PWM, counting the clock or
  // Timer0's clock, `inputSource` 1); `tdr` is a value the record carries only.
  tavel3::TimerSettings timers[2];

  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;
  int wdtClock = 0;

 protected:
  DECLARE_HOOKED_STEPS;
  void ShowValues(CPropertyGrid* grid) override;

 private:
  void BuildTimer0Properties(CGridProperty* group);
  void BuildTimer1Properties(CGridProperty* group);
  void StoreTimerEdit(int n, const CGridProperty* prop);
  void ShowTimerGroup(CGridProperty* group, int n);

  void EmitPortInit();
  void EmitClockInit();
  void EmitADCInit();
  void EmitBITInit();
  void EmitExINTInit();
  void EmitTimer0Init();
  void EmitTimer1Init();
};
