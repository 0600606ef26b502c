// The Lumbra03 device: an LCD-driver part with internal RC (nine frequencies), Xin or SXin clock,
// A/D converter, basic interval timer, brown-out detector, buzzer, fourteen external interrupts,
// LCD driver, two 8-bit and two 16-bit timers, a 16-bit interval timer, UART, watch-dog and
// watch timer. Its body is the family's; port 4 carries the analog inputs AN0..AN3.
#pragma once

#include "devices/kestan_lumbra/LcdDriverParts.h"
#include "framework/Device.h"

class CDev_Lumbra03 : public CDev_Parent {
 public:
  CDev_Lumbra03();
  ~CDev_Lumbra03() override;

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
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  lcddrv::BuzzerUartLcdBody settings;
};
