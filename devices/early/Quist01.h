// The Quist01 device: internal RC, external, PLL or ring-oscillator clock, A/D converter, basic
// interval timer, buzzer, eight external interrupts, I2C, two SPI channels, six timers, four
// USART channels, watch-dog and watch timers, and the pin change interrupts of P0 and P7. Its
// blocks live in the family module it shares with the Vaskel01 part.
#pragma once

#include "devices/early/Quist01Family.h"
#include "framework/Device.h"

class CDev_Quist01 : public CDev_Parent {
 public:
  CDev_Quist01();
  ~CDev_Quist01() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // The part's settings, records, groups, searches and emitters.
  early::Quist01Family blocks;

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;
};
