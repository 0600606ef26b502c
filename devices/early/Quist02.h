// The Quist02 device: internal RC or external clock, analog comparator, A/D converter, basic
// interval timer, buzzer, eight external interrupts, I2C, SPI, five timers (Timer0/Timer2 can
// join Timer1/Timer3 into one 16-bit timer), two USART channels, watch-dog and watch timers,
// and the pin change interrupt of port 0.
#pragma once

#include "devices/common/Adcm2Converter.h"
#include "devices/common/AnalogComparator.h"
#include "devices/common/JoinedTimers.h"
#include "devices/common/PinEnableSpi.h"
#include "devices/common/WatchCountTimer.h"
#include "devices/common/SystemBlocks.h"
#include "devices/early/ExtInts.h"
#include "devices/early/TwoAddressI2c.h"
#include "devices/early/UsartChannels.h"
#include "devices/early/WatchCountGroups.h"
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

  early::WdtCount wdt;

  common::WatchCountTimer wt;

  int pciEnableP0 = 0;

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitClockInit();

 private:
  // Normalises the settings and runs every search; needs no grid.
  void ComputeSettings();
};
