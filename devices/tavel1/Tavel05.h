// Tavel05: internal RC / external / sub clock, six ports with function selection, 12-bit
// A/D converter, BIT, BOD, buzzer, thirteen external interrupts, two universal serial channels
// (each I2C, SPI or UART), a separate SPI2, LCD driver, Timer0..4 (Timer4 with a three-channel
// 10-bit PWM), watchdog and watch timer.
#pragma once

#include <string>

#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/kit/HookedDevice.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/bod/BrownOutBlock.h"
#include "devices/blocks/extint/ExtIntTable.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"

class FuncHeader;

class CDev_Tavel05 : public common::HookedDevice {
 public:
  CDev_Tavel05() = default;

  DECLARE_DEVICE_INTERFACE;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;

  bool ReadADC(const CDataReader* in);
  bool ReadI2C(const CDataReader* in);
  bool ReadLCD(const CDataReader* in);
  bool ReadSPI(const CDataReader* in);
  bool ReadTMR(const CDataReader* in);
  bool ReadUART(const CDataReader* in);

  // Searches; fx is the system clock in Hz. Public so tests can tabulate them.
  void BestFitScl(double fx, int n);
  void BestFitSpi(double fx, int n);
  void BestFitBaud(double fx, int n);
  void UpdateLCDValues(double fx);
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitTimer2(double fx);
  void BestFitTimer3(double fx);
  void BestFitTimer4(double fx);

  // Clock
  int clockSource = 0;  // 0 internal RC, 1 external, 2 sub clock
  int internalClockIndex = 1;
  double externalClockHz = 8000000.0;
  // A/D converter
  common::AdccrlAdcBlock adc;
  // Blocks shared with Tavel08 and Tavel07
  common::BitBlock bit;
  common::BrownOutBlock bod;
  common::BuzzerBlock buz;
  common::ExtIntBlock ext;
  common::WdtBlock wdt;
  common::WtBlock wt;
  // Serial channels
  common::I2cChannel i2c[2];
  common::SpiChannel spi[3];  // SPI0/1 on the USI units, SPI2 a plain SPI
  common::UartChannel uart[2];
  // LCD driver
  bool lcdComMoved = false;
  bool lcdExternalBias = false;
  bool lcdDisplay = false;
  int lcdDutyBias = 0;
  int lcdClock = 0;
  bool lcdContrastOn = false;
  int lcdContrast = 0;
  double lcdFrameHz = 0.0;
  // Timers
  common::TimerChannel timers[5];

 private:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  // The clock source and RC index as every reader of the clock sees them.
  int ClockSourceCode() const;
  int RcIndex() const;
  void ShowTimer(CGridProperty* sub, int n);
  void StoreTimer(const CGridProperty* prop, int n);
  void StoreI2C(const CGridProperty* prop, int n);
  void StoreSPI(const CGridProperty* prop, int n);
  void StoreUART(const CGridProperty* prop, int n);
  void EnableUsiRxTx(const FuncHeader& h, int n, const char* function, bool rx, bool tx);
  void EmitPortInit();
  void EmitClockInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitLCDInit();
  void EmitSPIInit();
  void EmitTimer0Init();
  void EmitTimer16Init(int n);
  void EmitTimer3Init();
  void EmitUARTInit();
};
