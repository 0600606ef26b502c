// The Dravik03 touch-key device: a 16 MHz RC oscillator with a divider or a 125 kHz ring
// oscillator with a reduced STOP1 current, ports P0..P2 with the PWM pin selection, basic
// interval timer, INT0 and INT1, I2C, two 16-bit timers, UART and watchdog. The 56-byte touch
// image travels with the working data file only.
#pragma once

#include <cstdint>

#include "devices/touch/DravikCommon.h"
#include "framework/Device.h"

class CDev_Dravik03 : public CDev_Parent {
 public:
  using bitStruct = dravik::BitSettings;
  using extIntStruct = dravik::ExtIntSettings;
  using i2cStruct = dravik::I2cSettings;
  using timerStruct = dravik::TimerSettings;
  using uartStruct = dravik::UartSettings;
  using wdtStruct = dravik::WdtSettings;
  static constexpr int kTouchBytes = 56;

  CDev_Dravik03();
  ~CDev_Dravik03() override;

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

  // Property groups. The touch group is never part of the grid.
  virtual bool BuildTouchProperties(CPropertyGrid* grid);

  // Searches (every refresh, in this order).
  void BestFitScl(double fx);
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx);
  // The touch timer's counts; only where a grid holds the touch group.
  bool TouchTimerCounts(double fx);
  // PSR3: which of the PWM0 and PWM1 pins carry their PWM output.
  int GetPwmPinSelection();

  // ---- Settings ----
  int clockSource = 0;
  int clockDivider = 1;
  bool stop1Reduce = false;
  bitStruct bit;
  extIntStruct extInt[2];
  i2cStruct i2c;
  timerStruct timer[2];
  uint8_t touch[kTouchBytes] = {};
  uartStruct uart;
  wdtStruct wdt;

 protected:
  void EmitPortInit();
  void EmitClockInit();
  void EmitBITInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitTimerInit(int n);
  void EmitUARTInit();
  void EmitWDTInit();

 private:
  dravik::StopClock Clock() const { return {{clockSource, clockDivider}, stop1Reduce}; }
  dravik::ClockFields ClockRefs() { return {clockSource, clockDivider, &stop1Reduce}; }
};
