// Tavel07: seven ports, internal RC / external / PLL clock, BIT, BOD, buzzer, EINT10/12 and
// eight key interrupts, LCD driver, SIO, Timer0..3 (capture, Timer1 PWM), UART, watchdog and
// watch timer.
#pragma once

#include "devices/common/TimerQuadBlocks.h"
#include "devices/tavel1/LcdPllPart.h"

class CDev_Tavel07 : public tavel1::LcdPllPart {
 public:
  CDev_Tavel07();

  // Searches; fx is the system clock in Hz. Public so tests can tabulate them.
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitTimer2(double fx);
  void BestFitTimer3(double fx);

  common::QuadTimerSettings timers[4];

 private:
  void ResetOwn() override;
  void ReadOwn(const CDataReader* in) override;
  void WriteTimers(CDataWriter* out) override;
  void BuildTimers(CPropertyGrid* grid) override;
  void StoreOwn(const CGridProperty* prop) override;
  void FitTimers(double fx) override;
  void ShowTimers(CGridProperty* group) override;
  void EmitPortSelects() override;
  void EmitTimers() override;
};
