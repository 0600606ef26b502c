// The Kestan03 device (parts Kestan03 and Kestan04): the Kestan02 blocks (internal RC clock, A/D
// converter, basic interval timer, external interrupts, two 16-bit timer/capture/PWM channels,
// watch-dog timer) with a line interface of ten 16-bit timing registers and an Rx type, a siren
// and a UART.
#pragma once

#include "devices/kestan_lumbra/KestanBlocks.h"
#include "framework/Device.h"

class CDev_Kestan03 : public CDev_Parent {
 public:
  using extIntSetting = kestan::ExtIntSetting;
  using timerSetting = kestan::TimerSetting;

  CDev_Kestan03();
  ~CDev_Kestan03() override;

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
  virtual bool ReadLIF(const CDataReader* in);
  virtual bool WriteLIF(CDataWriter* out);
  virtual bool ReadTMR(const CDataReader* in);
  virtual bool WriteTMR(CDataWriter* out);
  virtual bool ReadUART(const CDataReader* in);
  virtual bool WriteUART(CDataWriter* out);
  virtual bool ReadWDT(const CDataReader* in);
  virtual bool WriteWDT(CDataWriter* out);

  // Property groups.
  virtual bool BuildADCProperties(CPropertyGrid* grid);
  virtual bool BuildBITProperties(CPropertyGrid* grid);
  virtual bool BuildExtInterruptProperties(CPropertyGrid* grid);
  virtual bool BuildLineIFProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);
  virtual bool BuildUARTProperties(CPropertyGrid* grid);
  virtual bool BuildWDTProperties(CPropertyGrid* grid);
  virtual bool BuildSirenProperties(CPropertyGrid* grid);

  // Searches, run at every refresh.
  void BestFitBit(double fx);
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx);

  // ---- Settings ----
  kestan::AdcBlock adc;
  kestan::BitBlock bit;
  extIntSetting extInts[kestan::kExtInts];

  bool lifUse = false;
  int lifInterrupt = 0;  // bit 0 Rx, bit 1 Tx
  int lifFreq = 0;
  int lifRxMode = 0;
  int lifRxType = 0;  // 0 counter clear/restart, 1 free running, 2 receive bit by hardware
  int lifTxMode = 0;
  // The ten 16-bit timing registers.
  int lifDelayTime = 0;
  int lifTxTimeA = 0;
  int lifTxTimeB = 0;
  int lifTxTimeC = 0;
  int lifTxTimeD = 0;
  int lifRxTime = 0;
  int lifRcvTimeA = 0;
  int lifMinTime = 0;
  int lifMaxTime = 0;
  int lifEndTime = 0;

  timerSetting timers[kestan::kTimers];

  bool uartUse = false;
  bool uartRxInterrupt = false;
  bool uartTxInterrupt = false;
  bool uartSynchronous = false;
  double uartBaudRate = 9600.0;
  int uartParity = 0;
  int uartDataBits = 8;
  int uartStopBits = 1;
  int uartBaudCount = 0;    // computed
  int uartDoubleSpeed = 0;  // computed

  kestan::WdtBlock wdt;

  // Flags: used, interrupt; the values and reals are only stored.
  settingStruct siren;

 protected:
  void BuildTimerChannelProperties(CGridProperty* group, int n);

  void EmitPortInit();
  void EmitClockInit();
  void EmitADCInit();
  void EmitBITInit();
  void EmitExINTInit();
  void EmitLineIFInit();
  void EmitLineIFRegister(int value, const char* comment, const char* reg);
  void EmitSirenInit();
  void EmitTimerInit(int n);
  void EmitUARTInit();
  void EmitWDTInit();

 private:
  // Normalises the settings and runs every search; needs no grid.
  void ComputeSettings();
};
