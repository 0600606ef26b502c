// The Vaskel01 device: the twin of Quist01 with an internal RC oscillator of up to 16 MHz, a
// nine-step PLL, six external-interrupt detection choices, ports P0 to P8 and a few other
// texts and registers. Its blocks are the Quist01 family's, set up with this part's traits.
#pragma once

#include "devices/early/Quist01Family.h"
#include "framework/Device.h"

class CDev_Vaskel01 : public CDev_Parent {
 public:
  CDev_Vaskel01();
  ~CDev_Vaskel01() override;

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
