// The Quist02 device: internal RC or external clock, analog comparator, A/D converter, basic
// interval timer, buzzer, eight external interrupts, I2C, SPI, five timers (Timer0/Timer2 can
// join Timer1/Timer3 into one 16-bit timer), two USART channels, watch-dog and watch timers,
// and the pin change interrupt of port 0.
#pragma once

#include "devices/common/Adcm2Converter.h"
#include "devices/common/AnalogComparator.h"
#include "devices/common/JoinedTimers.h"
#include "devices/common/PinEnableSpi.h"
#include "devices/common/SystemBlocks.h"
#include "devices/early/ExtInts.h"
#include "devices/early/TwoAddressI2c.h"
#include "devices/early/UsartChannels.h"
#include "framework/Device.h"

class CDev_Quist02 : public CDev_Parent {
 public:
  using extIntSetting = early::ExtIntSetting;  // detection: level HIGH, LOW, BOTH, edge RISING, FALLING, BOTH
  using uartSetting = early::UsartChannel;

  CDev_Quist02();
  ~CDev_Quist02() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;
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
  virtual bool ReadPCI(const CDataReader* in);
  virtual bool WritePCI(CDataWriter* out);

  // Property groups.
  virtual bool BuildComparatorProperties(CPropertyGrid* grid);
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

  // Searches (run at every refresh by the compute step).
  void BestFitBuzzer(double fx);
  void BestFitScl(double fx);
  void BestFitBaud(double fx, int channel);

  // ---- Settings ----
  common::AnalogComparator acomp;

  common::Adcm2Converter adc;

  bool bitUse = false;
  bool bitInterrupt = false;
  int bitPeriodSelect = 5;

  common::BuzzerBlock buzzer;

  extIntSetting extInt[8];

  early::TwoAddressI2c i2c;

  common::PinEnableSpi spi;
  common::JoinedTimer timer[5];
  uartSetting uart[2];

  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;

  bool wtUse = false;
  bool wtInterrupt = false;
  int wtPeriod = 0;
  int wtClockSource = 0;
  int wtCount = 0;

  int pciEnableP0 = 0;

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitClockInit();
  void EmitBITInit();
  void EmitBUZInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitUARTInit();
  void EmitWDTInit();
  void EmitWTInit();

 private:
  // Normalises the settings and runs every search; needs no grid.
  void ComputeSettings();
};
