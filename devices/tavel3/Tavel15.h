// The Tavel15 device: internal RC (25 kHz .. 8 MHz) or crystal clock, A/D converter, basic
// interval timer, thirteen external interrupts, I2C, an 8-bit and two 16-bit timers with
// capture and PWM, UART, watch-dog timer and watch timer.
#pragma once

#include "devices/tavel3/PartDevice.h"

class CDev_Tavel15 : public tavel3::SerialTimerPartDevice {
 public:
  CDev_Tavel15();

  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Searches (run at every refresh).
  void BestFitTimer0(double fx);
  void BestFitTimer(int n, double fx);

  // ---- Settings ----
  tavel3::ExtIntSettings extInts[13];

 protected:
  DECLARE_HOOKED_STEPS;
  void ShowValues(CPropertyGrid* grid) override;

 private:
  void EmitPortInit();
  void EmitClockInit();
  void EmitADCInit();
  void EmitExINTInit();
  void EmitTimerNInit(int n);
};
