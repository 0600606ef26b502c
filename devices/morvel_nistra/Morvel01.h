// The Morvel01 device: internal RC, ring or sub oscillator with a divider, five ports with
// SEG/COM selection, A/D converter, basic interval timer, two buzzers, eight external
// interrupts, free-run counter, I2C, LED driver, low-voltage indicator, three 16-bit timers
// (timer, capture or PWM), two UARTs, watch-dog timer and watch timer. The touch-sensing
// registers are kept in the working data file only.
#pragma once

#include <cstdint>

#include "devices/kit/HookedSettingsDevice.h"
#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/blocks/buzzer/TwoBuzzers.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/morvel_nistra/MorvelBlocks.h"
#include "framework/Device.h"

// The settings, as a new project has them.
struct Morvel01Settings {
  static constexpr const char* kWtPeriods[] = {"Fwck/2048", "Fwck/8192", "Fwck/16384", "Fwck/16384*(WTR+1)"};

  int clockSource = 0;   // 0 internal RC 16 MHz, 1 ring oscillator 128 kHz, 2 sub oscillator 32768 Hz
  int clockDivider = 0;  // 1, 2, 4, 8

  morvel::AdcSettings adc;

  bool bitUse = false;
  bool bitInterrupt = false;
  int bitPeriod = 5;

  common::BuzzerBlock buzzers[2];
  common::DetectionInput extInts[8];

  bool frcUse = false;
  bool frcInterrupt = false;

  common::I2cSettings i2c;
  morvel::Timer16 timers[3];
  uint8_t touchRegisters[64] = {};
  morvel::UartSetting uarts[2];

  common::WdtBlock wdt{.clockChoice = nullptr, .countRead = common::WdtBlock::CountRead::Clamp};
  common::WtBlock wt{.periods = kWtPeriods, .countOneTo127 = true};

  // LED driver: flag 0 use; value 0 LEDCON, 1 LEDCCR, 2 LEDCOM, 3 DIMM, 4 full count, 6 LEDSR.
  settingStruct ledSettings;
  // Value 0 is the BODR image.
  settingStruct lviSettings{.values = {9}};
};

class CDev_Morvel01 : public common::HookedSettingsDevice<Morvel01Settings> {
 public:
  CDev_Morvel01();
  ~CDev_Morvel01() override;

  double GetSystemClock() override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // ---- Searches (every one runs at every refresh) ----
  void BestFitBuzzer(double fx, int n);
  void BestFitScl(double fx);
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx, int n);

 private:
  void EmitPortInit();
  void EmitExINTInit();
  void EmitLEDInit();
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void BuildLEDProperties(CPropertyGrid* grid);
  void StoreLedEdit(const CGridProperty* prop);
  void CutImages();
};
