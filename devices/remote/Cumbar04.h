// The Cumbar04 device: infrared remote-control part on a 12 MHz ring oscillator or an external
// clock, with ports P0..P3, the REMOCON carrier, IR capture with noise filter and dynamic
// pull-up, a 16-line key scan, four timers, one UART, I2C, watch-dog and watch timer, basic
// interval timer, brown-out detector, six external interrupts each on one of sixteen pins and a
// pin-change interrupt on port 0. Its clock lives in the base clock record.
#pragma once

#include "devices/remote/CumbarBlocks.h"
#include "framework/Device.h"

class CDev_Cumbar04 : public CDev_Parent {
 public:
  CDev_Cumbar04();
  ~CDev_Cumbar04() override;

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
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // ---- Settings ----
  cumbar::PinExtIntBlocks blocks;

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

 private:
  void EmitPortInit();
  void EmitClockInit();
};
