// The Cumbar01 device: infrared remote-control part with ports P0 and P1, the REMOCON carrier
// and its REMout stage, IR capture, a 16-line key scan, four timers, UART, I2C, watch-dog and
// watch timer, basic interval timer, brown-out detector, six movable external interrupts, a
// pin-change interrupt on port 0 and the BPC state of ports 0 and 1.
#pragma once

#include "devices/remote/PinExtIntDevice.h"

class CDev_Cumbar01 : public cumbar::PinExtIntDevice {
 public:
  struct ClockSettings {
    bool external = false;  // false: internal RC 12 MHz
    int divider = 3;        // 0..3: 1/1, 1/1.5, 1/2, 1/3
    double extFreq = 8000000.0;
  };

  CDev_Cumbar01();
  ~CDev_Cumbar01() override;

  double GetSystemClock() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;

  // ---- Settings ----
  ClockSettings clk;

 protected:
  bool StoreClockEdit(const CGridProperty* prop) override;
  bool ExternalClock() const override { return clk.external; }
  double ExternalHz() const override { return clk.extFreq; }
  void EmitClockInit() override;
  void EmitPortInit() override;
};
