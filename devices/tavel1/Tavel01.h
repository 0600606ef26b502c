// Tavel01: internal RC clock, three 8-bit ports with a pin change interrupt on port 1, a
// 12-bit A/D converter with hardware trigger, basic interval timer, brown-out detector, two
// external interrupts, two 16-bit Timer/Capture/PWM units and a watchdog timer.
#pragma once

#include <span>
#include <string>

#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/kit/HookedDevice.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/timer/TimerValueItems.h"

namespace tavel01 {

// One clock choice of a timer: the code written to the mode register, and the tick as
// `prescaler / clock` seconds. The clock is the system clock, or a fixed 32 MHz for the
// fast choice of Timer0.
struct TimerClock {
  int code;
  double prescaler;
  double clock;
};

// What the period search found: clock code, count register value (ticks - 1) and the
// period achieved in seconds.
struct PeriodFit {
  int code = 0;
  int count = 0;
  double seconds = 0.0;
};

// The nearest period to `seconds` over the clock choices in the order given and tick counts
// 4..65536; on equal error the later choice and the larger count win. `seconds` must lie
// within what the choices reach (the caller clamps it).
PeriodFit FitPeriod(double seconds, std::span<const TimerClock> clocks);

}  // namespace tavel01

class CDev_Tavel01 : public common::HookedDevice {
 public:
  struct AdcSettings {
    bool inUse = false;
    bool interrupt = false;
    bool alignLow = false;  // false "0xNNN0", true "0x0NNN"
    int trigger = 0;        // 0 none, 1 INT0, 2 INT1, 3 Timer0, 4 Timer1
    int sampling = 0;       // 0 fx/2, 1 fx/4, 2 fx/8, 3 fx/32
  };
  struct BitSettings {
    bool inUse = false;
    bool interrupt = false;
    bool use64k = false;
    int period = 6;     // index into the normal clock's list
    int period64k = 6;  // index into the 64 kHz list
  };
  struct BodSettings {
    bool lvr = false;  // carried through the record only
    bool inUse = false;
    bool interrupt = false;  // false reset, true interrupt
    bool inStop = false;     // carried through the record only
    int level = 0;           // 0 2.1 V, 1 2.5 V, 2 3.6 V
  };
  struct TimerSettings {
    bool inUse = false;
    bool interrupt = false;
    int trigger = 0;   // Clock, EC0, EC1, EINT0, EINT1
    int function = 0;  // Timer, Capture, PWM
    double periodMs = 1.0;
    int tdr = 0;  // count for an external input, 16 bits
    bool highFirst = false;
    double duty = 50.0;  // percent
    // Found by the search at every refresh, never stored.
    int clockCode = 0;
    int count = 0;
    int dutyCount = 0;
  };

  ~CDev_Tavel01() override;
  DECLARE_DEVICE_INTERFACE;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool BuildIoPortProperties(CPropertyGrid* grid) override;


  void BuildTimerUnitProperties(int n, CGridProperty* group);
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);

  void EmitPortInit();
  void EmitClockInit();
  void EmitADCInit();
  void EmitBITInit();
  void EmitBODInit();
  void EmitTimerInit(int n);

  AdcSettings adc;
  BitSettings bit;
  BodSettings bod;
  common::DetectionInput extInt[2];
  TimerSettings timer[2];
  common::WdtBlock wdt;
  int pciMask = 0;  // bit b enables the pin change interrupt of P1b

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

 private:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void BestFitTimer(int n, double fx, std::span<const tavel01::TimerClock> ascending, double shortest);
  void StoreTimerItem(int n, const CGridProperty* prop);
  void ShowTimerUnit(int n, CGridProperty* unit);
};
