// The Folvin03 device: internal RC clock, A/D convertor with touch inputs, basic interval timer,
// brown-out detector, three external interrupts, I2C, four 16-bit timers with capture and PWM,
// UART, watch-dog timer, two zero-cross detectors and pin change interrupts on port 0.
#pragma once

#include "devices/common/I2cBlock.h"
#include "devices/common/AdcmConverter.h"
#include "devices/common/BitDivider.h"
#include "devices/common/BitWdt.h"
#include "devices/common/BodBlock.h"
#include "devices/common/PortPinChange.h"
#include "devices/common/RcClockBlock.h"
#include "devices/common/UctrlUart.h"
#include "devices/folvin1/FolvinBlocks.h"
#include "devices/common/RcCoreGroups.h"
#include "framework/Device.h"

// One zero-cross detector input.
struct zeroCrossSetting {
  bool use = false;
  bool interrupt = false;
  int detection = 0;    // level HIGH, level LOW, level BOTH, edge RISING, edge FALLING, edge BOTH
  int noiseFilter = 0;  // none, 4, 8, 16, 32, 64, 128, 256 us at the crossing point
  bool hysteresis = true;
};

class CDev_Folvin03 : public CDev_Parent,
                      public common::BodSettings,
                      public folvin::ExtIntSettings,
                      public common::I2cSettings,
                      public folvin::TimerSettings {
 public:
  CDev_Folvin03();
  ~CDev_Folvin03() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildIoPortProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Records.
  virtual bool ReadZERO(const CDataReader* in);
  virtual bool WriteZERO(CDataWriter* out);

  // Property groups.
  virtual bool BuildUARTProperties(CPropertyGrid* grid);
  virtual bool BuildZeroCrossProperties(CPropertyGrid* grid);

  // Searches, run at every refresh.
  void SplitBitDivider();
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx);
  void BestFitScl(double fx);

  common::AdcmConverter adc;
  common::BitDivider bit;
  common::UctrlUart uart;
  common::BitWdt wdt;

  // ---- Settings of this part only ----
  zeroCrossSetting zeroCross[2];  // ZERO1, ZERO2 (records ZERO0, ZERO1)
  int pciMask = 0;                // bit n enables the pin change interrupt of P0n

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitADCInit();
  void EmitUARTInit();
  void EmitZeroCrossInit();

 private:
  // The shared groups' edits and shown values over this part's blocks.
  common::RcCoreGroups CoreGroups();
  // Normalises the settings and runs every search; needs no grid.
  void ComputeSettings();
};
