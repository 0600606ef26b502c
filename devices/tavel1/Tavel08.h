// Tavel08: seven ports, internal RC / external / PLL clock, 12-bit A/D converter, BIT, BOD,
// buzzer, EINT10/12/14 and eight key interrupts, LCD driver, SIO, Timer0..4 (capture on
// Timer0/2/4, PWM on Timer1/4), UART, watchdog and watch timer.
#pragma once

#include "devices/common/Searches.h"
#include "devices/common/SerialBlocks.h"
#include "devices/common/SystemBlocks.h"
#include "devices/common/TimerBlocks.h"
#include "devices/common/TimerQuadBlocks.h"
#include "devices/common/WatchBlocks.h"
#include "devices/tavel1/Tavel1Blocks.h"
#include "framework/Device.h"

// Timer0..3 are the four-timer block; Timer4 keeps the same settings, its duty count in
// `dutyCount` (Timer1's PWM first part is `pwmFirstCount`).
using Tavel08TimerSettings = common::QuadTimerSettings;

// The 16-bit PWM duty search: the duty count c (3 .. v - 1) whose (c + 1) / (v + 1) lies
// nearest to d, for the period count v. The brute twin tries every count; both pick the same.
int FitDutyCount(double d, int v);
int FitDutyCountBrute(double d, int v);

class CDev_Tavel08 : public CDev_Parent {
 public:
  CDev_Tavel08() = default;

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

  virtual bool ReadADC(const CDataReader* in);
  virtual bool WriteADC(CDataWriter* out);
  virtual bool ReadTMR(const CDataReader* in);
  virtual bool WriteTMR(CDataWriter* out);
  virtual bool BuildADCProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);

  // Searches; fx is the system clock in Hz. Public so tests can tabulate them.
  void CalcLcdFrameFrequency(double fx);
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitTimer2(double fx);
  void BestFitTimer3(double fx);
  void BestFitTimer4(double fx);
  // Runs every search of the device on its settings alone (no grid needed).
  void Compute();

  // Clock
  int clockSource = 0;
  int internalClockIndex = 1;
  int pllClockIndex = 0;
  double externalClockHz = 8000000.0;
  // A/D converter
  bool adcUse = false;
  bool adcInterrupt = false;
  bool adcAlignLow = false;  // true: "0x0NNN"
  int adcClock = 0;
  // Peripherals shared in shape with Tavel05 / Tavel07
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
  Tavel08TimerSettings timers[5];

 private:
  tavel1::LcdPartBlocks Blocks() { return {bit, bod, buz, ext, lcd, sio, uart, wdt, wt}; }
  void ShowTimers(CGridProperty* group);
  void StoreTimer(const CGridProperty* prop);
  void EmitPortInit();
  void EmitPortFunctionSelect();
  void EmitADCInit();
  void EmitExINTInit();
  void EmitTimer4Init();
};
