// The Folvin02 device, which also serves the smaller Folvin01 (no port P3, no Timer3): internal
// RC clock, A/D convertor, basic interval timer, brown-out detector, three external interrupts,
// SPI, four 16-bit timers with capture and PWM, UART, watch-dog timer and pin change interrupts
// on port 1.
#pragma once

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

class CDev_Folvin02 : public CDev_Parent,
                      public common::BodSettings,
                      public folvin::ExtIntSettings,
                      public folvin::TimerSettings {
 public:
  CDev_Folvin02();
  ~CDev_Folvin02() override;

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

  // Records.
  virtual bool ReadSPI(const CDataReader* in);

  // Property groups.
  virtual bool BuildSPIProperties(CPropertyGrid* grid);
  virtual bool BuildUARTProperties(CPropertyGrid* grid);

  // Searches, run at every refresh.
  void SplitBitDivider();
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx);

  // True for Folvin02, false for Folvin01.
  bool IsFolvin02() const { return partVariant != 0; }
  int TimerCount() const { return IsFolvin02() ? 4 : 3; }
  std::span<common::TriggerSourceTimer> PartTimers() { return std::span(timers).first(TimerCount()); }

  common::AdcmConverter adc;
  common::BitDivider bit;
  common::UctrlUart uart;
  common::BitWdt wdt;

  // ---- Settings of this part only ----
  bool spiUse = false;
  bool spiInterrupt = false;
  bool spiMaster = false;
  bool spiMsbFirst = false;
  int spiEdge = 0;
  int spiSpeed = 0;
  bool spiTwoPin = false;
  bool spiSsPin = false;
  bool spiTxEnable = false;
  bool spiRxEnable = false;
  int pciMask = 0;  // bit n enables the pin change interrupt of P1n

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitADCInit();
  void EmitSPIInit();
  void EmitTimerInit();
  void EmitUARTInit();

 private:
  // The shared groups' edits and shown values over this part's blocks.
  common::RcCoreGroups CoreGroups();
  // Normalises the settings and runs every search; needs no grid.
  void ComputeSettings();
};
