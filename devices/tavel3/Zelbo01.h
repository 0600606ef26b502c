// The Zelbo01 device: low- and high-frequency internal RC or an external clock, an analog
// comparator, two operational amplifiers, A/D converter, basic interval timer, buzzer, external
// interrupts, SPI, an 8-bit Timer0, Timer1 and Timer2 with capture and PWM, and a watchdog.
#pragma once

#include "devices/tavel3/PartDevice.h"

struct Zelbo01OpampSettings {
  bool use = false;
  bool autoDisable = false;
};

class CDev_Zelbo01 : public tavel3::TimerPartDevice {
 public:
  CDev_Zelbo01();

  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Searches, run at every refresh whether or not their block is in use.
  void BestFitTimer0(double fx);
  void BestFitTimer(int n, double fx);

  // ---- Settings ----
  bool acompUse = false;
  bool acompInterrupt = false;
  bool acompInvert = false;
  int acompEdge = 0;  // 0 falling, 1 rising, 2 both

  bool adcUse = false;
  bool adcInterrupt = false;
  int adcTrigger = 0;
  int adcSamplingFreq = 0;
  int adcSamplingTime = 1;

  tavel3::BuzzerGroup buzzer;

  tavel3::ExtIntSettings extInts[13];
  Zelbo01OpampSettings opamp[2];

  tavel3::SpiGroup spi;
  double spiExtra = 0.0;  // carried in the record only

 protected:
  DECLARE_HOOKED_STEPS;
  void ShowValues(CPropertyGrid* grid) override;

 private:
  void EmitPortInit();
  void EmitClockInit();
  void EmitCOMPInit();
  void EmitADCInit();
  void EmitExINTInit();
  void EmitOPAMPInit();
  void EmitTimer0Init();
  void EmitTimer12Init(int n);
};
