// The Folvin02 device, which also serves the smaller Folvin01 (no port P3, no Timer3): internal
// RC clock, A/D convertor, basic interval timer, brown-out detector, three external interrupts,
// SPI, four 16-bit timers with capture and PWM, UART, watch-dog timer and pin change interrupts
// on port 1.
#pragma once

#include "devices/blocks/spi/PinEnableSpi.h"
#include "devices/folvin1/FolvinBlocks.h"

class CDev_Folvin02 : public common::RcCorePart, public folvin::TimerSettings {
 public:
  CDev_Folvin02();
  ~CDev_Folvin02() override;

  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Searches, run at every refresh.
  void BestFitTimer(int n, double fx);

  // True for Folvin02, false for Folvin01.
  bool IsFolvin02() const { return partVariant != 0; }
  int TimerCount() const { return IsFolvin02() ? 4 : 3; }
  std::span<common::TriggerSourceTimer> PartTimers() { return std::span(timers).first(TimerCount()); }

  // ---- Settings of this part only ----
  common::PinEnableSpi spi;

 protected:
  std::span<const char* const> AdcTriggers() const override;
  void ReadOwnRecords(const CDataReader* in, bool last) override;
  void WriteOwnRecords(CDataWriter* out, bool last) override;
  void StoreOwnEdit(const std::string& group, CGridProperty* prop) override;
  void ShowOwnGroup(CGridProperty* group) override;
  void FitOwn(double fx) override;

  void EmitPortInit();
};
