// The Tavel17 device, which also serves the Tavel16 part (partVariant 1): internal RC or
// crystal clock, A/D converter with wake-up inputs, basic interval timer, buzzer, fourteen
// external interrupts, I2C, SPI, an 8-bit and two 16-bit timers, UART, watch-dog timer and
// watch timer.
#pragma once

#include "devices/tavel3/PartDevice.h"

class CDev_Tavel17 : public tavel3::SerialTimerPartDevice {
 public:
  CDev_Tavel17();

  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Searches, run at every refresh in this order (Timer2 counts Timer1's achieved period).
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitTimer2(double fx);

  bool IsTavel16Part() const { return partVariant != 0; }
  // The "Ext. clock edge" choice of timer n: bit 8 + n of the common settings record.
  bool RisingEdge(int n) const { return (sp_SFR0.values[0] >> (8 + n)) & 1; }

  // ---- Settings ----
  int adcWakeUp[15] = {};
  tavel3::BuzzerGroup buzzer;
  tavel3::ExtIntSettings extInts[14];  // index 13 is EINTA
  int i2cConditions = 0;  // bit 0 start, bit 1 stop condition
  tavel3::SpiGroup spi;

 protected:
  DECLARE_HOOKED_STEPS;
  void ShowValues(CPropertyGrid* grid) override;

 private:
  void BuildTimerSubGroup(CGridProperty* group, int n);
  void ShowTimerGroup(CGridProperty* group, int n);
  bool ClockDriven(int n) const;

  void EmitPortInit();
  void EmitADCInit();
  void EmitExINTInit();
  void EmitTimer1Init();
  void EmitTimer2Init();
};
