// The Ulvar01 device: internal RC clock of 4 or 2 MHz, A/D converter, basic interval timer,
// one external interrupt, Timer0 (8 or 16 bit), Timer1 (8-bit timer or 10-bit PWM), watch-dog
// timer and the port functions of its analog control pins.
#pragma once

#include "devices/tavel3/PartDevice.h"

struct Ulvar01TimerSettings {
  bool use = false;
  bool interrupt = false;
  bool bitCount = false;     // Timer0: 16 bit (it then takes Timer1's registers too)
  bool inputSource = false;  // Timer1: counts Timer0's clock
  int function = 0;          // 0 Timer, 2 PWM (Timer1 only)
  double periodMs = 1.0;
  int reserved = 0;          // carried in the record only
  bool pwmPolarity = false;  // true "High first"
  double pwmDuty = 50.0;
  // Computed by the searches at every refresh.
  int prescaler = 0;
  int count = 0;
  int dutyCount = 0;
};

class CDev_Ulvar01 : public tavel3::PartDevice {
 public:
  CDev_Ulvar01();

  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  bool GenerateCode() override;
  void InitDefaults() override;
  // The one-value "CLK" record of this part replaces the common three-value one.
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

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

  Ulvar01TimerSettings timers[2];

  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;
  int wdtClock = 0;

 protected:
  bool ReadRecords(const CDataReader* in) override;
  bool WriteRecords(CDataWriter* out) override;
  void StoreEdit(const std::string& group, CGridProperty* prop) override;
  void ComputeSettings() override;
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
  void EmitWDTInit();
};
