// The Zelbo01 device: low- and high-frequency internal RC or an external clock, an analog
// comparator, two operational amplifiers, A/D converter, basic interval timer, buzzer, external
// interrupts, SPI, an 8-bit Timer0, Timer1 and Timer2 with capture and PWM, and a watchdog.
#pragma once

#include "devices/tavel3/Tavel3Blocks.h"
#include "framework/Device.h"

struct Zelbo01OpampSettings {
  bool use = false;
  bool autoDisable = false;
};

class CDev_Zelbo01 : public CDev_Parent {
 public:
  CDev_Zelbo01();
  ~CDev_Zelbo01() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Records.
  virtual bool ReadACOMP(const CDataReader* in);
  virtual bool WriteACOMP(CDataWriter* out);
  virtual bool ReadADC(const CDataReader* in);
  virtual bool WriteADC(CDataWriter* out);
  virtual bool ReadOPAMP(const CDataReader* in);
  virtual bool WriteOPAMP(CDataWriter* out);

  // Property groups.
  virtual bool BuildComparatorProperties(CPropertyGrid* grid);
  virtual bool BuildADCProperties(CPropertyGrid* grid);
  virtual bool BuildOPAMPProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);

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

  tavel3::BitTimer bit;

  tavel3::BuzzerGroup buzzer;

  tavel3::ExtIntSettings extInts[13];
  Zelbo01OpampSettings opamp[2];

  tavel3::SpiGroup spi;
  double spiExtra = 0.0;  // carried in the record only

  tavel3::TimerSettings timers[3];

  tavel3::WatchdogGroup wdt;

 private:
  void ShowTimerGroup(CGridProperty* g, int n);
  void ComputeSettings();

  void EmitPortInit();
  void EmitClockInit();
  void EmitCOMPInit();
  void EmitADCInit();
  void EmitExINTInit();
  void EmitOPAMPInit();
  void EmitSPIInit();
  void EmitTimer0Init();
  void EmitTimer12Init(int n);
  void EmitWDTInit();
};
