// The Tavel15 device: internal RC (25 kHz .. 8 MHz) or crystal clock, A/D converter, basic
// interval timer, thirteen external interrupts, I2C, an 8-bit and two 16-bit timers with
// capture and PWM, UART, watch-dog timer and watch timer.
#pragma once

#include "devices/tavel3/SerialAdcBlocks.h"
#include "devices/tavel3/Tavel3Blocks.h"
#include "framework/Device.h"

struct Tavel15TimerSettings {
  bool use = false;
  bool interrupt = false;
  bool bitCount = false;  // stored only
  int inputSource = 0;    // 0 clock, 1 external input ECn (Timer1, Timer2)
  int function = 0;       // 0 Timer, 1 Capture, 2 PWM (Timer1, Timer2)
  double periodMs = 1.0;
  int tdr = 0;            // count used with the external input
  bool pwmPolarity = true;  // true "High first"
  double pwmDuty = 50.0;
  double reserved1 = 50.0;  // carried in the record only
  double reserved2 = 50.0;
  // Computed by the searches at every refresh.
  int prescaler = 0;  // 7 = external input
  int count = 0;
  int dutyCount = 0;
};

class CDev_Tavel15 : public CDev_Parent {
 public:
  CDev_Tavel15();
  ~CDev_Tavel15() override;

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
  virtual bool ReadADC(const CDataReader* in);
  virtual bool WriteADC(CDataWriter* out);
  virtual bool ReadI2C(const CDataReader* in);
  virtual bool WriteI2C(CDataWriter* out);
  virtual bool ReadTMR(const CDataReader* in);
  virtual bool WriteTMR(CDataWriter* out);
  virtual bool ReadWDT(const CDataReader* in);
  virtual bool WriteWDT(CDataWriter* out);

  // Property groups.
  virtual bool BuildADCProperties(CPropertyGrid* grid);
  virtual bool BuildI2CProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);
  virtual bool BuildWDTProperties(CPropertyGrid* grid);

  // Searches (run at every refresh).
  void BestFitScl(double fx);
  void BestFitTimer0(double fx);
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx);

  // The watch-dog clock choice kept in the low byte of the common settings record.
  bool UsesWdtrc() const { return (sp_SFR0.values[0] & 0xFF) != 0; }

  // ---- Settings ----
  bool adcUse = false;
  bool adcInterrupt = false;
  bool adcAlign = false;
  int adcTrigger = 0;
  int adcSampling = 0;

  tavel3::BitTimer bit;

  tavel3::ExtIntSettings extInts[13];

  tavel3::I2cSettings i2c;

  Tavel15TimerSettings timers[3];

  tavel3::UartSettings uart;

  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;

  tavel3::WatchTimer wt;

 private:
  void BuildTimer0Properties(CGridProperty* group);
  void BuildTimerNProperties(CGridProperty* group, int n);
  void StoreTimerEdit(int n, const CGridProperty* prop);
  void ShowTimerGroup(CGridProperty* group, int n);
  void ComputeSettings();

  void EmitPortInit();
  void EmitClockInit();
  void EmitADCInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitTimer0Init();
  void EmitTimerNInit(int n);
  void EmitWDTInit();
};
