// Blocks that the Kestan parts (Kestan01/02 and Kestan03/04) have in common: the internal RC
// clock, the pin features, the A/D converter, the basic interval timer, the twelve external
// interrupts, the two 16-bit timer/capture/PWM channels, the watch-dog timer's description and
// the head of the port initialisation. Each block holds its settings and knows its record, its
// group, its edits, its search and its code; the devices own the blocks as members and pass in
// what differs.
#pragma once

#include <string_view>

#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "devices/blocks/uart/UartChannelGroup.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace kestan {

// ---- Clock and pins -----------------------------------------------------------------------
// The four internal RC frequencies; a mode outside 0..3 (only a damaged file gives one) is the
// fastest, as the system clock, the grid and the clock code all take it.
inline constexpr int kClockModes = 4;
int NormalClockMode(int clkMode);
double SystemClock(int clkMode);
// Pull-up and open drain on every pin; debounce only on P00, P01, P06, P07, P11 and P14.
bool PinHasFeature(const CDev_Parent& dev, int pin, int feature);
void BuildClockGroup(CDev_Parent& dev, CPropertyGrid* grid);
void StoreClockItem(CDev_Parent& dev, const CGridProperty* prop);
void EmitOsccrClockInit(int clkMode);

// The port lines of "void port_init()" before its function selection: direction, pull-up, open
// drain of ports 0 and 1, the debounce register of the six debounce pins.
void EmitPortLines(CDev_Parent& dev);

// ---- A/D converter: "ADC %d %d %d %d %d" ------------------------------------------------
// The shared ADCCRL/ADCCRH converter with a 10-bit result, two triggers and its interrupt in IE1.
using AdcBlock = common::AdccrlAdcBlock;
inline constexpr const char* kAdcTrigger[] = {"ADST", "Timer 0 match signal"};
inline constexpr common::AdccrlAdcForm kAdcForm{.triggers = kAdcTrigger, .irq = {"IE1", 0x01, 6}, .tenBit = true};

// ---- Basic interval timer: "BIT %d %d %lf" ----------------------------------------------
struct BitBlock {
  bool bitUse = false;
  bool bitInterrupt = false;
  double bitPeriodMs = 0.0;
  int bitIntervalSelect = 1;   // computed: 2^(k+1) prescaled clocks
  int bitPrescalerSelect = 0;  // computed: fx/4096, fx/1024, fx/128, fx/16

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid, const char* periodHelp = "Specifies the BIT period") const;
  void Store(const CGridProperty* prop);
  void BestFit(double fx);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev) const;
};

// ---- External interrupts: "EXTINT%d %d %d %d", twelve entries ----------------------------
// Records, group and edits are the shared external-interrupt block's (EINT0..EINT11, each a
// rising, falling or both edges).
using ExtIntSetting = common::DetectionInput;
inline constexpr int kExtInts = 12;
// Only entries 0, 1, 2, 3, 10 and 11 reach the code: their polarities in EIPOL0/EIPOL1, each
// on its own IE bit and vector 0..5.
void EmitSixVectorExtInts(CDev_Parent& dev, const ExtIntSetting (&e)[kExtInts]);

// ---- Timer/Capture/PWM: "TMR%d %d %d %d %d %d %lf %d %d %lf", two channels ----------------
// Both channels are 16-bit (a flag stored and read back only; the device sets it). The clock
// code is 0..6 = fx/2048 .. fx/1, 7 with the external input.
using TimerSetting = common::TimerChannel;
inline constexpr int kTimers = 2;
// The records are the shared timer channels'; a stored function outside the three is a timer.
void ReadTimers(TimerSetting (&t)[kTimers], const CDataReader* in);
void BuildTimerChannel(CDev_Parent& dev, CGridProperty* group, int n, const TimerSetting& t);
// How a part takes a channel's edits: the TDR's width, the function by its text (a list without
// Capture) or by its place, and the stand-in for a typed 0; `capTyped` keeps a typed period
// within floor .. 1000 / floor.
struct TimerItemRules {
  int tdrMask = 0xFFFF;
  bool functionByText = false;
  double typedFloor = 1e-8;
  bool capTyped = false;
};
void StoreTimerChannelItem(CDev_Parent& dev, TimerSetting& t, int n, const CGridProperty* prop,
                           const TimerItemRules& rules = {});
// Normalises the channel (a period of 0 or less, PWM on the clock) and runs its search.
void FitTimer(TimerSetting& t, double fx);
void ShowTimerChannel(CGridProperty* group, const TimerSetting& t);
// `trigger`: the channel has the trigger-function line after its period count.
void EmitTimer(CDev_Parent& dev, int n, const TimerSetting& t, const ExtIntSetting (&e)[kExtInts], bool trigger);

// The timer searches on their own, for tests and benchmarks.
struct TimerFit {
  int prescalerIndex = 0;
  int periodCount = 0;
  double periodMs = 0.0;
};
inline constexpr int kTimerPrescalers[] = {2048, 512, 64, 8, 4, 2, 1};
TimerFit FitTimerChannelPeriod(double fx, double periodMs);

// ---- Line interface: "LIF ..." --------------------------------------------------------------
// Kestan01/02 have twelve 12-bit timing registers; the wide interface of Kestan03/04 has ten
// 16-bit ones (no RCV time B and C), an Rx type and its Tx mode in a register of its own, and
// another order in its record and group.
struct LineIfBlock {
  bool lifUse = false;
  int lifInterrupt = 0;  // bit 0 Rx, bit 1 Tx
  int lifRxMode = 0;
  int lifTxMode = 0;
  int lifFreq = 0;
  int lifRxType = 0;  // wide only: 0 counter clear/restart, 1 free running, 2 receive bit by hardware
  // The timing registers.
  int lifDelayTime = 0;
  int lifTxTimeA = 0;
  int lifTxTimeB = 0;
  int lifTxTimeC = 0;
  int lifTxTimeD = 0;
  int lifRxTime = 0;
  int lifRcvTimeA = 0;
  int lifRcvTimeB = 0;
  int lifRcvTimeC = 0;
  int lifMinTime = 0;
  int lifMaxTime = 0;
  int lifEndTime = 0;

  void Read(const CDataReader* in, bool wide);
  void Write(CDataWriter* out, bool wide) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid, bool wide) const;
  void Store(const CGridProperty* prop, bool wide);
  void Show(CGridProperty* group, bool wide) const;
  void Emit(CDev_Parent& dev, bool wide) const;
};

// ---- UART: "UART %d %d %d %d %lf %d %d %d" (Kestan03 and the remote-control Lumbra parts) ------
// One record line made safe: parity within its three, 5..9 data bits, 1..2 stop bits.
void ReadUartRecord(common::UartChannel& u, std::string_view rest);
void WriteUartRecord(const common::UartChannel& u, CDataWriter* out);
// The group "UART interface" is the shared one (common::BuildUartInterfaceGroup).
// An edit of an item of that group.
void StoreUartItem(common::UartChannel& u, const CGridProperty* prop);

// ---- Watch-dog timer: the shared WDTCR/WDTDR block, its clock choice in the low byte of -----
// sp_SFR0 value 0. Here a count of 0 read from a file is 1, as the edit makes it (the LCD-driver
// parts keep the 0 until their group raises it).
inline constexpr common::WdtBlock kWdt{.countRead = common::WdtBlock::CountRead::CutNonZero};

}  // namespace kestan
