// The Folvin09 device: internal RC clock, ports P0 to P4 (no pull-up or open drain on P3) with a
// pin-change interrupt on P2, A/D converter on eleven inputs, basic interval timer, low-voltage
// reset and brown-out detector, three external interrupts, three 16-bit timers with capture and
// PWM sharing one init function, a UART and a watch-dog timer.
#pragma once

#include "devices/common/AdcmConverter.h"
#include "devices/common/BitDivider.h"
#include "devices/common/BitWdt.h"
#include "devices/common/BodBlock.h"
#include "devices/common/TriggerSourceTimers.h"
#include "devices/common/DetectionInputs.h"
#include "devices/common/PortPinChange.h"
#include "devices/common/RcCoreGroups.h"
#include "devices/common/RcClockBlock.h"
#include "devices/common/UctrlUart.h"
#include "framework/Device.h"

class CDev_Folvin09 : public CDev_Parent, public common::BodSettings {
 public:
  CDev_Folvin09();
  ~CDev_Folvin09() override;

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
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // ---- Records ----

  // ---- Property groups ----
  virtual bool BuildUARTProperties(CPropertyGrid* grid);

  // ---- Searches (every one runs at every refresh) ----
  void SplitBitDivider();
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx);

  // ---- Settings ----
  common::AdcmConverter adc;
  common::BitDivider bit;

  common::DetectionInput extInt[3];
  common::TriggerSourceTimer timer[3];
  common::UctrlUart uart;
  common::BitWdt wdt;
  int pciEnable = 0;  // bit n: pin change interrupt of P2n

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitUARTInit();

 private:
  void ComputeSettings();
  common::RcCoreGroups CoreGroups();
  // The UART pins are named RxD/TxD or RX/TX: either spelling serves.
  bool HasUartPins() const;
};
