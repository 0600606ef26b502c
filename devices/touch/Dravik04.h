// The Dravik04 touch-key device: a 16 MHz RC oscillator with a divider or a 125 kHz ring
// oscillator with a reduced STOP1 current, ports P0..P2 with analog inputs and pin-change
// interrupts on ports 0 and 1, basic interval timer, I2C, one 16-bit timer, UART and watchdog.
// The 40-byte touch image travels with the working data file only.
#pragma once

#include <cstdint>

#include "devices/touch/DravikCommon.h"
#include "framework/Device.h"

class CDev_Dravik04 : public CDev_Parent {
 public:
  using bitStruct = dravik::BitSettings;
  using i2cStruct = dravik::I2cSettings;
  using timerStruct = dravik::TimerSettings;
  using uartStruct = dravik::UartSettings;
  using wdtStruct = dravik::WdtSettings;
  static constexpr int kTouchBytes = 40;

  CDev_Dravik04();
  ~CDev_Dravik04() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Property groups. The touch group is never part of the grid.
  virtual bool BuildTouchProperties(CPropertyGrid* grid);

  // Searches (every refresh, in this order).
  void BestFitScl(double fx);
  void BestFitTimer(double fx);
  void BestFitBaud(double fx);
  // The touch timer's counts; only where a grid holds the touch group.
  bool TouchTimerCounts(double fx);

  // ---- Settings ----
  int clockSource = 0;
  int clockDivider = 1;
  bool stop1Reduce = false;
  bitStruct bit;
  i2cStruct i2c;
  timerStruct timer;
  uint8_t touch[kTouchBytes] = {};
  uartStruct uart;
  wdtStruct wdt;
  int pciMask[2] = {};  // pin-change interrupt enables of ports 0 and 1, bit y = pin y

 protected:
  // "Pin change INT." in the pin groups of ports 0 and 1.
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitClockInit();
  void EmitBITInit();
  void EmitI2CInit();
  void EmitTimer0Init();
  void EmitUARTInit();
  void EmitWDTInit();

 private:
  dravik::StopClock Clock() const { return {{clockSource, clockDivider}, stop1Reduce}; }
  dravik::ClockFields ClockRefs() { return {clockSource, clockDivider, &stop1Reduce}; }
};
