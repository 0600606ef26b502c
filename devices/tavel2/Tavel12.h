// The Tavel12 device: internal RC or crystal clock, A/D converter, basic interval timer,
// buzzer, fourteen external interrupts, LCD driver, SIO, two 8-bit and two 16-bit timers,
// UART, watchdog and watch timer. The Tavel11 part derives from it.
#pragma once

#include "devices/common/BuzzerFitBlock.h"
#include "devices/common/SerialBlocks.h"
#include "devices/common/SixteenBitTimerLines.h"
#include "devices/common/UsiChannelBlocks.h"
#include "devices/common/TimerChannels.h"
#include "framework/Device.h"

using Tavel12ExtIntSettings = common::EdgeExtInt;

using Tavel12TimerSettings = common::TimerChannel;

class CDev_Tavel12 : public CDev_Parent {
 public:
  CDev_Tavel12();
  ~CDev_Tavel12() override;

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
  virtual bool ReadLCD(const CDataReader* in);
  virtual bool WriteLCD(CDataWriter* out);
  virtual bool ReadUART(const CDataReader* in);
  virtual bool WriteUART(CDataWriter* out);

  // Property groups.
  virtual bool BuildLCDProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);
  virtual bool BuildTimer2Properties(CGridProperty* group);
  virtual bool BuildTimer3Properties(CGridProperty* group);
  virtual bool BuildUARTProperties(CPropertyGrid* grid);

  // The 16-bit timer searches and emitters; Tavel11 replaces the emitters.
  virtual void BestFitTimer2(double fx);
  virtual void BestFitTimer3(double fx);
  virtual void EmitTimer2Init();
  virtual void EmitTimer3Init();

  // Searches of the other blocks (run at every refresh, in this order).
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitBaud(double fx);

  // True for the Tavel12 part, false for Tavel11; only the port initialisation reads it.
  bool IsTavel12Part() const { return partVariant != 0; }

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

  Tavel12ExtIntSettings extInts[14];

  bool lcdDisplay = false;
  bool lcdBias2R = false;
  int lcdDutyBias = 0;
  int lcdClockIndex = 0;
  int lcdBias = 0;
  int lcdContrast = 0;
  double lcdFrameHz = 0.0;

  common::SioBlock sio;

  Tavel12TimerSettings timers[4];

  bool uartUse = false;
  bool uartRxInterrupt = false;
  bool uartTxInterrupt = false;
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

 protected:
  void BuildTimer0Properties(CGridProperty* group);
  void BuildTimer1Properties(CGridProperty* group);
  // The ten items both 16-bit sub-groups share before their one-shot item.
  void AddSixteenBitTimerItems(CGridProperty* group, int n, const char* const* inputOptions, const char* inputHelp);
  // The lines of a 16-bit timer after its function lines: period count, interrupt, enable.
  common::WideTimerLines SixteenBitLines(int n) const;
  void EmitSixteenBitTail(int n);

  void EmitPortInit();
  void EmitClockInit();
  void EmitExINTInit();
  void EmitLCDInit();
  void EmitTimer0Init();
  void EmitTimer1Init();
  void EmitUARTInit();

 private:
  void StoreTimerEdit(int n, const CGridProperty* prop);
  void ShowTimerGroup(CGridProperty* group, int n);
  // Searches and the settings they depend on; needs no grid.
  void ComputeSettings();
};
