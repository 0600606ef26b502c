// The Kestan02 device (parts Kestan01 and Kestan02): internal RC clock, A/D converter, basic
// interval timer, twelve external interrupts, the line interface with twelve 12-bit timing
// registers, two 16-bit timer/capture/PWM channels and the watch-dog timer.
#pragma once

#include "devices/kestan_lumbra/KestanDevice.h"

class CDev_Kestan02 : public kestan::KestanDevice {
 public:
  CDev_Kestan02();
  ~CDev_Kestan02() override;

  void InitVectorTable() override;
  void InitDefaults() override;

  // ---- Settings: the line interface ----
  bool lifUse = false;
  int lifInterrupt = 0;  // bit 0 Rx, bit 1 Tx
  int lifRxMode = 0;
  int lifTxMode = 0;
  int lifFreq = 0;
  // The twelve 12-bit timing registers.
  int lifDelayTime = 0;
  int lifTxTimeA = 0;
  int lifTxTimeB = 0;
  int lifTxTimeC = 0;
  int lifTxTimeD = 0;
  int lifRxTime = 0;
  int lifRcvTimeA = 0;
  int lifRcvTimeB = 0;
  int lifRcvTimeC = 0;
  int lifMinTime = 0;
  int lifMaxTime = 0;
  int lifEndTime = 0;

 protected:
  void ReadOwn(const CDataReader* in) override;
  void WriteOwn(CDataWriter* out, Place place) override;
  void BuildOwn(CPropertyGrid* grid, Place place) override;
  void StoreOwn(const CGridProperty* prop) override;
  void ComputeOwn(double) override {}
  void ShowOwn(CGridProperty* group) override;
  void EmitOwn(Place place) override;
  std::span<const kestan::PinSelectLine> PinSelectLines() const override;
  bool TimerTrigger(int) const override { return false; }
};
