// Tavel09: A/D converter, basic interval timer, buzzer, fourteen external interrupts, LCD
// driver, SIO, Timer0..Timer3, UART, watch-dog timer and watch timer.
#pragma once

#include "devices/common/BuzzerFitBlock.h"
#include "devices/common/SerialBlocks.h"
#include "devices/common/TimerChannels.h"
#include "framework/Device.h"

struct Tavel09ExtIntSettings {
  bool use = false;
  bool interrupt = false;
  int detection = 0;  // level HIGH, level LOW, edge RISING, edge FALLING
};

using Tavel09TimerSettings = common::TimerChannel;

class CDev_Tavel09 : public CDev_Parent {
 public:
  ~CDev_Tavel09() override;
  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // ---- Records ----
  virtual bool ReadEXTINT(const CDataReader* in);
  virtual bool WriteEXTINT(CDataWriter* out);
  virtual bool ReadLCD(const CDataReader* in);
  virtual bool WriteLCD(CDataWriter* out);
  virtual bool ReadUART(const CDataReader* in);
  virtual bool WriteUART(CDataWriter* out);

  // ---- Property groups ----
  virtual bool BuildExtInterruptProperties(CPropertyGrid* grid);
  virtual bool BuildLCDProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);
  virtual bool BuildUARTProperties(CPropertyGrid* grid);

  // ---- Searches (fx in Hz) ----
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitTimer2(double fx);
  void BestFitTimer3(double fx);
  void BestFitBaud(double fx);

  // ---- Emitters ----
  void EmitPortInit();
  void EmitClockInit();
  void EmitExINTInit();
  void EmitLCDInit();
  void EmitTimer0Init();
  void EmitTimer1Init();
  void EmitTimer2Init();
  void EmitTimer3Init();
  void EmitUARTInit();

  // ---- Settings ----
  bool adcUse = false;
  bool adcInterrupt = false;
  bool adcDataAlign = false;
  int adcClockIndex = 0;
  bool bitUse = false;
  bool bitInterrupt = false;
  double bitPeriodMs = 0.0;
  int bitMultiplierIndex = 1;
  common::BuzzerFitBlock buzzer;
  Tavel09ExtIntSettings extInts[14];
  bool lcdBiasExternal = false;
  bool lcdDisplay = false;
  bool lcdBias2R = false;
  bool lcdUseVlc = false;
  int lcdDutyBias = 0;
  int lcdClockIndex = 0;
  double lcdFrameHz = 0.0;
  common::SioBlock sio;
  Tavel09TimerSettings timers[4];
  bool uartUse = false;
  bool uartRxInterrupt = false;
  bool uartTxInterrupt = false;
  bool uartSync = false;
  double uartBaud = 9600.0;
  int uartParity = 0;
  int uartDataBits = 8;
  int uartStopBits = 1;
  int uartBaudValue = 0;
  int uartDoubleSpeed = 0;
  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;
  bool wtUse = false;
  bool wtInterrupt = false;
  int wtPeriodIndex = 0;
  int wtClockIndex = 0;
  int wtCount = 0;

 private:
  void BuildTimer0Properties(CGridProperty* group);
  void BuildTimer1Properties(CGridProperty* group);
  void BuildTimer2Properties(CGridProperty* group);
  void BuildTimer3Properties(CGridProperty* group);
  // The compute step of a refresh: settings made safe, then every search.
  void ComputeValues();
  void NormaliseSettings();
  void ShowValues(CPropertyGrid* grid);
  // The selected function name of the last pin carrying `name` (empty when none).
  std::string SelectedNameOf(const char* name) const;
  bool PinIs(const char* pin, const char* function) const;
  bool Selected(const char* function) const;
};
