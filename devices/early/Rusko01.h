// The Rusko01 device for infrared remote controls: external clock with a divider, basic
// interval timer, four external interrupts, pin change interrupt of port 0, a 16-line key scan,
// the remote-control carrier block, four timers, one UART, watchdog, and the per-pin brown-out
// state of ports 0..5.
#pragma once

#include "devices/kit/HookedDevice.h"
#include "devices/blocks/timer/JoinedTimers.h"
#include "devices/families/RemotePartBlocks.h"
#include "devices/blocks/uart/UctrlUart.h"
#include "devices/blocks/extint/ExtInts.h"
#include "devices/blocks/wdt/WdtcrWdt.h"

class CDev_Rusko01 : public common::HookedDevice {
 public:
  using extIntSetting = early::ExtIntSetting;
  CDev_Rusko01();

  DECLARE_DEVICE_INTERFACE;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;

  // Searches (run at every refresh by the compute step, Timer0 before Timer1).
  void BestFitBit(double fx);
  void BestFitCarrier(double fx);
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitTimer2(double fx);
  void BestFitTimer3(double fx);
  void BestFitBaud(double fx);

  // ---- Settings ----
  int clockDivider = 0;  // 1/1, 1/2, 1/4, 1/8
  double extClockHz = 8000000.0;

  bool bitUse = false;
  bool bitInterrupt = false;
  double bitPeriodMs = 0.0;
  int bitPrescalerSelect = 7;
  int bitCountSelect = 7;

  extIntSetting extInt[4];

  bool keyInterrupt = false;
  int keyTriggerHigh = 0;

  common::remote_part::RemSettings rem;  // data counter inputs fx/8 .. fx/512, Carrier

  common::JoinedTimer tmr[4];

  common::UctrlUart uart;

  common::WdtBlock wdt = common::kWdtrCount;

  int pciMask = 0;
  int bpc[6] = {};

 protected:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitClockInit();
  void EmitBITInit();
  void EmitExINTInit();
  void EmitKeyScanInit();
  void EmitTimer2Init();
  void EmitTimer3Init();
  void EmitUARTInit();
  void EmitWDTInit();

 private:
  void StoreTimerEdit(int n, const CGridProperty* prop);
};
