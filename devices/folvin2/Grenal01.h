// The Grenal01 device: internal RC (2..16 MHz) or external clock, analog comparator, 12-bit A/D
// converter with hardware triggers, basic interval timer, buzzer, eight external interrupts,
// I2C, SPI, five timers (Timer0/Timer2 able to join Timer1/Timer3 for 16 bits, Timer1 with a
// three-channel and Timer3 with a one-channel 10-bit PWM, Timer4 of 16 bits), two UARTs, a
// watch-dog timer with a window, a watch timer and pin change interrupts on port 0.
#pragma once

#include "devices/blocks/buzzer/BuzzerPairBlock.h"
#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/families/JoinedTimerPartDevice.h"
#include "devices/blocks/uart/UctrlUart.h"
#include "devices/blocks/wdt/WindowWdt.h"

class CDev_Grenal01 : public common::JoinedTimerPartDevice {
 public:
  CDev_Grenal01();

  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;

  // ---- Searches (every one runs at every refresh) ----
  void BestFitBuzzer(double fx);
  void BestFitScl(double fx);

  // ---- Settings of its own kind (the shared blocks are the base's) ----
  common::BuzzerPairBlock buzzer;
  common::I2cSettings i2c;
  common::WindowWdt wdt;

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

 private:
  void EmitExINTInit();
};
