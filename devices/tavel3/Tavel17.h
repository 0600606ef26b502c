// The Tavel17 device, which also serves the Tavel16 part (partVariant 1): internal RC or
// crystal clock, A/D converter with wake-up inputs, basic interval timer, buzzer, fourteen
// external interrupts, I2C, SPI, an 8-bit and two 16-bit timers, UART, watch-dog timer and
// watch timer.
#pragma once

#include "devices/tavel3/SerialAdcBlocks.h"
#include "framework/Device.h"

struct Tavel17ExtIntSettings {
  bool use = false;
  bool interrupt = false;
  int detection = 0;  // 0 rising, 1 falling, 2 both edges
};

struct Tavel17TimerSettings {
  bool use = false;
  bool interrupt = false;
  bool bitCount = false;  // stored only
  int inputSource = 0;    // 0 clock, 1 external input ECn, 2 Timer1 match (Timer2)
  int function = 0;       // 0 Timer, 1 Capture, 2 PWM
  double periodMs = 1.0;
  int tdr = 0;
  bool pwmPolarity = true;  // true "High first"
  double pwmDuty = 50.0;
  double reserved1 = 50.0;  // carried in the record only
  double reserved2 = 50.0;
  // Computed by the searches at every refresh.
  int prescaler = 0;  // 7 = external input or Timer1 match
  int count = 0;
  int dutyCount = 0;
};

class CDev_Tavel17 : public CDev_Parent {
 public:
  CDev_Tavel17();
  ~CDev_Tavel17() override;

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
  virtual bool ReadBUZ(const CDataReader* in);
  virtual bool WriteBUZ(CDataWriter* out);
  virtual bool ReadEXTINT(const CDataReader* in);
  virtual bool WriteEXTINT(CDataWriter* out);
  virtual bool ReadI2C(const CDataReader* in);
  virtual bool WriteI2C(CDataWriter* out);
  virtual bool ReadSPI(const CDataReader* in);
  virtual bool WriteSPI(CDataWriter* out);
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
  virtual bool BuildBuzzerProperties(CPropertyGrid* grid);
  virtual bool BuildExtInterruptProperties(CPropertyGrid* grid);
  virtual bool BuildI2CProperties(CPropertyGrid* grid);
  virtual bool BuildSPIProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);
  virtual bool BuildUARTProperties(CPropertyGrid* grid);
  virtual bool BuildWDTProperties(CPropertyGrid* grid);
  virtual bool BuildWTProperties(CPropertyGrid* grid);

  // Searches, run at every refresh in this order (Timer2 counts Timer1's achieved period).
  void BestFitBit(double fx);
  void BestFitBuzzer(double fx);
  void BestFitScl(double fx);
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitTimer2(double fx);
  void BestFitBaud(double fx);

  bool IsTavel16Part() const { return partVariant != 0; }
  bool UsesWdtrc() const { return (sp_SFR0.values[0] & 0xFF) != 0; }
  // The "Ext. clock edge" choice of timer n: bit 8 + n of the common settings record.
  bool RisingEdge(int n) const { return (sp_SFR0.values[0] >> (8 + n)) & 1; }

  // ---- Settings ----
  bool adcUse = false;
  bool adcInterrupt = false;
  bool adcAlign = false;
  int adcTrigger = 0;
  int adcSampling = 0;
  int adcWakeUp[15] = {};

  bool bitUse = false;
  bool bitInterrupt = false;
  double bitPeriodMs = 0.0;
  int bitInterval = 1;
  int bitPrescaler = 0;

  bool buzUse = false;
  double buzFrequency = 0.0;
  int buzCount = 0;
  int buzPrescaler = 0;

  Tavel17ExtIntSettings extInts[14];  // index 13 is EINTA

  tavel3::I2cSettings i2c;
  int i2cConditions = 0;  // bit 0 start, bit 1 stop condition

  bool spiUse = false;
  bool spiInterrupt = false;
  bool spiMaster = false;
  bool spiMsbFirst = false;
  int spiEdge = 0;
  int spiSpeed = 0;
  bool spiTwoPin = false;
  bool spiSsPin = false;
  bool spiTxEnable = false;
  bool spiRxEnable = false;

  Tavel17TimerSettings timers[3];

  tavel3::UartSettings uart;

  bool wdtUse = false;
  int wdtAction = 0;  // 0 Free run, 1 Interrupt, 2 Reset
  int wdtCount = 0;

  bool wtUse = false;
  bool wtInterrupt = false;
  int wtPeriod = 0;
  int wtClock = 0;
  int wtCount = 0;

 private:
  void BuildTimerSubGroup(CGridProperty* group, int n);
  void StoreTimerEdit(int n, const CGridProperty* prop);
  void ShowTimerGroup(CGridProperty* group, int n);
  bool ClockDriven(int n) const;
  void ComputeSettings();

  void EmitPortInit();
  void EmitClockInit();
  void EmitADCInit();
  void EmitBITInit();
  void EmitBUZInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitSPIInit();
  void EmitTimer0Init();
  void EmitTimer1Init();
  void EmitTimer2Init();
  void EmitUARTInit();
  void EmitWDTInit();
  void EmitWTInit();
};
