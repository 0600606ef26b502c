// The Tavel15 device: internal RC (25 kHz .. 8 MHz) or crystal clock, A/D converter, basic
// interval timer, thirteen external interrupts, I2C, an 8-bit and two 16-bit timers with
// capture and PWM, UART, watch-dog timer and watch timer.
#pragma once

#include "devices/tavel3/SerialAdcBlocks.h"
#include "framework/Device.h"

struct Tavel15ExtIntSettings {
  bool use = false;
  bool interrupt = false;
  int detection = 0;  // 0 rising, 1 falling, 2 both edges
};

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
  virtual bool ReadBIT(const CDataReader* in);
  virtual bool WriteBIT(CDataWriter* out);
  virtual bool ReadEXTINT(const CDataReader* in);
  virtual bool WriteEXTINT(CDataWriter* out);
  virtual bool ReadI2C(const CDataReader* in);
  virtual bool WriteI2C(CDataWriter* out);
  virtual bool ReadTMR(const CDataReader* in);
  virtual bool WriteTMR(CDataWriter* out);
  virtual bool ReadUART(const CDataReader* in);
  virtual bool WriteUART(CDataWriter* out);
  virtual bool ReadWDT(const CDataReader* in);
  virtual bool WriteWDT(CDataWriter* out);
  virtual bool ReadWT(const CDataReader* in);
  virtual bool WriteWT(CDataWriter* out);

  // Property groups.
  virtual bool BuildADCProperties(CPropertyGrid* grid);
  virtual bool BuildBITProperties(CPropertyGrid* grid);
  virtual bool BuildExtInterruptProperties(CPropertyGrid* grid);
  virtual bool BuildI2CProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);
  virtual bool BuildUARTProperties(CPropertyGrid* grid);
  virtual bool BuildWDTProperties(CPropertyGrid* grid);
  virtual bool BuildWTProperties(CPropertyGrid* grid);

  // Searches (run at every refresh).
  void BestFitBit(double fx);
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

  bool bitUse = false;
  bool bitInterrupt = false;
  double bitPeriodMs = 0.0;
  int bitInterval = 1;
  int bitPrescaler = 0;

  Tavel15ExtIntSettings extInts[13];

  tavel3::I2cSettings i2c;

  Tavel15TimerSettings timers[3];

  tavel3::UartSettings uart;

  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;

  bool wtUse = false;
  bool wtInterrupt = false;
  int wtPeriod = 0;
  int wtClock = 0;
  int wtCount = 0;

 private:
  void BuildTimer0Properties(CGridProperty* group);
  void BuildTimerNProperties(CGridProperty* group, int n);
  void StoreTimerEdit(int n, const CGridProperty* prop);
  void ShowTimerGroup(CGridProperty* group, int n);
  void ComputeSettings();

  void EmitPortInit();
  void EmitClockInit();
  void EmitADCInit();
  void EmitBITInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitTimer0Init();
  void EmitTimerNInit(int n);
  void EmitUARTInit();
  void EmitWDTInit();
  void EmitWTInit();
};
