// The Wiskel01 device, which also serves the Yarro01 part unchanged: internal RC or external
// clock, 12-bit A/D converter, basic interval timer, buzzer, four comparators, an operational
// amplifier, fourteen external interrupts, one USI serving as I2C, SPI or UART, an 8-bit and
// three 16-bit timers (Timer3 with three PWM channel pairs) and a watchdog.
#pragma once

#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "devices/blocks/wdt/WindowWdt.h"
#include "devices/tavel3/PartDevice.h"
#include "devices/tavel3/SerialAdcBlocks.h"

class CDev_Wiskel01 : public tavel3::PartDevice {
 public:
  CDev_Wiskel01();

  bool EmitInterruptRoutine(int vector) override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Searches, run at every refresh whether or not their group is shown.
  void BestFitBuzzer(double fx);
  void BestFitTimer0(double fx);
  void BestFitTimer12(double fx, int n);
  void BestFitTimer3(double fx);
  void BestFitBaud(double fx);

  // ---- Settings ----
  common::AdccrlAdcBlock adc;

  tavel3::BitTimer bit;

  // BUZDR holds a divider beside the count: the part's own pair search and BUZ_init().
  tavel3::BuzzerGroup buzzer;

  // Register images of CMPCR, CMPPOL and CMPNFCR.
  int compControl = 0;
  int compPolarity = 0;
  int compFilter = 0;

  bool opampUse = false;

  tavel3::ExtIntSettings extInts[14];

  common::I2cChannel i2c;

  common::SpiChannel spi;  // the USI's SPI: speed in Hz, its USIBD divider computed

  // Timer0 counts 8 bits, Timer1 and Timer2 16 bits (inputs: clock, external ECn), Timer3 has the
  // three PWM channel pairs; `bitCount` is carried in the record only.
  tavel3::TimerSettings timers[4];
  bool timer3ChannelMode = false;  // true "A-CH"; stored as Timer3's spare value

  common::UartChannel uart;

  common::WindowWdt wdt;

 protected:
  DECLARE_HOOKED_STEPS;
  void ShowValues(CPropertyGrid* grid) override;

 private:
  void BuildTimer3Properties(CGridProperty* g);
  void StoreTimerEdit(int n, const CGridProperty* prop);
  void ShowTimerGroup(CGridProperty* g, int n);
  void EnableUsi(int which);

  void EmitPortInit();
  void EmitADCInit();
  void EmitBUZInit();
  void EmitCOMPInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitOPAMPInit();
  void EmitSPIInit();
  void EmitTimer0Init();
  void EmitTimer12Init(int n);
  void EmitTimer3Init();
  void EmitUARTInit();
};
