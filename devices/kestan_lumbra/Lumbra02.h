// The Lumbra02 device: the larger twin of Lumbra01 with a fourth port, sixteen trigger ports for
// the external interrupts, the SDA-hold register bit, a UART with four sampling rates and a
// watch-dog without clock choice.
#pragma once

#include "devices/kestan_lumbra/RemoteControlParts.h"
#include "framework/Device.h"

class CDev_Lumbra02 : public CDev_Parent {
 public:
  CDev_Lumbra02();
  ~CDev_Lumbra02() override;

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

  lumbra::RemoteSettings settings;

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;
};
