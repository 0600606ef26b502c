// The Ebrel01 part: an internal RC clock of 1 to 8 MHz, ports P0 and P1 (pull-downs on P06 and
// P07), three external interrupts, the basic interval timer, a two-channel 8-bit PWM generator,
// two 8-bit timers (Timer1 also as a two-part PWM output) and a watch-dog timer.
#pragma once

#include "devices/touch/EbrelCommon.h"
#include "devices/touch/EbrelDevice.h"

// One 8-bit timer. Both timers carry every field; the record stores them all.
struct Ebrel01Timer {
  bool use = false;
  bool interrupt = false;
  bool matchInput = false;  // Timer0: counts Timer1 matches instead of the clock
  int mode = 0;             // Timer1: 0 timer, 1 capture, 2 PWM
  double periodMs = 1.0;
  bool outInvert = false;
  bool highFirst = false;   // Timer1 PWM polarity
  double dutyPercent = 50.0;
  int prescalerIndex = 0;   // computed: T0CR / T1CR clock field
  int count = 0;            // computed: T0DR, or T1DRH (second part in PWM mode)
  int dutyCount = 0;        // computed: T1DRL, first part in PWM mode
  // Set by a typed duty: only that goes through the search's rounding; a duty the search wrote
  // back (or a file holds) finds its own counts again.
  bool dutyTyped = false;
};

class CDev_Ebrel01 : public CEbrelDevice {
 public:
  using tmrSetting = Ebrel01Timer;

  CDev_Ebrel01();

  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  // Every refresh runs every search, Timer1 before Timer0.
  void Compute() override;

  // Searches (fx in Hz).
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);

  // ---- Settings ----
  tmrSetting timers[2];
  int pullDownMask = 0;  // bit 6 P06, bit 7 P07

 protected:
  void AddPinItemsAfterPullup(CGridProperty* pinGroup, int pin) override;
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
  void EmitTimer1Init();

 private:
  bool BuildTimerProperties(CPropertyGrid* grid);
  void StoreTimer(int n, const CGridProperty* prop);
  void ShowTimers(CGridProperty* group);
};
