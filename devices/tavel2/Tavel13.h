// The Tavel13: internal RC / crystal / 32768 Hz sub clock with FLL, A/D converter, BIT, BOD,
// buzzer, 16 external interrupts, two USI channels (I2C, SPI or UART each), UART2, LCD
// driver, SIO, six timers, watchdog and watch timer.
#pragma once

#include <span>

#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/lcd/LcdFrame.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "devices/families/UsiLcdPart.h"
#include "devices/blocks/wdt/WindowWdt.h"

class CDev_Tavel13 : public CDev_UsiLcdPart {
 public:
  ~CDev_Tavel13() override;
  DECLARE_DEVICE_INTERFACE;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;

  // The register-value searches; each reads its request and writes codes and the achieved
  // value back. `f` is the system clock in Hz.
  void BestFitBuzzer(double f);
  void UpdateLCDValues(double f);
  void BestFitSio(double f) { sio.BestFit(f); }
  void BestFitSpi(double f, int n);
  void BestFitTimer0(double f);
  void BestFitTimer1(double f);
  void BestFitTimer2(double f);
  void BestFitTimer3(double f);
  void BestFitTimer45(double f, int n);
  void BestFitBaud(double f, int n);

  // Clock
  int intClockIndex = 1;
  bool useFll = false;
  int fllIndex = 0;
  // BOD, buzzer, external interrupts
  bool bodEnableLvren = false;
  bool bodInterrupt = false;
  int bodResetLevel = 1;
  int bodIndicatorLevel = 0;
  common::BuzzerBlock buzzer;
  common::EdgeExtInt extInts[16];
  // LCD driver
  bool lcdBias2R = false;
  int lcdBiasResistor = 0;
  // SIO
  common::SioBlock sio;
  common::SpiChannel spis[2];
  common::TimerChannel timers[6];
  common::UartChannel uarts[3];
  common::WindowWdt wdt;

 private:
  bool BuildBODProperties(CPropertyGrid* grid);
  bool BuildLCDProperties(CPropertyGrid* grid);
  bool BuildSPIProperties(CPropertyGrid* grid);
  bool BuildTimerProperties(CPropertyGrid* grid);
  common::LcdRecord LcdFields() {
    return {lcdDisplay, lcdBias2R, lcdBiasResistor, lcdDutyBias, lcdClockIndex, lcdBias, lcdContrast};
  }
  DECLARE_HOOKED_STEPS;
  // Brings every stored value into its field's range (one rule for file, grid and code).
  void MakeSettingsSafe() override;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;

  void EmitPortInit();
  void EmitPortFunctionSelect();
  void EmitClockInit();
  void EmitBODInit();
  void EmitExINTInit();
  void EmitLCDInit();
  void EmitTimer0Init();
  void EmitTimer1Init();
  void EmitTimer23Init(int k);
  void EmitTimer2Init() { EmitTimer23Init(2); }
  void EmitTimer3Init() { EmitTimer23Init(3); }
  void EmitTimer45Init();
};
