// The Quist02 device: internal RC or external clock, analog comparator, A/D converter, basic
// interval timer, buzzer, eight external interrupts, I2C, SPI, five timers (Timer0/Timer2 can
// join Timer1/Timer3 into one 16-bit timer), two USART channels, watch-dog and watch timers,
// and the pin change interrupt of port 0.
#pragma once

#include "devices/families/JoinedTimerPartDevice.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/extint/ExtInts.h"
#include "devices/blocks/i2c/TwoAddressI2c.h"
#include "devices/blocks/uart/UsartChannels.h"
#include "devices/blocks/wdt/WdtcrWdt.h"

class CDev_Quist02 : public common::JoinedTimerPartDevice {
 public:

  CDev_Quist02();

  void InitVectorTable() override;

  // Searches (run at every refresh by the compute step).
  void BestFitBuzzer(double fx);
  void BestFitScl(double fx);

  // ---- Settings of its own kind (the shared blocks are the base's) ----
  common::BuzzerBlock buzzer;
  common::TwoAddressI2c i2c;
  common::WdtBlock wdt = common::kWdtrCount;

 protected:
  void InitOwnDefaults() override;
  void ReadOwn(const CDataReader* in, Slot slot) override;
  void WriteOwn(CDataWriter* out, Slot slot) override;
  void BuildOwn(CPropertyGrid* grid, Slot slot) override;
  void StoreOwn(CGridProperty* prop) override;
  void ComputeOwn() override;
  void ShowOwn(CGridProperty* group) override;
  void EmitOwn(Slot slot) override;
  void EmitPortFunctions(const FuncHeader& h, int analog) override;
};
