// Blocks that the Tavel parts of this family have in common: the register-value searches of
// the basic interval timer, the buzzer, the SIO and UART rates and the 8-bit Timer0/Timer1,
// the shared 16-bit clock search, the PWM duty search, and the emitters whose generated text
// is the same on every part of the family. Free functions only: every device keeps its own
// settings and passes in what a block needs.
#pragma once

#include <span>
#include <string>
#include <string_view>

class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace tavel2 {

// ---- Searches ---------------------------------------------------------------------------
// Every search compares candidates with the `<=` rule (the later candidate wins on equal
// error), in the order the hardware documentation lists them; periods come in and go out in
// ms, they are searched in seconds.

// BIT period = 2^(k+1) clocks, k 0..7.
struct BitFit {
  int index = 0;
  double periodMs = 0.0;
};
BitFit FitBit(double fx, double periodMs);

// BIT period = 2^(k+1) x prescaler clocks, prescalers 4096, 1024, 128, 16 (index 0..3), k 0..7.
struct BitPrescaledFit {
  int prescalerIndex = 0;
  int multiplierIndex = 0;
  double periodMs = 0.0;
};
BitPrescaledFit FitBitPrescaled(double fx, double periodMs);

// Buzzer output = fx / (2 * code * n), code 32/64/128/256, n 1..256.
struct BuzzerFit {
  int prescaler = 32;
  int count = 0;  // n - 1
  double frequency = 0.0;
};
BuzzerFit FitBuzzer(double fx, double frequency);

// SIO rate = fx / (4(n+1)), n 3..255.
struct SioFit {
  int value = 3;
  double baud = 0.0;
};
SioFit FitSioBaud(double fx, double baud);

// Asynchronous UART rate = fx * (s+1) / (16(k+1)); double speed tried first.
struct UartFit {
  int value = 0;
  int doubleSpeed = 0;
  double baud = 0.0;
};
UartFit FitUartAsync(double fx, double baud);

// Synchronous UART (USI) rate = fx / (2(v+1)), v 1..255; the double-speed bit belongs to
// the asynchronous divider only, so it comes back 0.
UartFit FitUartSync(double fx, double baud);

// SPI clock of a USI channel = fx / (2(v+1)), v 2..255.
struct SpiFit {
  int divider = 2;
  double speedHz = 0.0;
};
SpiFit FitUsiSpi(double fx, double speedHz);

// I2C SCL of a USI channel = fx / (4(k+1)), k 0..510, the k clocks split into a high and a
// low count (each at most 255) by the requested high duty in per cent (0..100).
struct SclFit {
  double sclHz = 0.0;
  int lowCount = 0;
  int highCount = 0;
  double highDuty = 0.0;
};
SclFit FitScl(double fx, double sclHz, double highDuty);

// Prescaler x count search of a timer on the clock. `prescalers` is indexed by the register's
// clock-select code; they are tried from index 0 up, or from the last index down when
// `descending`. Counts run from minCount to maxCount; the request is first clamped to
// [min prescaler * minCount / fx, max prescaler * maxCount / fx].
struct ClockFit {
  int index = 0;
  int counts = 1;  // N; the count register takes N - 1
  double periodMs = 0.0;
};
ClockFit FitClock(double fx, double periodMs, std::span<const int> prescalers, bool descending, int minCount,
                  int maxCount);
// The same search trying every count; FitClock tries only the counts next to the request
// and must pick the same winner (kept for the equivalence test and the benchmark).
ClockFit FitClockBrute(double fx, double periodMs, std::span<const int> prescalers, bool descending, int minCount,
                       int maxCount);

// Period as a whole number of a base period (Timer1 matches): N * base, N minCount..maxCount.
struct MultipleFit {
  int counts = 1;
  double periodMs = 0.0;
};
MultipleFit FitMultiple(double basePeriodMs, double periodMs, int minCount, int maxCount);

// PWM duty v / N, v 4..N-1. A request below what the first candidate reaches keeps v = 4.
struct DutyFit {
  int dutyCount = 3;  // v - 1
  double dutyPercent = 0.0;
};
DutyFit FitDuty(int periodCounts, double dutyPercent);
// Every candidate tried; FitDuty tries only those next to the request (same winner).
DutyFit FitDutyBrute(int periodCounts, double dutyPercent);

// 8-bit Timer0 prescalers (clock-select codes 0..6) and Timer1 dividers (0..3).
inline constexpr int kTimer0Prescalers[] = {2, 4, 8, 32, 128, 512, 2048};
inline constexpr int kTimer1Dividers[] = {1, 2, 4, 8};

// Timer0 as PWM: the count is fixed at 256, prescalers tried from the largest down.
struct Timer0PwmFit {
  int index = 0;
  double periodMs = 0.0;
  DutyFit duty;
};
Timer0PwmFit FitTimer0Pwm(double fx, double periodMs, double dutyPercent);

// Timer1 as PWM: a period of N = 8..512 counts split into two phases of at most 256 counts.
struct Timer1PwmFit {
  bool found = false;
  int index = 0;
  int count = 0;      // second phase - 1
  int dutyCount = 0;  // first phase - 1
  double periodMs = 0.0;
  double dutyPercent = 0.0;
};
Timer1PwmFit FitTimer1Pwm(double fx, double periodMs, double dutyPercent);

// ---- Emitters with the family's common text ------------------------------------------
// Each writes its init function (declaration, call in main, opening comment) and the
// service functions that go with it; interrupts use the family's fixed vector numbers.

void EmitAdc(CDev_Parent& dev, bool dataAlignRight, int clockIndex, bool interrupt);
void EmitBit(CDev_Parent& dev, int index, double periodMs, bool interrupt);
void EmitBuzzer(int prescaler, int count, double frequency);

struct SioSettings {
  bool interrupt = false;
  bool lsbFirst = false;
  bool extClock = false;
  bool clockEdge = false;
  bool inputSo = false;
  int mode = 0;
  double baud = 0.0;
  int baudValue = 0;
};
void EmitSio(CDev_Parent& dev, const SioSettings& s);

// The lines after "UARTCR1": the interrupt/speed, stop-bit, 9th-bit and rate lines, the
// interrupt enables and the two access functions.
struct UartTail {
  bool rxInterrupt = false;
  bool txInterrupt = false;
  int doubleSpeed = 0;
  int stopBits = 1;
  int dataBits = 8;
  int baudValue = 0;
};
void EmitUartTail(CDev_Parent& dev, const UartTail& u);
// Parity and data-bit field of "UARTCR1".
int UartFrameBits(int parity, int dataBits);
char UartParityLetter(int parity);

// `wdtrc`: the watch-dog runs on its own RC oscillator (parts that offer the choice).
void EmitWdt(CDev_Parent& dev, int count, bool reset, bool wdtrc = false);
void EmitWt(CDev_Parent& dev, int periodIndex, int clockIndex, int count, bool interrupt);

// ---- Property groups ----------------------------------------------------------------
// The family's groups and sub-groups open collapsed.
CGridProperty* AddGroup(CPropertyGrid* grid, const char* name);
CGridProperty* AddSubGroup(CGridProperty* parent, const std::string& name);

}  // namespace tavel2
