// The Dravik06 touch-key device: a 16 MHz RC oscillator or a 125 kHz ring oscillator, both with
// the 1/1..1/8 divider, ports P0..P3 with analog inputs and pin-change interrupts on ports 0 and
// 1, A/D converter, basic interval timer, two buzzers, free run counter, I2C, three 16-bit
// timers with capture and PWM, UART and watchdog. The 64-byte touch image travels with the
// working data file only.
#pragma once

#include <cstdint>

#include "devices/blocks/buzzer/TwoBuzzers.h"
#include "devices/touch/DravikDevice.h"

class CDev_Dravik06 : public CDravikDevice {
 public:
  static constexpr int kTouchBytes = 64;
  static constexpr int kTimers = 3;

  CDev_Dravik06();
  double GetSystemClock() override;
  void InitVectorTable() override;
  void InitDefaults() override;

  void BestFitBuzzer(double fx, int n);

  // ---- Settings ----
  int clockSource = 0;   // 0 internal RC 16 MHz, 1 ring oscillator 125 kHz
  int clockDivider = 1;  // 1/1, 1/2, 1/4, 1/8 of either source
  dravik::AdcSettings adc;
  common::BuzzerBlock buzzers[2];
  bool frcUse = false;
  bool frcInterrupt = false;
  dravik::TimerSettings timers[kTimers];
  uint8_t touchRegisters[kTouchBytes] = {};
  common::UctrlUart uart;
  int pciMask[2] = {};  // pin-change interrupt enables of ports 0 and 1, bit y = pin y

 protected:
  dravik::Blocks OwnParts() override;
  // The buzzers and the free run counter stand after the basic interval timer.
  void ReadOwnRecords(const CDataReader* in) override;
  void WriteOwnRecords(CDataWriter* out, dravik::Slot slot) override;
  void BuildOwnGroups(CPropertyGrid* grid, dravik::Slot slot) override;
  void EmitOwnInit(dravik::Slot slot) override;
  bool StoreOwnEdit(const std::string& group, CGridProperty* prop) override;
  bool ShowOwnGroup(CGridProperty* group, double fx) override;
  void FitOwn(double fx) override;
  void EmitPortFunctions(const FuncHeader& h) override;
  void EmitClockInit() override;
};
