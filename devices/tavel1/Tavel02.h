// The Tavel02: ring oscillator, external clock or a PLL on the sub clock; six ports, A/D
// converter, basic interval timer, buzzer, eight external interrupts, an external low-voltage
// interrupt, two I2C channels, one SPI, five timers, two UARTs, watchdog, watch timer and an
// infrared receiver.
#pragma once

#include <string>

#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/kit/HookedDevice.h"
#include "devices/blocks/spi/PinEnableSpi.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "devices/blocks/i2c/TwoAddressI2c.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"

class CDev_Tavel02 : public common::HookedDevice {
 public:
  struct AdcSettings {
    bool use = false;
    bool interrupt = false;
    int trigger = 0;   // 0 "Not use", 1..8 trigger sources
    int sampling = 0;  // fx/2 .. fx/256
  };
  struct BitSettings {
    bool use = false;
    bool interrupt = false;
    int period = 5;  // 0.512 ms .. 65.536 ms
  };
  struct LviSettings {
    bool use = false;
    bool interrupt = false;
    int detection = 0;  // rising, falling, both
  };
  struct IrSettings {
    bool use = false;
    bool interrupt = false;
    bool wakeUp = false;
    bool subClock = false;
    int edge = 0;
    int filter = 0;
    double target = 32768.0;  // Hz
    double frameMs = 108.0;
  };

  CDev_Tavel02();
  ~CDev_Tavel02() override;

  DECLARE_DEVICE_INTERFACE;
  void InitVectorTable() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;

  // Register-value searches; each runs at every refresh.
  void BestFitScl(double fx, int channel);
  void BestFitBaud(double fx, int channel);
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitTimer(int t, double fx);

  // The IR receiver's register values, computed by its emitter from the settings.
  struct IrRegisters {
    int prescaler;
    int frame;
    int conf;
  };
  IrRegisters ComputeIr();

  // Clock
  int clockSource = 0;  // 0 4 MHz ring oscillator, 1 external, 2 sub clock / PLL
  int pllIndex = 0;
  double extFrequency = 8000000.0;  // Hz

  AdcSettings adc;
  BitSettings bit;
  common::BuzzerBlock buzzer;
  common::DetectionInput extInt[8];
  common::TwoAddressI2c i2c[2];
  common::PinEnableSpi spi;
  common::TimerChannel timer[5];
  common::UartChannel uart[2];
  common::WdtBlock wdt;
  common::WtBlock wt;
  LviSettings extLvi;
  IrSettings ir;

 private:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void ShowClock(CGridProperty* group);
  void ShowTimers(CGridProperty* group);
  void ShowUART(CGridProperty* group);

  void EmitPortInit();
  void EmitClockInit();
  void EmitADCInit();
  void EmitBITInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitTimer0Init();
  void EmitTimer1Init();
  void EmitTimerInit(int t);
  void EmitextLviInit();
  void EmitIRInit();
};
