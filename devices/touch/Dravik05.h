// The Dravik05 touch-key device: a 16 MHz RC oscillator with a divider or a 125 kHz ring
// oscillator, ports P0..P3 with fifteen analog inputs, A/D converter, basic interval timer, INT0
// and INT1, I2C, two 16-bit timers, two UART channels and watchdog. The 144-byte touch block
// travels with the working data file only.
#pragma once

#include <cstdint>

#include "devices/touch/DravikCommon.h"
#include "framework/Device.h"

class CDev_Dravik05 : public CDev_Parent {
 public:
  using adcStruct = dravik::AdcSettings;
  using bitStruct = dravik::BitSettings;
  using extIntStruct = dravik::ExtIntSettings;
  using i2cStruct = dravik::I2cSettings;
  using timerStruct = dravik::TimerSettings;
  using uartStruct = dravik::UartSettings;
  using wdtStruct = dravik::WdtSettings;
  static constexpr int kTouchBytes = 144;

  CDev_Dravik05();
  ~CDev_Dravik05() override;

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

  // Property groups of its own. The touch group is never part of the grid.
  virtual bool BuildTouchProperties(CPropertyGrid* grid);
  virtual bool BuildUARTProperties(CPropertyGrid* grid);

  // Searches (every refresh, in this order).
  void BestFitScl(double fx);
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx, int n);

  // ---- Settings ----
  int clockSource = 0;
  int clockDivider = 1;
  adcStruct adc;
  bitStruct bit;
  extIntStruct extInt[2];
  i2cStruct i2c;
  timerStruct timer[2];
  uint8_t touch[kTouchBytes] = {};
  uartStruct uart[2];
  wdtStruct wdt;

 protected:
  void EmitPortInit();
  void EmitClockInit();
  void EmitADCInit();
  void EmitBITInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitTimerInit(int n);
  void EmitUARTInit();
  void EmitWDTInit();

 private:
  dravik::RingClock Clock() const { return {clockSource, clockDivider}; }
  dravik::ClockFields ClockRefs() { return {clockSource, clockDivider}; }
  bool StoreTouchEdit(const std::string& group, const CGridProperty* prop);
};
