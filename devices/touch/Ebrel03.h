// The Ebrel03 part: internal RC (1 to 8 MHz), external or PLL clock, ports P0..P7 (of port 7
// only P72), the basic interval timer, power-on reset and low-voltage indicator, buzzer,
// external interrupts 10 and 12 with eight key inputs, LCD driver, SIO, Timer0..Timer3
// (capture, 16-bit pairs, Timer1 PWM), watch-dog timer and watch timer.
#pragma once

#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/timer/TimerQuadBlocks.h"
#include "devices/touch/EbrelDevice.h"

class CDev_Ebrel03 : public CEbrelDevice {
 public:
  using timerSetting = common::QuadTimerSettings;

  CDev_Ebrel03();

  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  // Every search on the settings alone, in the grid's order (Timer1 before Timer2).
  void Compute() override;

  // Searches (fx in Hz). Public so tests can tabulate them.
  void BestFitBuzzer(double fx);
  void CalcLcdFrameHz(double fx);
  void BestFitSioBaud(double fx);

  // ---- Settings ----
  int clockSource = 0;          // 0 internal RC, 1 external, 2 PLL
  int internalClockIndex = 0;   // 1, 2, 4, 8 MHz
  int pllClockIndex = 0;        // 0..15
  double externalClockHz = 8000000.0;
  bool porEnable = true;
  int lviLevel = 0;             // 0 not used, 1..4 2.4V .. 3.9V
  common::BuzzerBlock buz;
  bool lcdDisplay = false;
  bool lcdExtBias = false;
  bool lcdPtrBias = false;
  int lcdDutyBias = 0;
  int lcdClock = 0;
  double lcdFrameHz = 0.0;      // computed
  common::SioBlock sio;
  timerSetting timers[4];
  common::WtBlock wt;

 protected:
  void ReadOwnRecords(const CDataReader* in) override;
  void WriteOwnRecords(CDataWriter* out, ebrel::Slot slot) override;
  void BuildOwnGroups(CPropertyGrid* grid, ebrel::Slot slot) override;
  void EmitOwnInit(ebrel::Slot slot) override;
  bool StoreOwnEdit(const std::string& group, CGridProperty* prop) override;
  bool ShowOwnGroup(CGridProperty* group) override;

  void EmitPortInit() override;
  void EmitClockInit() override;
  void EmitExINTInit() override;
  void EmitBODInit();
  void EmitLCDInit();

 private:
  bool BuildBODProperties(CPropertyGrid* grid);
  bool BuildLCDProperties(CPropertyGrid* grid);
};
