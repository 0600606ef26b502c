// The parts with an A/D converter, basic interval timer, buzzer, external interrupts, LCD
// driver, SIO, Timer0/Timer1 (8 bit) and Timer2/Timer3 (16 bit), one UART, watch-dog timer
// and watch timer. What they share is here, the fourteen external interrupts and the clock's
// init function included; each part adds its clock items, ports, LCD options and 16-bit timers,
// and names its few differences in its description.
#pragma once

#include <span>

#include "devices/blocks/extint/EdgeExtIntInit.h"
#include "devices/families/LcdWatchPart.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"

struct FourTimerLcdDescription {
  // Vectors 0..3: the external interrupts with a vector of their own.
  const char* extIntVectors[4][2];
  bool timer3OverflowVector = false;  // vector 17
  // T0CR bit 6 set while T0o or PWM0o is selected.
  bool timer0OutputSelect = false;
  // T1CR bit 5 set while REM is selected.
  bool timer1RemoteSelect = false;
  // The PWM repeat line follows bit 0 of the one-shot choice only (else any nonzero value).
  bool timer1RepeatBit0 = false;
  // Timer1's interrupt enable comes after "clear counter" (else before it).
  bool timer1InterruptLast = false;
  // The UART offers a synchronous mode ("Operation") as well.
  bool syncUart = false;
  const char* uartRxPin = "RxD";  // the pin the UART group needs
  // The SIO group is built only where an SCK pin exists.
  bool sioNeedsSck = false;
  // Runs on each stored timer as it is read, with its number.
  void (*timerMadeSafe)(int n, common::TimerChannel& t) = nullptr;
  // A stored WDT or WT count below 1 is read as 1 (else it is only cut to the register).
  bool countBelowOneIsOne = false;
  // The external interrupts' "Detection" choices where they detect levels too (else the edges).
  const common::ExtIntDetections* extIntDetections = nullptr;
  // The internal RC's four frequencies in MHz, and the one it runs at after reset (which needs
  // no code); the external clock is the usual Xin switch.
  std::span<const double> rcMHz;
  int rcResetIndex = 0;
  // "Int. Freq. (MHz)": the frequencies' texts and help, and the one shown for an index outside them.
  std::span<const char* const> rcOptions;
  const char* rcHelp = "";
  int rcShownFallback = 0;
  // ExINT_init() where the inputs fit the polarity-word wiring (else the part writes its own).
  const common::ExtIntInitWiring* extIntInit = nullptr;
};

class CDev_FourTimerLcdPart : public CDev_LcdWatchPart {
 public:
  using TimerSettings = common::TimerChannel;

  ~CDev_FourTimerLcdPart() override;

  bool GenerateCode() override;
  void InitVectorTable() override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;
  // The crystal, or the internal RC (an index outside the list runs at the fastest).
  double GetSystemClock() override;
  // The clock record made safe: an RC index beyond the four frequencies stands for the fastest
  // one everywhere, and the crystal stays within the 1 to 12 MHz the grid accepts.
  bool ReadClock(const CDataReader* in) override;

  bool ReadEXTINT(const CDataReader* in);
  bool WriteEXTINT(CDataWriter* out);
  virtual bool ReadLCD(const CDataReader* in) = 0;
  virtual bool WriteLCD(CDataWriter* out) = 0;
  bool ReadUART(const CDataReader* in);
  bool WriteUART(CDataWriter* out);

  bool BuildExtInterruptProperties(CPropertyGrid* grid);
  virtual bool BuildLCDProperties(CPropertyGrid* grid) = 0;
  // "Timer/Capture/PWM" with the sub-groups Timer0..Timer3, each built by the part.
  virtual bool BuildTimerProperties(CPropertyGrid* grid);
  virtual bool BuildTimer2Properties(CGridProperty* group) = 0;
  virtual bool BuildTimer3Properties(CGridProperty* group) = 0;
  virtual bool BuildUARTProperties(CPropertyGrid* grid);

  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitBaud(double fx);

  virtual void EmitPortInit() = 0;
  void EmitClockInit();
  virtual void EmitExINTInit() { common::EmitEdgeExtIntInit(*this, extInts, *part_.extIntInit); }
  virtual void EmitLCDInit() = 0;
  void EmitTimer0Init();
  void EmitTimer1Init();
  virtual void EmitTimer2Init() = 0;
  virtual void EmitTimer3Init() = 0;
  void EmitUARTInit();

  // ---- Settings ----
  common::BuzzerBlock buzzer;
  common::EdgeExtInt extInts[14];
  bool lcdBias2R = false;
  common::SioBlock sio;
  TimerSettings timers[4];
  common::UartChannel uart;  // its sync stays off where the UART has no synchronous mode
  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;

 protected:
  // Pin-group edits are the part's own (a pin's comment is stored differently).
  explicit CDev_FourTimerLcdPart(const FourTimerLcdDescription& part) : CDev_LcdWatchPart(false), part_(part) {}

  // The records in their stored order: A/D, BIT, buzzer, external interrupts, LCD, SIO,
  // timers, UART, WDT, WT; the part reads and writes its own external interrupt and LCD records.
  // The UART record carries the synchronous flag only where the UART has that mode.
  bool ReadRecords(const CDataReader* in) override;
  bool WriteRecords(CDataWriter* out) override;

  // A stored WDT or WT count made safe: cut to `mask`, and never 0 (a count of 0 never fires).
  int SafeStoredCount(int value, int mask) const;

  // The items of the Timer0 and Timer1 sub-groups; Timer1 shows its function as `functionIndex`
  // (0 Timer, 1 PWM) and ends with the one-shot choice where the part has it.
  void AddTimer0Items(CGridProperty* group);
  void AddTimer1Items(CGridProperty* group, int functionIndex, bool oneShot);
  virtual void BuildTimer1Properties(CGridProperty* group) = 0;
  // The refresh's values in a shared group: I/O ports, BIT, buzzer, watch timer, SIO, UART or
  // watch-dog timer.
  void ShowSharedGroup(CPropertyGrid* grid, CGridProperty* group);
  // An edit of the "UART interface" group, with how typed numbers and bit counts are read.
  void StoreUartItem(const CGridProperty* prop, common::TypedNumber typed, common::BitCountEdit bitCounts);
  // An edit of a group the parts take alike: A/D, BIT, EINT<n>, Timer<n>, UART, watch-dog and
  // watch timer, with how typed numbers and bit counts are read; false for any other group.
  bool StoreSharedEdit(const std::string& group, CGridProperty* prop, common::TypedNumber typed,
                       common::BitCountEdit bitCounts);
  // The shared settings back to their defaults (the part resets its own).
  void ResetSharedSettings();
  bool Selected(const char* function) const { return FindPinBySelectedFunction(function) != -1; }
  // External interrupt `n` used with its interrupt on: what a capture needs.
  bool CaptureInterruptReady(int n) const { return extInts[n].use && extInts[n].interrupt; }

 private:
  const FourTimerLcdDescription& part_;
};
