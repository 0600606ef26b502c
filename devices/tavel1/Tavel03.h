// Tavel03 and Tavel04: one class for both parts; the variant byte only adds the CCCV block
// to the miscellaneous set-up.
#pragma once

#include <string>

#include "devices/kit/HookedDevice.h"
#include "devices/blocks/i2c/SingleAddressI2c.h"

class CDev_Tavel03 : public common::HookedDevice {
 public:
  struct ExtInterrupt {
    bool use = false;
    bool interrupt = false;
    int detection = 0;  // 0 rising, 1 falling, 2 both edges
  };
  struct Timer {
    bool use = false;
    bool interrupt = false;
    double periodMs = 1.0;
    int prescalerIndex = 0;  // search result: prescaler 2^k
    int count = 0;           // search result: register value
  };

  ~CDev_Tavel03() override;
  DECLARE_DEVICE_INTERFACE;
  void InitVectorTable() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;

  void BuildTimerUnitProperties(int n, CGridProperty* group);

  // Register-value searches; each stores its codes and writes the achieved value back.
  void BestFitScl(double fx);
  void BestFitTimer(int n, double fx);
  void BestFitWdt(double fx);
  void BestFitWt();

  void EmitPortInit();
  void EmitPortSelection();
  void EmitClockInit();
  void EmitADCInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitTimerInit(int n);
  void EmitWDTInit();
  void EmitWTInit();
  void EmitMicellaneousInit();

  // ---- Settings ----------------------------------------------------------------------
  int clockSource = 0;  // 0 internal RC, 1 internal ring, 2 external
  int rcIndex = 3;
  int ringIndex = 0;
  double externalHz = 8000000.0;

  bool adcUse = false;
  bool adcInterrupt = false;
  bool adcAlignRight = false;  // true: "0x0NNN"
  int adcTrigger = 0;          // 0 none, 1 INT0, 2 Timer0, 3 Timer1
  int adcSampling = 0;         // fx/8 .. fx/64

  ExtInterrupt extInt[4];

  common::SingleAddressI2c i2c;

  Timer timers[4];

  bool wdtUse = false;
  bool wdtReset = false;
  double wdtPeriodMs = 0.0;
  int wdtPrescalerIndex = 0;
  int wdtCount = 0;

  bool wtUse = false;
  bool wtInterrupt = false;
  double wtPeriodMs = 0.0;
  int wtCount = 0;

 private:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
};
