// Tavel07: seven ports, internal RC / external / PLL clock, BIT, BOD, buzzer, EINT10/12 and
// eight key interrupts, LCD driver, SIO, Timer0..3 (capture, Timer1 PWM), UART, watchdog and
// watch timer.
#pragma once

#include "devices/common/Searches.h"
#include "devices/common/SerialBlocks.h"
#include "devices/common/SystemBlocks.h"
#include "devices/common/TimerBlocks.h"
#include "devices/common/TimerQuadBlocks.h"
#include "devices/common/WatchBlocks.h"
#include "devices/tavel1/Tavel1Blocks.h"
#include "framework/Device.h"


class CDev_Tavel07 : public CDev_Parent {
 public:
  CDev_Tavel07() = default;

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

  virtual bool ReadTMR(const CDataReader* in);
  virtual bool WriteTMR(CDataWriter* out);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);

  // Searches; fx is the system clock in Hz. Public so tests can tabulate them.
  void LcdFrameFrequency(double fx);
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitTimer2(double fx);
  void BestFitTimer3(double fx);
  // Runs every search of the device on its settings alone.
  void Compute();

  // Clock
  int clockSource = 0;
  int internalClockIndex = 1;
  int pllClockIndex = 0;
  double externalClockHz = 8000000.0;
  // Peripherals shared in shape with Tavel08
  common::BitBlock bit;
  common::BrownOutBlock bod;
  common::BuzzerBlock buz;
  common::ExtIntBlock ext;
  common::SioBlock sio;
  common::UartBlock uart;
  common::WdtBlock wdt;
  common::WtBlock wt;
  // LCD driver
  tavel1::LcdContrastDriver lcd;
  // Timers
  common::QuadTimerSettings timers[4];

 private:
  tavel1::LcdPartBlocks Blocks() { return {bit, bod, buz, ext, lcd, sio, uart, wdt, wt}; }
  void EmitPortInit();
};
