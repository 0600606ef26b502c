// The Lumbra04 device: an LCD-driver part with internal RC (nine frequencies), Xin or SXin clock,
// A/D converter, basic interval timer, brown-out detector, external interrupts, LCD driver with
// two back-light drivers, an 8-bit timer, an 8-bit timer/PWM, two 16-bit timers, a 16-bit
// interval timer, watch-dog and watch timer. Clock, timers, watch timers and the LCD frame
// frequency come from the family's blocks; its brown-out levels, LCD, Timer0 and ports are its own.
#pragma once

#include "devices/common/WatchBlocks.h"
#include "devices/kestan_lumbra/LcdDriverParts.h"
#include "framework/Device.h"

class CDev_Lumbra04 : public CDev_Parent {
 public:
  CDev_Lumbra04();
  ~CDev_Lumbra04() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Records.
  virtual bool ReadLCD(const CDataReader* in);
  virtual bool WriteLCD(CDataWriter* out);

  // Property groups of its own.
  virtual bool BuildLCDProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);

  // ---- Settings ----
  lcddrv::ClockBlock clock;
  lcddrv::AdcBlock adc;
  lcddrv::BitBlock bit;
  lcddrv::BodBlock bod;
  lcddrv::ExtIntBlock ext;

  bool lcdDisplay = false;
  int lcdBiasResistor = 0;
  int lcdDutyBias = 0;
  int lcdClockDivider = 0;
  int lcdBias = 0;
  int lcdContrast = 0;    // 0..15 in the register; the grid offers 0..9
  int lcdBackLight0 = 0;  // 10, 20, 30 mA at 3 V
  int lcdBackLight1 = 0;
  double lcdFrameFreq = 0.0;  // computed

  lcddrv::TimerBlock tmr;
  lcddrv::IntervalTimerBlock interval;
  common::WdtBlock wdt;  // its clock choice lives in the low byte of sp_SFR0 value 0
  lcddrv::WatchTimerBlock wt;

 private:
  // Searches and the settings they depend on; needs no grid.
  void ComputeSettings();
  void BestFitTimer0(double fx);
  void EmitPortInit();
  void EmitLCDInit();
  void EmitTimer0Init();
};
