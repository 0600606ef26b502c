// The Morvel03 device: internal RC or ring oscillator with a divider, three ports with digital
// input selection, an A/D converter driven through the touch-sensing block, basic interval
// timer, two external interrupts, free-run counter, I2C, low-voltage indicator, two 16-bit
// timers (timer, capture or PWM), one UART and the watch-dog timer. The touch-sensing registers
// are kept in the working data file only. CDev_Morvel02 is this device without the A/D converter.
#pragma once

#include "devices/morvel_nistra/MorvelBlocks.h"
#include "devices/morvel_nistra/TouchPartBlocks.h"
#include "framework/Device.h"

class CDev_Morvel03 : public morvel::TouchPartDevice {
 public:
  CDev_Morvel03() : CDev_Morvel03(true) {}
  ~CDev_Morvel03() override;

  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  // The routine of vector 5 (A/D converter and touch sensor) also clears the shared flag.
  bool EmitInterruptRoutine(int vector) override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // ---- Searches (every one runs at every refresh) ----
  void BestFitTimer(int n, double fx);

  // ---- Settings ----
  common::DetectionInput extInt[2];
  bool frcUse = false;
  bool frcInterrupt = false;
  morvel::Timer16 timer[2];
  morvel::UartSetting uart;
  // values[0] is the BODR image.
  settingStruct lviSetting;

 protected:
  // A part without the converter still reads and writes its record at its place, but shows no
  // group and generates no code for it; vector 5 then serves the touch sensor alone.
  explicit CDev_Morvel03(bool hasAdc);

 private:
  const bool hasAdc_;
  void EmitPortInit();
  void EmitExINTInit();
  void EmitUARTInit();
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
};
