// The Lumbra05 device: the Lumbra03 peripherals on a part whose port 4 has no analog inputs
// AN0, AN1 and AN2. Its body is the family's; only the port 4 function selection is its own.
#pragma once

#include "devices/kestan_lumbra/LcdDriverParts.h"
#include "framework/Device.h"

class CDev_Lumbra05 : public CDev_Parent {
 public:
  CDev_Lumbra05();
  ~CDev_Lumbra05() override;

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
