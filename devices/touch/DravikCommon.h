// What the touch-key parts (Dravik01..06) share beyond the common blocks they use (I2C, UCTRL
// UART, detection inputs, timer core, port rows, pin change, the eight-period basic interval
// timer): the timer channel's record and init function, the UART init function, the BIT
// settings and the watchdog, the divided RC / ring oscillator clock and the A/D converter. Free
// functions over settings the device owns and passes in; what differs between the parts
// (interrupt enables, pin names, pin sources) comes in as arguments or forms.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/timer/TimerPwmCore.h"
#include "devices/blocks/uart/UctrlUart.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"

namespace dravik {

// ---- I2C ------------------------------------------------------------------------------------
// The shared I2C block (common::I2cSettings: record, group, edits, init function, and its show
// without redrawing "Use or not"). The touch parts search its SCL their own way: every duty
// counts as written back, so the search keeps the high count it came from.
// SCL = fx / (4(k + 1)); the written-back duty finds the same counts again.
void FitI2C(common::I2cSettings& s, double fx);
// The pin checks of "void I2C_init()": one of SDA and one of SCL selected, or with the
// alternative pins (SDA) and (SCL) counting as well.
void RequireSdaScl(CDev_Parent& dev);
void RequireSdaSclOrAlternative(CDev_Parent& dev);

// ---- 16-bit timer / capture / PWM channel ---------------------------------------------------
// The shared 16-bit timer core (mode 0 timer, 1 capture, 2 PWM; the prescaler index into
// common::kEightStepPrescalers, the count and duty count found at every refresh) with the spare
// flag the record keeps.
struct TimerSettings : common::TimerPwmCore {
  bool spareFlag = true;
};
// How a part carries the channel.
struct TimerForm {
  // The "TDR (CDR)" item after the frequency, and the spare flag and TDR in the record.
  bool tdr;
  // A period of 0 or below becomes the refresh's stand-in before the search.
  bool periodFloor;
  common::CandidateOrder order;
};
inline constexpr TimerForm kTimerWithTdr{true, true, common::CandidateOrder::ProductFirst};
inline constexpr TimerForm kTimerWithoutTdr{false, false, common::CandidateOrder::QuotientFirst};

void MakeSafe(TimerSettings& t);
// The items of one "Timer<n>" sub-group.
void AddTimerChannelItems(CDev_Parent& dev, CGridProperty* group, const TimerSettings& t,
                          const TimerForm& form = kTimerWithTdr);
bool StoreTimerChannelEdit(TimerSettings& t, const CGridProperty* prop);
void ShowTimerChannel(CGridProperty* group, const TimerSettings& t, const TimerForm& form = kTimerWithTdr);
// The period floor of the refresh, then the prescaler x count search (largest prescaler first
// for PWM) and, for PWM, the duty search.
void FitTimerChannel(TimerSettings& t, double fx, const TimerForm& form = kTimerWithTdr);
// "void Timer<n>_init()". `portOutput` sets the pin bit of T<n>CR1; `warnCapture` raises the
// capture warning (the matching external interrupt is not used with its interrupt).
void EmitTimerChannel(CDev_Parent& dev, int n, const TimerSettings& t, bool portOutput, bool warnCapture,
                      IrqEnable irq);

// ---- UART ---------------------------------------------------------------------------------
// The shared UCTRL UART block (common::UctrlUart) with the touch parts' own init function.
// Pin names that count as the receive and transmit lines, and the warning raised when none of
// them is selected (no check where the warning is nullptr).
struct UartPins {
  std::span<const char* const> rx;
  std::span<const char* const> tx;
  const char* rxWarning;
  const char* txWarning;
  // One "IE1 |= ..." line for both enables, after an empty line, instead of one line each.
  bool oneEnableLine = false;
  // false writes the blank line of UART_read as an empty line instead of a line holding the
  // indenting tab.
  bool blankStatement = true;
};
// "void UART_init()" with UART_write/UART_read.
void EmitUARTInitByPinNames(CDev_Parent& dev, const common::UctrlUart& u, const UartPins& pins, IrqEnable rx,
                            IrqEnable tx);

// ---- Basic interval timer and watchdog ------------------------------------------------------
// Kept with common::BitPeriodSelect's functions.
struct BitSettings {
  bool use = false;
  bool interrupt = false;
  int period = 5;  // 0.512 ms doubling up to 65.536 ms; also the BCCR value
};

struct WdtSettings {
  bool use = false;
  bool reset = false;  // action: reset instead of interrupt
  int count = 0;       // WDTR, 1..255
};
void MakeSafe(WdtSettings& w);
bool StoreWDTEdit(WdtSettings& w, const CGridProperty* prop);

// ---- Divided 16 MHz RC / 125 kHz ring oscillator clock ----------------------------------------
struct RingClock {
  int source = 0;   // 0 internal RC 16 MHz, 1 ring oscillator 125 kHz
  int divider = 1;  // RC divided by 1, 2, 4, 8
};
double RingClockHz(const RingClock& c);
void ShowRingClock(CGridProperty* group, const RingClock& c);
// "void clock_init()" (no pin checks): "SCCR = (SCCR & <keep>) | <value>;" with the divider in
// bits 6..5, or `ringValue` for the ring oscillator; `extra` adds to the value (the STOP1 current
// choice of the parts that have it, which keep SCCR's other bits under 0x9a).
void EmitRingClockInit(const RingClock& c, int keep, int ringValue, int extra = 0);

// The clock fields as a device keeps them; `stop1Reduce` is nullptr on the parts without the
// STOP1 current choice, which read and write "CLK %d %d" and show no "STOP1 current" item.
struct ClockFields {
  int& source;
  int& divider;
  bool* stop1Reduce = nullptr;
};
// "CLK %d %d" or "CLK %d %d %d"; values outside the options become those the clock already
// falls back to (ring oscillator, no division).
void ReadClockRecord(const CDataReader* in, ClockFields c);
void WriteClockRecord(CDataWriter* out, ClockFields c);
// "System clock": source, divider, the system frequency for reading only, and "STOP1 current".
void AddClockGroup(CDev_Parent& dev, CPropertyGrid* grid, ClockFields c);
void StoreClockEdit(ClockFields c, const CGridProperty* prop);

// ---- A/D converter ------------------------------------------------------------------------
struct AdcSettings {
  bool use = false;
  bool interrupt = false;
  bool rightAlign = false;  // "0x0NNN" instead of "0xNNN0"
  int trigger = 0;          // 0 not used, 1..8 trigger sources
  int sampling = 0;         // fx/2, fx/4, fx/8, fx/32
};
// The converter's options as a part names them, and where they go in ADCM2.
struct AdcForm {
  std::span<const char* const> triggers;
  std::span<const char* const> samplings;
  const char* samplingHelp;
  int defaultSampling;
  int alignBit;        // the sampling option sits in the bits below it
  bool slowDownLine;   // the commented-out line that slows the converter above 10 MHz
};
inline constexpr const char* kAdcTriggers[] = {
    "Not use",         "Ext. INT0",       "AComp. Low -> High", "AComp. High -> Low", "Timer1 PWM Overflow",
    "Timer1 PWM A-ch", "Timer1 PWM B-ch", "Timer1 PWM C-ch",    "Timer3 PWM C-ch"};
inline constexpr const char* kAdcSamplings[] = {"fx/2", "fx/4", "fx/8", "fx/32"};
inline constexpr AdcForm kAdcForm{kAdcTriggers, kAdcSamplings, "One of: fx/2, fx/4, fx/8, fx/32", 0, 0x04, true};

void MakeSafe(AdcSettings& a, const AdcForm& form = kAdcForm);
void AddADCItems(CDev_Parent& dev, CGridProperty* group, const AdcSettings& a, const AdcForm& form = kAdcForm);
bool StoreADCEdit(AdcSettings& a, const CGridProperty* prop);
// "void ADC_init()" with ADC_start/ADC_read; ADCM takes `adcm`.
void EmitADCInit(CDev_Parent& dev, const AdcSettings& a, int adcm, IrqEnable irq, const AdcForm& form = kAdcForm);

// ---- Ports ----------------------------------------------------------------------------------
// The ports of the largest part; the smaller ones write the register rows of the first two or
// three (common::EmitPortRegisters).
inline constexpr int kPorts[] = {0, 1, 2, 3};
// The port function lines of the parts with four ports and fifteen analog inputs: PSR0/PSR1 from
// the selected "AN<n>" pins.
void EmitAnalogPortFunctions(const CDev_Parent& dev, const FuncHeader& h);

// ---- Whole groups -------------------------------------------------------------------------
// Each adds its group under its own name with the items above; nothing without a grid.
void AddWDTGroup(CDev_Parent& dev, CPropertyGrid* grid, WdtSettings& w);        // "Watch-dog timer"
void AddADCGroup(CDev_Parent& dev, CPropertyGrid* grid, const AdcSettings& a,
                 const AdcForm& form = kAdcForm);  // "A/D convertor"
// "Timer/Capture/PWM" with a sub-group "Timer<n>" per channel.
void AddTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const TimerSettings> timers,
                   const TimerForm& form = kTimerWithTdr);
// "UART interface", only on packages with a pin named `rxPin` (on every package when nullptr).
// Until the first refresh the group shows the requested rate as a whole number ("%.f"), or with
// six decimals when `baudDecimals`.
void AddUARTGroup(CDev_Parent& dev, CPropertyGrid* grid, const common::UctrlUart& u, const char* rxPin,
                  bool baudDecimals);
// An edit of the UART group's items.
void StoreUARTEdit(common::UctrlUart& u, const CGridProperty* prop);
// An edit under "Timer<n>"; false when the group names none of the channels.
bool StoreTimerGroupEdit(std::span<TimerSettings> timers, std::string_view group, const CGridProperty* prop);
// The achieved values of every "Timer<n>" sub-group of `group`.
void ShowTimerGroup(CGridProperty* group, std::span<const TimerSettings> timers, const TimerForm& form = kTimerWithTdr);
// The count the group shows after a refresh ("0x%02X").
void ShowWDTCount(CGridProperty* group, const WdtSettings& w);

// ---- Records ------------------------------------------------------------------------------
// Each reads its record into the settings and makes them safe, and writes it back in the same
// layout. Numbered records ("EXTINT<n>", "TMR<n>", "UART<n>") take the entry whose number the
// line starts with and pass over lines naming no entry.
void ReadWdtRecord(const CDataReader* in, WdtSettings& w);
void ReadAdcRecord(const CDataReader* in, AdcSettings& a, const AdcForm& form = kAdcForm);
void WriteAdcRecord(CDataWriter* out, const AdcSettings& a);
void ReadTimerRecords(const CDataReader* in, std::span<TimerSettings> timers, const TimerForm& form = kTimerWithTdr);
void WriteTimerRecords(CDataWriter* out, std::span<const TimerSettings> timers, const TimerForm& form = kTimerWithTdr);
// The single timer's unnumbered "TMR" record (first line only).
void ReadTimerRecord(const CDataReader* in, TimerSettings& t);
void WriteTimerRecord(CDataWriter* out, const TimerSettings& t);
// The numbered "UART<n>" records of the parts with several channels.
void ReadUartRecords(const CDataReader* in, std::span<common::UctrlUart> uarts);
void WriteUartRecords(CDataWriter* out, std::span<const common::UctrlUart> uarts);

// ---- Pin-change interrupts of ports 0 and 1 --------------------------------------------------
// mask[x] bit y enables the pin-change interrupt of pin Px.y.
using PinChangeMasks = int[2];
// "PCI %d %d" (first line), each mask cut to eight bits.
void ReadPinChangeRecord(const CDataReader* in, PinChangeMasks& mask);
void WritePinChangeRecord(CDataWriter* out, const PinChangeMasks& mask);
// The "Pin change INT." item of a pin of port 0 or 1; nothing for other pins.
void AddPinChangeItem(CDev_Parent& dev, CGridProperty* pinGroup, int pin, const PinChangeMasks& mask);
// An edit in a pin group ("#<pin> ..."): the pin-change item goes to its mask, any other item to
// the port settings.
void StorePinGroupEdit(CDev_Parent& dev, std::string_view group, const CGridProperty* prop, PinChangeMasks& mask);
// Per enabled port, the PCI<x> line and interrupt x at the end of "void port_init()".
void EmitPinChangeLines(CDev_Parent& dev, const PinChangeMasks& mask);

}  // namespace dravik
