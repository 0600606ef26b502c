// The Zelbo01 device: low- and high-frequency internal RC or an external clock, an analog
// comparator, two operational amplifiers, A/D converter, basic interval timer, buzzer, external
// interrupts, SPI, an 8-bit Timer0, Timer1 and Timer2 with capture and PWM, and a watchdog.
#pragma once

#include "framework/Device.h"

struct Zelbo01ExtIntSettings {
  bool use = false;
  bool interrupt = false;
  int detection = 0;  // 0 rising, 1 falling, 2 both edges
};

struct Zelbo01OpampSettings {
  bool use = false;
  bool autoDisable = false;
};

struct Zelbo01TimerSettings {
  bool use = false;
  bool interrupt = false;
  bool bit16 = false;  // carried in the record only
  bool externalInput = false;
  int function = 0;  // 0 Timer, 1 Capture, 2 PWM
  double periodMs = 1.0;
  int captureCount = 0;
  bool highFirst = true;
  double dutyPercent = 50.0;
  // Computed by the searches at every refresh.
  int prescalerSelect = 0;  // 7 = external input
  int periodCount = 0;
  int dutyCount = 0;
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
  virtual bool ReadBIT(const CDataReader* in);
  virtual bool WriteBIT(CDataWriter* out);
  virtual bool ReadBUZ(const CDataReader* in);
  virtual bool WriteBUZ(CDataWriter* out);
  virtual bool ReadEXTINT(const CDataReader* in);
  virtual bool WriteEXTINT(CDataWriter* out);
  virtual bool ReadOPAMP(const CDataReader* in);
  virtual bool WriteOPAMP(CDataWriter* out);
  virtual bool ReadSPI(const CDataReader* in);
  virtual bool WriteSPI(CDataWriter* out);
  virtual bool ReadTMR(const CDataReader* in);
  virtual bool WriteTMR(CDataWriter* out);
  virtual bool ReadWDT(const CDataReader* in);
  virtual bool WriteWDT(CDataWriter* out);

  // Property groups.
  virtual bool BuildComparatorProperties(CPropertyGrid* grid);
  virtual bool BuildADCProperties(CPropertyGrid* grid);
  virtual bool BuildBITProperties(CPropertyGrid* grid);
  virtual bool BuildBuzzerProperties(CPropertyGrid* grid);
  virtual bool BuildExtInterruptProperties(CPropertyGrid* grid);
  virtual bool BuildOPAMPProperties(CPropertyGrid* grid);
  virtual bool BuildSPIProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);
  virtual bool BuildWDTProperties(CPropertyGrid* grid);

  // Searches, run at every refresh whether or not their block is in use.
  void BestFitBit(double fx);
  void BestFitBuzzer(double fx);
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

  bool bitUse = false;
  bool bitInterrupt = false;
  double bitPeriodMs = 0.0;
  int bitCountSelect = 1;

  bool buzUse = false;
  double buzFrequencyHz = 0.0;
  int buzCount = 0;
  int buzDivider = 0;

  Zelbo01ExtIntSettings extInt[13];
  Zelbo01OpampSettings opamp[2];

  bool spiUse = false;
  int spiInterrupt = 0;
  bool spiMaster = false;
  bool spiMsbFirst = false;
  int spiEdge = 0;
  int spiSpeed = 0;
  bool spiTwoPin = false;
  bool spiSsPin = false;
  bool spiTx = false;
  bool spiRx = false;
  double spiExtra = 0.0;  // carried in the record only

  Zelbo01TimerSettings tmr[3];

  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;

 private:
  void BuildTimer0Properties(CGridProperty* g);
  void BuildTimer12Properties(CGridProperty* g, int n);
  void StoreTimerEdit(int n, const CGridProperty* prop);
  void ShowTimerGroup(CGridProperty* g, int n);
  void ComputeSettings();

  void EmitPortInit();
  void EmitClockInit();
  void EmitCOMPInit();
  void EmitADCInit();
  void EmitBITInit();
  void EmitBUZInit();
  void EmitExINTInit();
  void EmitOPAMPInit();
  void EmitSPIInit();
  void EmitTimer0Init();
  void EmitTimer12Init(int n);
  void EmitWDTInit();
};
