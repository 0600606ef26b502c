// The Pelda01 part: internal RC of four frequencies, 12-bit A/D converter, brown-out detector
// with low-voltage reset, two external interrupts, pin change interrupts on port 1, Timer0 and
// Timer1 (16-bit, with capture and PWM, clocked or counting an input), the 8-bit Timer2 and the
// watchdog on its own clock.
#pragma once

#include "devices/blocks/adc/AdcmConverter.h"
#include "devices/kit/HookedDevice.h"
#include "devices/blocks/extint/ExtInts.h"
#include "devices/early/WdtPeriodBlock.h"

class CDev_Pelda01 : public common::HookedDevice {
 public:
  using extIntSetting = early::ExtIntSetting;  // detection: edge RISING, FALLING, BOTH
  struct timerSetting {
    bool use = false;
    bool interrupt = false;
    int trigger = 0;   // index into triggerSources; a timer offers the first three, a capture all five
    int function = 0;  // 0 timer, 1 capture, 2 PWM (Timer2: timer only)
    double periodMs = 1.0;
    int tdr = 0;       // TDR (CDR), the count when an input clocks the timer
    bool highFirst = false;
    double dutyPercent = 50.0;
    // Computed.
    int clockSelect = 0;
    int countReg = 0;
    int dutyReg = 0;
  };

  // The clock and event sources of Timer0 and Timer1, in register order.
  static constexpr const char* const triggerSources[] = {"Clock", "EC0", "EC1", "EINT0", "EINT1"};

  CDev_Pelda01();

  DECLARE_DEVICE_INTERFACE;
  void InitVectorTable() override;

  // Searches (run at every refresh by the compute step; fx in Hz).
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitTimer2(double fx);
  void BestFitWdt();

  // ---- Settings (the clock is the base record: clkMode & 3 picks 1, 4, 8 or 16 MHz) ----
  common::AdcmConverter adc;  // triggers: none, Ext. INT0, Ext. INT1, PCI, Timer0, Timer1

  bool lvrOff = false;
  bool bodUse = false;
  bool bodInterrupt = false;
  bool bodDebounce = false;
  bool bodInStop = false;
  int bodLevel = 0;  // 2.1 V, 2.5 V, 3.6 V

  extIntSetting extInt[2];
  timerSetting timers[3];
  early::WdtPeriodSettings wdt;
  int pciMask = 0;  // bit b: pin change interrupt of P1b

 protected:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;
  void BuildTimer01Properties(int n, CGridProperty* group);
  void BuildTimer2Properties(CGridProperty* group);
  void BestFitTimer(int n, double fx);

  void EmitPortInit();
  void EmitClockInit();
  void EmitBODInit();
  void EmitExINTInit();
  void EmitTimerInit(int n);
  void EmitTimer2Init();
  void EmitWDTInit();
};
