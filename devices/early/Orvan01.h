// The Orvan01 display-controller part: internal oscillator of four frequencies, A/D converter,
// six external interrupts, I2C, separate SPI slave and SPI master blocks with DMA packing,
// Timer0 with capture, Timer1 with PWM, and the watchdog. Its counter PWM, calculator and sync
// processor have no settings; the generated code says so.
#pragma once

#include <cstdint>

#include "devices/kit/HookedDevice.h"
#include "devices/blocks/i2c/SingleAddressI2c.h"
#include "devices/blocks/extint/ExtInts.h"
#include "devices/early/WdtPeriodBlock.h"

class CDev_Orvan01 : public common::HookedDevice {
 public:
  using extIntSetting = early::ExtIntSetting;  // detection: edge RISING, FALLING, BOTH
  // The SPI slave or the SPI master: register images its group edits bit by bit.
  struct SpiPort {
    bool use = false;
    bool interrupt = false;
    uint8_t con = 0;
    uint8_t con2 = 0;
    uint8_t conf = 0;
  };
  struct timerSetting {
    bool use = false;
    bool interrupt = false;
    int function = 0;  // 0 timer; Timer0: 1 capture; Timer1: 2 PWM
    int trigger = 0;   // Timer0 capture trigger: 0 XINT4, 1 XINT5 (Timer1 only keeps it)
    double periodMs = 1.0;
    double dutyPercent = 50.0;
    // Computed.
    int prescalerExp = 0;  // timer clock fx / 2^n
    int countReg = 0;      // count - 1
    int dutyReg = 0;       // Timer1 PWM duty count - 1
  };

  CDev_Orvan01();

  DECLARE_DEVICE_INTERFACE;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;

  // Searches (run at every refresh by the compute step; fx in Hz).
  void BestFitScl(double fx);
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitWdt(double fx);

  // The 16-bit period search tried candidate by candidate, every prescaler 2^i and count 4..65536
  // (BestFitTimer0 must choose the same; kept for the comparison test and the benchmark).
  struct PeriodChoice {
    int exponent = 0;
    int count = 4;
  };
  static PeriodChoice Timer0PeriodBrute(double fx, double periodMs);

  // ---- Settings (the clock is the base record: clkMode & 3 picks the oscillator) ----
  bool adcUse = false;
  bool adcInterrupt = false;
  int adcSamplingFreq = 0;   // fx/4 .. fx/64
  int adcSamplingCount = 3;  // 3..15

  extIntSetting extInt[6];

  common::SingleAddressI2c i2c;

  SpiPort spiSlave;
  SpiPort spiMaster;

  timerSetting timers[2];

  early::WdtPeriodSettings wdt;

 protected:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void BuildTimer0Properties(CGridProperty* group);
  void BuildTimer1Properties(CGridProperty* group);

  void EmitPortInit();
  void EmitPortFunctionSelect();
  void EmitClockInit();
  void EmitADCInit();
  void EmitXINTInit();
  void EmitTimer0Init();
  void EmitTimer1Init();
  void EmitWDTInit();
};
