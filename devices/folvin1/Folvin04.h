// The Folvin04 device: internal RC or external clock, A/D convertor, basic interval timer,
// buzzer, 21 external interrupts, two USI blocks (each UART, SPI or I2C), two SPI blocks,
// three UARTs, four 8-bit and six 16-bit timers, watch-dog timer and watch timer.
#pragma once

#include "devices/families/FadpcmPartBlocks.h"
#include "devices/families/FadpcmPartExtInts.h"
#include "devices/families/FadpcmPartGroups.h"
#include "devices/families/FadpcmPartSerial.h"
#include "devices/families/FadpcmPartTimers.h"
#include "devices/kit/HookedDevice.h"
#include "devices/blocks/serial/SerialBlocks.h"

class CDev_Folvin04 : public common::HookedDevice, public common::fadpcm_part::SharedBlocks {
 public:
  using TimerSetting = common::FadpcmPartTimer;

  CDev_Folvin04();

  DECLARE_DEVICE_INTERFACE;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;

  // Searches, run at every refresh.
  void BestFitTimer0123(int n, double fx);
  void BestFitTimer456789(int n, double fx);

  // ---- Settings beyond the shared blocks ----
  common::DetectionInput extInt[21];  // EINT0..EINT19, then EINTA
  TimerSetting timer[10];

 protected:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void AddTimerProperties(CGridProperty* group, int n);

  void EmitPortInit();
  void EmitClockInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitTimer0123Init();
  void EmitTimer456789Init();

 private:
  bool BuildTimerProperties(CPropertyGrid* grid);
};
