// Tavel08: seven ports, internal RC / external / PLL clock, 12-bit A/D converter, BIT, BOD,
// buzzer, EINT10/12/14 and eight key interrupts, LCD driver, SIO, Timer0..4 (capture on
// Timer0/2/4, PWM on Timer1/4), UART, watchdog and watch timer.
#pragma once

#include "devices/tavel1/LcdPllPart.h"

// Timer0..3 are the four-timer block; Timer4 keeps the same settings, its duty count in
// `dutyCount` (Timer1's PWM first part is `pwmFirstCount`).
using Tavel08TimerSettings = common::QuadTimerSettings;

class CDev_Tavel08 : public tavel1::LcdPllPart {
 public:
  CDev_Tavel08();

  // The fifth timer's search; fx is the system clock in Hz.
  void BestFitTimer4(double fx);

  // A/D converter
  bool adcUse = false;
  bool adcInterrupt = false;
  bool adcAlignLow = false;  // true: "0x0NNN"
  int adcClock = 0;

 private:
  void ResetOwn() override;
  void ReadOwn(const CDataReader* in) override;
  void WriteLeading(CDataWriter* out) override;
  void WriteTimers(CDataWriter* out) override;
  void BuildLeading(CPropertyGrid* grid) override;
  void BuildTimers(CPropertyGrid* grid) override;
  void StoreOwn(const CGridProperty* prop) override;
  void FitTimers(double fx) override;
  void ShowTimers(CGridProperty* group) override;
  void EmitPortSelects() override;
  void EmitLeading() override;
  void EmitTimers() override;
};
