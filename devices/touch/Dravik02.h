// The Dravik02 touch-key device: a 16 MHz RC oscillator with a divider or a 125 kHz ring
// oscillator, ports P0 and P1, basic interval timer, INT0 and INT1, I2C, one 16-bit timer, UART
// and watchdog. The I2C and UART lines can be routed to alternative pins (the parenthesised
// names) through PSR.
#pragma once

#include "devices/touch/DravikCommon.h"
#include "framework/Device.h"

class CDev_Dravik02 : public CDev_Parent {
 public:
  using bitStruct = dravik::BitSettings;
  using extIntStruct = dravik::ExtIntSettings;
  using i2cStruct = dravik::I2cSettings;
  using timerStruct = dravik::TimerSettings;
  using uartStruct = dravik::UartSettings;
  using wdtStruct = dravik::WdtSettings;

  CDev_Dravik02();
  ~CDev_Dravik02() override;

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

  // Searches (every refresh, in this order). The timer index is always 0.
  void BestFitScl(double fx);
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx);

  // ---- Settings ----
  int clockSource = 0;   // 0 internal RC 16 MHz, 1 ring oscillator 125 kHz
  int clockDivider = 1;  // 1/1, 1/2, 1/4, 1/8
  bitStruct bit;
  extIntStruct extInt[2];
  i2cStruct i2c;
  timerStruct timer;
  uartStruct uart;
  wdtStruct wdt;

 protected:
  void EmitPortInit();
  void EmitClockInit();
  void EmitBITInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitTimerInit();
  void EmitUARTInit();
  void EmitWDTInit();

 private:
  dravik::RingClock Clock() const { return {clockSource, clockDivider}; }
  dravik::ClockFields ClockRefs() { return {clockSource, clockDivider}; }
};
