// The Kestan03 device (parts Kestan03 and Kestan04): the Kestan02 blocks (internal RC clock, A/D
// converter, basic interval timer, external interrupts, two 16-bit timer/capture/PWM channels,
// watch-dog timer) with a line interface of ten 16-bit timing registers and an Rx type, a siren
// and a UART.
#pragma once

#include "devices/kestan_lumbra/KestanDevice.h"

class CDev_Kestan03 : public kestan::KestanDevice {
 public:
  CDev_Kestan03();
  ~CDev_Kestan03() override;

  void InitVectorTable() override;
  void InitDefaults() override;

  // The UART's search, run at every refresh.
  void BestFitBaud(double fx);

  // ---- Settings ----
  common::UartChannel uart;

  // Flags: used, interrupt; the values and reals are only stored.
  settingStruct siren;

 protected:
  void ReadOwn(const CDataReader* in) override;
  void WriteOwn(CDataWriter* out, Place place) override;
  void BuildOwn(CPropertyGrid* grid, Place place) override;
  void StoreOwn(const CGridProperty* prop) override;
  void ComputeOwn(double fx) override;
  void ShowOwn(CGridProperty* group) override;
  void EmitOwn(Place place) override;
  std::span<const common::PortFunctionSelect> PinSelectLines() const override;
  // Timer0 has the trigger-function line.
  bool TimerTrigger(int n) const override { return n == 0; }

 private:
  void EmitSirenInit();
  void EmitUartInit();
};
