// The Selmo01 touch-key device: internal RC or external clock, basic interval timer, five
// external interrupts, I2C, SPI, four 16-bit timers with capture and PWM, the touch sensor's
// stored settings and the watchdog.
#pragma once

#include <cstdint>

#include "devices/kit/HookedDevice.h"
#include "devices/blocks/spi/PinEnableSpi.h"
#include "devices/blocks/extint/ExtInts.h"
#include "devices/blocks/i2c/TwoAddressI2c.h"
#include "devices/blocks/wdt/WdtcrWdt.h"

class CDev_Selmo01 : public common::HookedDevice {
 public:
  using extIntSetting = early::ExtIntSetting;
  struct timerSetting {
    bool use = false;
    bool interrupt = false;
    bool reservedFlag = true;  // kept in the record only
    int function = 0;          // 0 timer, 1 capture, 2 PWM
    double periodMs = 1.0;
    int captureCount = 0;
    bool highFirst = false;
    double dutyPercent = 50.0;
    // Computed.
    int prescalerSelect = 0;
    int periodCount = 0;
    int dutyCount = 0;
  };

  CDev_Selmo01();

  DECLARE_DEVICE_INTERFACE;
  void InitVectorTable() override;

  // Searches (run at every refresh by the compute step).
  void BestFitTimer(int n, double fx);
  void BestFitScl(double fx);

  // ---- Settings (the clock is the base record's clkFlag, clkMode and clkFreq) ----
  bool bitUse = false;
  bool bitInterrupt = false;
  int bitPeriodSelect = 5;

  extIntSetting extInt[5];

  common::TwoAddressI2c i2c;

  common::PinEnableSpi spi;

  timerSetting timers[4];

  bool touchUse = false;
  bool touchInterrupt = false;
  uint8_t touchSwitchControl = 0;

  common::WdtBlock wdt = common::kWdtrCount;

 protected:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void BuildTimerChannelProperties(int n, CGridProperty* group);

  void EmitPortInit();
  void EmitClockInit();
  void EmitExINTInit();
  void EmitTimerInit(int n);
};
