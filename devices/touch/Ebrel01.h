// The Ebrel01 part: an internal RC clock of 1 to 8 MHz, ports P0 and P1 (pull-downs on P06 and
// P07), three external interrupts, the basic interval timer, a two-channel 8-bit PWM generator,
// two 8-bit timers (Timer1 also as a two-part PWM output) and a watch-dog timer.
#pragma once

#include "devices/common/SystemBlocks.h"
#include "devices/common/TimerBlocks.h"
#include "devices/common/WatchBlocks.h"
#include "devices/touch/EbrelCommon.h"
#include "framework/Device.h"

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

class CDev_Ebrel01 : public CDev_Parent {
 public:
  using tmrSetting = Ebrel01Timer;

  CDev_Ebrel01();
  ~CDev_Ebrel01() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool ReadGeneral(const CDataReader* in) override;
  bool ReadClock(const CDataReader* in) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Records and property groups of its own.
  virtual bool ReadTMR(const CDataReader* in);
  virtual bool WriteTMR(CDataWriter* out);
  virtual bool ReadPDWN(const CDataReader* in);
  virtual bool WritePDWN(CDataWriter* out);

  virtual bool BuildTimerProperties(CPropertyGrid* grid);

  // Searches (fx in Hz); every refresh runs them all, Timer1 before Timer0.
  void BestFitBit(double fx);
  void BestFitPwm(double fx);
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);

  // ---- Settings ----
  common::BitBlock bit;
  int bitDivider = 3;  // computed: BITCR
  common::ExtIntBlock ext;
  ebrel::PwmGenerator pwm;
  tmrSetting timers[2];
  common::WdtBlock wdt;
  int pullDownMask = 0;  // bit 6 P06, bit 7 P07

 protected:
  void AddPinItemsAfterPullup(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitClockInit();
  void EmitBITInit();
  void EmitExINTInit();
  void EmitPWMInit();
  void EmitTimer0Init();
  void EmitTimer1Init();
  void EmitWDTInit();

 private:
  void Compute();
  void StoreTimer(int n, const CGridProperty* prop);
  void ShowTimers(CGridProperty* group);
};
