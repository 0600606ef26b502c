// The Folvin07 device: internal RC clock, ports P0, P1, P3 with a pin-change interrupt on P1,
// A/D converter, basic interval timer, brown-out detector, buzzer, two external interrupts,
// seven comparator interrupt blocks, one serial block used as I2C, SPI or UART, a programmable
// pulse generator, four 16-bit timers with capture and PWM, and a watch-dog timer.
#pragma once

#include "devices/blocks/adc/AdcmConverter.h"
#include "devices/blocks/bit/BitDivider.h"
#include "devices/blocks/wdt/BitWdt.h"
#include "devices/blocks/bod/BodBlock.h"
#include "devices/blocks/buzzer/BuzzerPairBlock.h"
#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/blocks/ppg/PpgBlock.h"
#include "devices/blocks/timer/TimerCapturePwm.h"
#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/kit/HookedDevice.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/families/RcCoreGroups.h"
#include "devices/blocks/clock/RcClockBlock.h"
#include "devices/blocks/uart/UctrlUart.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"

class CDev_Folvin07 : public common::HookedDevice, public common::BodSettings, public common::PpgSettings {
 public:
  CDev_Folvin07();

  DECLARE_DEVICE_INTERFACE;
  void InitVectorTable() override;

  // ---- Searches (every one runs at every refresh) ----
  void SplitBitDivider();
  void BestFitScl(double fx);
  void BestFitBuzzer(double fx);
  void BestFitPpg(double fx);
  void BestFitSpi(double fx);
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx);

  // ---- Settings ----
  common::AdcmConverter adc;
  common::BitDivider bit;

  common::BuzzerPairBlock buzzer;

  common::DetectionInput extInt[2];
  common::I2cSettings i2c;

  common::SpiChannel spi;  // the serial block as SPI

  common::TimerCapturePwm timer[4];
  common::UctrlUart uart;
  common::BitWdt wdt;

  common::DetectionInput comp[7];  // COMP1, COMP2, COMP3, COMP4~5, COMP6, COMP7, COMP8
  int pciEnable = 0;                // bit n: pin change interrupt of P1n

 protected:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitBODInit();
  void EmitCOMPInit();
  void EmitI2CInit();
  void EmitSPIInit();
  void EmitTimerInit(int n);
  void EmitUARTInit();

 private:
  bool BuildComparatorProperties(CPropertyGrid* grid);
  bool BuildSPIProperties(CPropertyGrid* grid);
  bool BuildUARTProperties(CPropertyGrid* grid);
  common::RcCoreGroups CoreGroups();
  // "Use or not" of one of the three functions of the serial block: switching one on switches
  // the other two off with a warning.
  void SwitchSerialFunction(bool& target, bool on);
};
