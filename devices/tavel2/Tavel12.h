// The Tavel12 device: internal RC or crystal clock, A/D converter, basic interval timer,
// buzzer, fourteen external interrupts, LCD driver, SIO, two 8-bit and two 16-bit timers,
// UART, watchdog and watch timer. The Tavel11 part derives from it.
#pragma once

#include "devices/blocks/timer/SixteenBitTimerLines.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "devices/tavel2/FourTimerLcdPart.h"

class CDev_Tavel12 : public CDev_FourTimerLcdPart {
 public:
  CDev_Tavel12();
  ~CDev_Tavel12() override;

  bool PinHasFeature(int pin, int feature) override;
  void InitDefaults() override;

  // Records.
  bool ReadLCD(const CDataReader* in) override;
  bool WriteLCD(CDataWriter* out) override;

  // Property groups.
  bool BuildLCDProperties(CPropertyGrid* grid) override;
  bool BuildTimer2Properties(CGridProperty* group) override;
  bool BuildTimer3Properties(CGridProperty* group) override;

  // The 16-bit timer searches and emitters; Tavel11 replaces the emitters.
  virtual void BestFitTimer2(double fx);
  virtual void BestFitTimer3(double fx);
  void EmitTimer2Init() override;
  void EmitTimer3Init() override;

  // True for the Tavel12 part, false for Tavel11; only the port initialisation reads it.
  bool IsTavel12Part() const { return partVariant != 0; }

 protected:
  void BuildTimer1Properties(CGridProperty* group) override;
  // The ten items both 16-bit sub-groups share before their one-shot item.
  void AddSixteenBitTimerItems(CGridProperty* group, int n, const char* const* inputOptions, const char* inputHelp);
  // The lines of a 16-bit timer after its function lines: period count, interrupt, enable.
  common::WideTimerLines SixteenBitLines(int n) const;
  void EmitSixteenBitTail(int n);

  void EmitPortInit() override;
  void EmitLCDInit() override;

 private:
  void StoreEdit(const std::string& group, CGridProperty* prop) override;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void ShowTimerGroup(CGridProperty* group, int n);
  // Searches and the settings they depend on; needs no grid.
  void ComputeSettings() override;
};
