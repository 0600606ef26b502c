// The Ebrel02 part: an internal oscillator of 32 kHz to 8 MHz or an external clock on Xin/Xout,
// ports P0 and P1, eight external interrupts on one vector, the basic interval timer, the
// two-channel 8-bit PWM generator, one 8-bit timer (clock or EC0 input) and a watch-dog timer
// with a choice of clock.
#pragma once

#include "devices/touch/EbrelCommon.h"
#include "devices/touch/EbrelDevice.h"

class CDev_Ebrel02 : public CEbrelDevice {
 public:
  CDev_Ebrel02();

  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  void Compute() override;

  // Searches (fx in Hz), every refresh.
  void BestFitTimer0(double fx);

  // ---- Settings ----
  // Of the base's clock record: clkFlag external clock, clkMode the internal frequency
  // (0 32 kHz, 1..4 1 to 8 MHz), clkFreq the external frequency in Hz.
  bool timer0Use = false;
  bool timer0Interrupt = false;
  bool timer0External = false;  // counts EC0 pulses
  double timer0PeriodMs = 1.0;
  bool timer0OutInvert = false;
  int t0drValue = 0;        // T0DR typed for the external input, 8 bits
  int timer0Prescaler = 0;  // computed: T0CR clock field, 6 for EC0
  int timer0Count = 0;      // computed: T0DR

 protected:
  void ReadOwnRecords(const CDataReader* in) override;
  void WriteOwnRecords(CDataWriter* out, ebrel::Slot slot) override;
  void BuildOwnGroups(CPropertyGrid* grid, ebrel::Slot slot) override;
  void EmitOwnInit(ebrel::Slot slot) override;
  bool StoreOwnEdit(const std::string& group, CGridProperty* prop) override;
  bool ShowOwnGroup(CGridProperty* group) override;

  void EmitPortInit() override;
  void EmitClockInit() override;
  void EmitExINTInit() override;
  void EmitTimer0Init();

 private:
  bool BuildTimerProperties(CPropertyGrid* grid);
  void StoreTimer0(const CGridProperty* prop);
};
