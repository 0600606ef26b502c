// The Dravik06 touch-key device: a 16 MHz RC oscillator or a 125 kHz ring oscillator, both with
// the 1/1..1/8 divider, ports P0..P3 with analog inputs and pin-change interrupts on ports 0 and
// 1, A/D converter, basic interval timer, two buzzers, free run counter, I2C, three 16-bit
// timers with capture and PWM, UART and watchdog. The 64-byte touch image travels with the
// working data file only.
#pragma once

#include <cstdint>

#include "devices/common/TwoBuzzers.h"
#include "devices/touch/DravikCommon.h"
#include "framework/Device.h"

class CDev_Dravik06 : public CDev_Parent {
 public:
  using adcStruct = dravik::AdcSettings;
  using bitStruct = dravik::BitSettings;
  using i2cStruct = dravik::I2cSettings;
  using timerStruct = dravik::TimerSettings;
  using uartStruct = dravik::UartSettings;
  using wdtStruct = dravik::WdtSettings;
  static constexpr int kTouchBytes = 64;
  static constexpr int kTimers = 3;

  CDev_Dravik06();
  ~CDev_Dravik06() override;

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

  // Records of its own.
  virtual bool ReadADC(const CDataReader* in);
  virtual bool WriteADC(CDataWriter* out);
  virtual bool ReadBUZ(const CDataReader* in);
  virtual bool WriteBUZ(CDataWriter* out);
  virtual bool ReadFRC(const CDataReader* in);
  virtual bool WriteFRC(CDataWriter* out);
  virtual bool ReadTMR(const CDataReader* in);
  virtual bool WriteTMR(CDataWriter* out);

  // Property groups of its own.
  virtual bool BuildADCProperties(CPropertyGrid* grid);
  virtual bool BuildBuzzerProperties(CPropertyGrid* grid);
  virtual bool BuildFreeRunCounterProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);

  // Searches (every refresh, on the settings alone).
  void BestFitScl(double fx);
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx);
  void BestFitBuzzer(double fx, int n);

  // ---- Settings ----
  int clockSource = 0;   // 0 internal RC 16 MHz, 1 ring oscillator 125 kHz
  int clockDivider = 1;  // 1/1, 1/2, 1/4, 1/8 of either source
  adcStruct adc;
  bitStruct bit;
  common::BuzzerBlock buzzers[2];
  bool frcUse = false;
  bool frcInterrupt = false;
  i2cStruct i2c;
  timerStruct timers[kTimers];
  uint8_t touchRegisters[kTouchBytes] = {};
  uartStruct uart;
  wdtStruct wdt;
  int pciMask[2] = {};  // pin-change interrupt enables of ports 0 and 1, bit y = pin y

 protected:
  // "Pin change INT." in the pin groups of ports 0 and 1.
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitClockInit();
  void EmitADCInit();
  void EmitBITInit();
  void EmitBUZInit();
  void EmitFreeRunCntInit();
  void EmitI2CInit();
  void EmitTimerInit(int n);
  void EmitUARTInit();
  void EmitWDTInit();

 private:
  dravik::ClockFields ClockRefs() { return {clockSource, clockDivider}; }
};
