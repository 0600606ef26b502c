// The Cumbar02 device: infrared remote-control part on an external clock divided by 1, 2, 4 or
// 8, with ports P0..P3 and their port-selection register, the REMOCON carrier, IR capture, a
// 16-line key scan, four timers, two UARTs, I2C, watch-dog and watch timer, basic interval timer,
// brown-out detector, four external interrupts, a pin-change interrupt on port 0 and the BPC
// state of ports 0..3.
#pragma once

#include "devices/remote/CumbarPortSelect.h"
#include "framework/Device.h"

class CDev_Cumbar02 : public CDev_Parent {
 public:
  CDev_Cumbar02();
  ~CDev_Cumbar02() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // ---- Settings ----
  cumbar::DividedClock clock;
  cumbar::PortSelectBlocks blocks;

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;
};
