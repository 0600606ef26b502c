// The Folvin06 device: internal RC clock, A/D convertor, basic interval timer, brown-out
// detector, five comparator interrupts, three external interrupts, I2C, a programmable pulse
// generator, four 16-bit timers with capture and PWM, UART, watch-dog timer and pin change
// interrupts on port 1.
#pragma once

#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/blocks/ppg/PpgBlock.h"
#include "devices/blocks/timer/TimerCapturePwm.h"
#include "devices/folvin1/FolvinBlocks.h"

class CDev_Folvin06 : public common::RcCorePart, public common::I2cSettings, public common::PpgSettings {
 public:
  CDev_Folvin06();

  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Searches, run at every refresh.
  void BestFitPpg(double fx);
  void BestFitTimer(int n, double fx);

  // ---- Settings of this part only ----
  common::TimerCapturePwm timers[4];
  common::DetectionInput comparators[5];

 protected:
  void ReadOwnRecords(const CDataReader* in, bool last) override;
  void WriteOwnRecords(CDataWriter* out, bool last) override;
  void StoreOwnEdit(const std::string& group, CGridProperty* prop) override;
  void ShowOwnGroup(CGridProperty* group) override;
  void FitOwn(double fx) override;

  void EmitPortInit();
  void EmitCOMPInit();

 private:
  bool BuildComparatorProperties(CPropertyGrid* grid);
};
