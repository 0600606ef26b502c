// The Lumbra01 device: an infrared remote-control part with a 12 MHz ring oscillator, six external
// interrupts, IR capture, a 16-line key scan, the REMOCON carrier and data counter, four timers,
// UART, I2C, basic interval timer, brown-out detector, watch-dog timer, watch timer and a pin
// change interrupt on port 0. Its body is shared with the Lumbra02 twin.
#pragma once

#include "devices/kestan_lumbra/RemoteControlParts.h"
#include "framework/Device.h"

class CDev_Lumbra01 : public CDev_Parent {
 public:
  CDev_Lumbra01();
  ~CDev_Lumbra01() override;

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
