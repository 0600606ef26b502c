// The Folvin03 device: internal RC clock, A/D convertor with touch inputs, basic interval timer,
// brown-out detector, three external interrupts, I2C, four 16-bit timers with capture and PWM,
// UART, watch-dog timer, two zero-cross detectors and pin change interrupts on port 0.
#pragma once

#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/folvin1/FolvinBlocks.h"

// One zero-cross detector input: a detection input with its noise filter and hysteresis.
struct zeroCrossSetting : common::DetectionInput {
  int noiseFilter = 0;  // none, 4, 8, 16, 32, 64, 128, 256 us at the crossing point
  bool hysteresis = true;
};

class CDev_Folvin03 : public common::RcCorePart, public common::I2cSettings, public folvin::TimerSettings {
 public:
  CDev_Folvin03();

  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Searches, run at every refresh.
  void BestFitTimer(int n, double fx);

  // ---- Settings of this part only ----
  zeroCrossSetting zeroCross[2];  // ZERO1, ZERO2 (records ZERO0, ZERO1)

 protected:
  void ReadOwnRecords(const CDataReader* in, bool last) override;
  void WriteOwnRecords(CDataWriter* out, bool last) override;
  void StoreOwnEdit(const std::string& group, CGridProperty* prop) override;
  void ShowOwnGroup(CGridProperty* group) override;
  void FitOwn(double fx) override;

  void EmitPortInit();
  void EmitZeroCrossInit();

 private:
  bool BuildZeroCrossProperties(CPropertyGrid* grid);
};
