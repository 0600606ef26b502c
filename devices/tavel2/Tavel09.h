// Tavel09: A/D converter, basic interval timer, buzzer, fourteen external interrupts, LCD
// driver, SIO, Timer0..Timer3, UART, watch-dog timer and watch timer.
#pragma once

#include "devices/tavel2/FourTimerLcdPart.h"

class CDev_Tavel09 : public CDev_FourTimerLcdPart {
 public:
  CDev_Tavel09();
  ~CDev_Tavel09() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitDefaults() override;

  // ---- Records ----
  bool ReadLCD(const CDataReader* in) override;
  bool WriteLCD(CDataWriter* out) override;

  // ---- Property groups ----
  bool BuildLCDProperties(CPropertyGrid* grid) override;
  bool BuildTimer2Properties(CGridProperty* group) override;
  bool BuildTimer3Properties(CGridProperty* group) override;

  // ---- Searches (fx in Hz) ----
  void BestFitTimer2(double fx);
  void BestFitTimer3(double fx);

  // ---- Emitters ----
  void EmitPortInit() override;
  void EmitExINTInit() override;
  void EmitLCDInit() override;
  void EmitTimer2Init() override;
  void EmitTimer3Init() override;

  // ---- Settings of its own (its external interrupts detect levels too) ----
  bool lcdBiasExternal = false;
  bool lcdUseVlc = false;

 private:
  void BuildTimer1Properties(CGridProperty* group) override;
  void StoreEdit(const std::string& group, CGridProperty* prop) override;
  // The compute step of a refresh: settings made safe, then every search.
  void ComputeSettings() override;
  void NormaliseSettings();
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void ShowTimerGroup(CGridProperty* group);
  // The selected function name of the last pin carrying `name` (empty when none).
  std::string SelectedNameOf(const char* name) const;
  bool PinIs(const char* pin, const char* function) const;
};
