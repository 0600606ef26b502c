// The Folvin09 device: internal RC clock, ports P0 to P4 (no pull-up or open drain on P3) with a
// pin-change interrupt on P2, A/D converter on eleven inputs, basic interval timer, low-voltage
// reset and brown-out detector, three external interrupts, three 16-bit timers with capture and
// PWM sharing one init function, a UART and a watch-dog timer.
#pragma once

#include "devices/families/RcCorePart.h"
#include "devices/blocks/timer/TriggerSourceTimers.h"

class CDev_Folvin09 : public common::RcCorePart {
 public:
  CDev_Folvin09();

  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool ReadPorts(const CDataReader* in) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // ---- Searches (every one runs at every refresh) ----
  void BestFitTimer(int n, double fx);

  // ---- Settings of this part only ----
  common::TriggerSourceTimer timer[3];

 protected:
  void ReadOwnRecords(const CDataReader* in, bool last) override;
  void WriteOwnRecords(CDataWriter* out, bool last) override;
  void StoreOwnEdit(const std::string& group, CGridProperty* prop) override;
  void ShowOwnGroup(CGridProperty* group) override;
  void FitOwn(double fx) override;

  void EmitPortInit();
  void EmitUARTInit();

 private:
  bool BuildUARTProperties(CPropertyGrid* grid);
  // The UART pins are named RxD/TxD or RX/TX: either spelling serves.
  bool HasUartPins() const;
};
