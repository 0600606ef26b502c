// The Folvin06 device: internal RC clock, A/D convertor, basic interval timer, brown-out
// detector, five comparator interrupts, three external interrupts, I2C, a programmable pulse
// generator, four 16-bit timers with capture and PWM, UART, watch-dog timer and pin change
// interrupts on port 1.
#pragma once

#include "devices/common/I2cBlock.h"
#include "devices/common/PpgBlock.h"
#include "devices/common/TimerCapturePwm.h"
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

class CDev_Folvin06 : public CDev_Parent,
                      public common::BodSettings,
                      public folvin::ExtIntSettings,
                      public common::I2cSettings,
                      public common::PpgSettings {
 public:
  CDev_Folvin06();
  ~CDev_Folvin06() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildIoPortProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Property groups.
  virtual bool BuildComparatorProperties(CPropertyGrid* grid);
  virtual bool BuildUARTProperties(CPropertyGrid* grid);

  // Searches, run at every refresh.
  void SplitBitDivider();
  void BestFitScl(double fx);
  void BestFitPpg(double fx);
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx);

  common::AdcmConverter adc;
  common::BitDivider bit;
  common::UctrlUart uart;
  common::BitWdt wdt;

  // ---- Settings of this part only ----
  common::TimerCapturePwm timers[4];
  int pciMask = 0;  // bit n enables the pin change interrupt of P1n
  common::DetectionInput comparators[5];

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitADCInit();
  void EmitCOMPInit();
  void EmitTimerInit(int n);
  void EmitUARTInit();

 private:
  // The shared groups' edits and shown values over this part's blocks.
  common::RcCoreGroups CoreGroups();
  // Normalises the settings and runs every search; needs no grid.
  void ComputeSettings();
};
