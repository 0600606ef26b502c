// The Tavel10: internal RC (eight frequencies), external clock or 32768 Hz sub clock, each
// through an optional FLL; A/D converter with internal channel sources, BIT, buzzer, eighteen
// external interrupts, two USI channels (I2C, SPI or UART each), SPI2, UART2, LCD driver,
// Timer0/1 (8 bit), Timer2..5 (16 bit), watch-dog timer and watch timer.
#pragma once

#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/clock/XinClockSteps.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "devices/families/UsiLcdPart.h"

// A timer channel whose input is one of four sources rather than clock or external; its
// clockSelect is prescaler 0..5, 6 fSub, 7 external input or Timer4 match.
struct Tavel10TimerSettings : common::TimerChannel {
  int inputSource = 0;  // 0 Clock, 1 External (ECn), 2 fSub, 3 Timer4 match (Timer5 only)
};

class CDev_Tavel10 : public CDev_UsiLcdPart {
 public:
  ~CDev_Tavel10() override;
  DECLARE_DEVICE_INTERFACE;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;

  // ---- Searches (fx in Hz) ----
  void BestFitFll();
  void BestFitBuzzer(double fx);
  void UpdateLCDValues(double fx);
  void BestFitSpi(double fx, int n);
  void BestFitTimer01(int n, double fx);
  void BestFitTimer234(int n, double fx);
  void BestFitTimer5(double fx);
  void BestFitBaud(double fx, int n);

  // ---- Emitters ----
  void EmitPortInit();
  void EmitClockInit();
  void EmitFllSettings();
  void EmitStabilizingWait(const char* comment);
  void EmitWTInit();
  void EmitADCInit();
  void EmitExINTInit();
  void EmitLCDInit();
  void EmitPlainSpiChannel(const FuncHeader& h, int n, const common::SpiChannel& s) override;
  void EmitTimer01Init();
  void EmitTimer234Init();
  void EmitTimer5Init();

  // ---- Settings ----
  int intClockIndex = 4;
  bool useFll = false;
  bool fllInterrupt = false;
  double fllHz = 1000000.0;
  double fllDcoHz = 0.0;
  int fllMultiplier = 0;
  int fllScale = 0;
  int fllDivide = 0;
  int adcTrigger = 0;
  int adcSampleHold = 31;
  int adcRefTop = 0;
  int adcRefBottom = 0;
  int adcInputSources = 0;
  common::BuzzerBlock buzzer;
  common::EdgeExtInt extInts[18];  // EINT0..EINT15, EINTA (16), EINTB (17)
  bool lcdPtrBias = false;
  common::SpiChannel spis[3];
  Tavel10TimerSettings timers[6];
  common::UartChannel uarts[3];
  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;

 private:
  bool BuildADCProperties(CPropertyGrid* grid);
  bool BuildLCDProperties(CPropertyGrid* grid);
  bool BuildTimerProperties(CPropertyGrid* grid);
  void BuildTimer01Properties(CGridProperty* group, int n);
  // Timer5 offers Timer4's matches as a further input.
  void BuildTimer2345Properties(CGridProperty* group, int n);
  DECLARE_HOOKED_STEPS;
  void AfterLoad(bool ok) override;
  void NormaliseSettings();
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void ShowTimerGroup(CGridProperty* group);
  bool CaptureReady(int n) const;
  bool Counted(int n) const;
};
