/*
 * Finds the register values nearest to a requested period, rate or duty, and generates the C code
 * that loads such values. The fits typically clamp the request to what the dividers can reach,
 * offer candidates to a NearestFit, and work out the achieved value from the winning registers, so
 * the caller can show what the chip will really do. They depend on their arguments alone and keep
 * no state. The emitters take the finished values, append lines to named functions and request
 * interrupt routines; the UART tail continues an init function that it does not open. Two small
 * helpers at the end build collapsed property groups.
 */
#include "devices/tavel2/TavelTwin.h"

#include <cmath>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace tavel2 {

namespace {

// The counts worth trying for a request x (in counts) among minCount..maxCount: the few
// whole numbers around x. The candidates' errors fall towards x and rise after it, so the
// brute-force winner (the last of the smallest error) always lies among these.
void CountWindow(double x, int minCount, int maxCount, int& first, int& last) {
  long long n0;
  // The negated comparisons send a NaN to minCount. The cast is reached just for values strictly
  // between the limits, so it cannot overflow.
  if (!(x > minCount)) n0 = minCount;
  else if (!(x < maxCount)) n0 = maxCount;
  else n0 = static_cast<long long>(std::floor(x));
  // The margin absorbs rounding in x when it lies near a whole number: x = 100.4 gives the window
  // 98..103, cut to the allowed range.
  long long a = n0 - 2, b = n0 + 3;
  if (a < minCount) a = minCount;
  if (b > maxCount) b = maxCount;
  first = static_cast<int>(a);
  last = static_cast<int>(b);
}

// Reads v[0] first, so the span must not be empty; the same holds for MaxOf.
int MinOf(std::span<const int> v) {
  int m = v[0];
  for (int x : v) m = std::min(m, x);
  return m;
}
int MaxOf(std::span<const int> v) {
  int m = v[0];
  for (int x : v) m = std::max(m, x);
  return m;
}

template <bool Brute>
ClockFit FitClockImpl(double fx, double periodMs, std::span<const int> prescalers, bool descending, int minCount,
                      int maxCount) {
  // The limits are the smallest prescaler with the smallest count and the largest with the
  // largest, so a request outside them lands on an end that registers can reach.
  double e = ClampReal(periodMs / 1000, static_cast<double>(MinOf(prescalers)) * minCount / fx,
                       static_cast<double>(MaxOf(prescalers)) * maxCount / fx);
  NearestFit fit;
  fit.bestError = e;
  ClockFit best;
  // These defaults name the first prescaler visited and stand if no candidate is accepted.
  best.index = descending ? static_cast<int>(prescalers.size()) - 1 : 0;
  best.counts = minCount;
  int n = static_cast<int>(prescalers.size());
  for (int step = 0; step < n; ++step) {
    // The visiting order matters when prescalers tie. At 1 MHz a period of 1 ms is met exactly by
    // 4 x 250 and by 8 x 125, and `descending` decides which is offered first.
    int idx = descending ? n - 1 - step : step;
    double p = prescalers[static_cast<size_t>(idx)];
    int first = minCount, last = maxCount;
    // e * fx / p is the fractional count that would hit the period exactly with this prescaler;
    // the whole numbers around it are enough.
    if (!Brute) CountWindow(e * fx / p, minCount, maxCount, first, last);
    for (int N = first; N <= last; ++N) {
      if (fit.Offer(std::fabs(e - p * N / fx))) {
        best.index = idx;
        best.counts = N;
      }
    }
  }
  best.periodMs = static_cast<double>(prescalers[static_cast<size_t>(best.index)]) * best.counts / fx * 1000;
  return best;
}

}  // namespace

BitFit FitBit(double fx, double periodMs) {
  // The divider is 2 << k, from 2 to 256 clocks. At 128 kHz a request of 1 ms needs 128 clocks,
  // which is index 6.
  double d = ClampReal(periodMs / 1000, 2 / fx, 256 / fx);
  NearestFit fit;
  fit.bestError = d;
  BitFit best;
  for (int k = 0; k <= 7; ++k)
    if (fit.Offer(std::fabs(d - static_cast<double>(2 << k) / fx))) best.index = k;
  best.periodMs = static_cast<double>(2 << best.index) / fx * 1000;
  return best;
}

BitPrescaledFit FitBitPrescaled(double fx, double periodMs) {
  static const int kPrescalers[] = {4096, 1024, 128, 16};
  double t = ClampReal(periodMs / 1000, 32 / fx, 1048576 / fx);
  NearestFit fit;
  fit.bestError = t;
  BitPrescaledFit best;
  // Different pairs can give the same period: 4096 x 8, 1024 x 32 and 128 x 256 are all 32768
  // clocks. Reordering the table or the loops can therefore change the stored indexes, and the
  // prescaler index is also the table position.
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k <= 7; ++k)
      if (fit.Offer(std::fabs(t - static_cast<double>(kPrescalers[p]) * (2 << k) / fx))) {
        best.prescalerIndex = p;
        best.multiplierIndex = k;
      }
  best.periodMs = static_cast<double>(2 << best.multiplierIndex) * kPrescalers[best.prescalerIndex] / fx * 1000;
  return best;
}

BuzzerFit FitBuzzer(double fx, double frequency) {
  BuzzerFit best;
  double f = ClampReal(frequency, fx / 131072, fx / 64);
  int code = 256;
  for (int c : {32, 64, 128, 256}) {
    // Takes the smallest prescaler whose range, n from 256 down to 1, covers the tone; a smaller
    // prescaler means a larger n and finer steps. At 8 MHz, 1 kHz fits prescaler 32 with n = 125.
    if (f >= fx / (512.0 * c) && f <= fx / (2.0 * c)) {
      code = c;
      break;
    }
  }
  NearestFit fit;
  // The search starts from the error of n = 256, the lowest tone of this prescaler, which is also
  // the default for bestN.
  fit.bestError = f - fx / (512.0 * code);
  int bestN = 256;
  for (int n = 1; n <= 256; ++n)
    if (fit.Offer(std::fabs(f - fx / (2.0 * code * n)))) bestN = n;
  // fx/(2*code*n) equals fx/(2*(code/2)*(2n)); the next search would find the smaller code
  // for the achieved frequency, so the stored registers take that form at once and a second
  // refresh writes the same BUZCR/BUZDR.
  while (code > 32 && bestN <= 128) {
    code /= 2;
    bestN *= 2;
  }
  best.prescaler = code;
  // The register holds n - 1, so n = 256 still fits in a byte.
  best.count = bestN - 1;
  best.frequency = fx / (2.0 * code * bestN);
  return best;
}

SioFit FitSioBaud(double fx, double baud) {
  double b = ClampReal(baud, fx / 1024, fx / 16);
  NearestFit fit;
  // The highest reachable rate is larger than any error possible after the clamp, so the first
  // candidate is not turned away. At 8 MHz, 100000 baud gives value 19, since 4 x 20 = 80.
  fit.bestError = fx / 16;
  SioFit best;
  for (int n = 3; n <= 255; ++n)
    if (fit.Offer(std::fabs(b - fx / (4.0 * (n + 1))))) best.value = n;
  best.baud = fx / (4.0 * (best.value + 1));
  return best;
}

UartFit FitUartAsync(double fx, double baud) {
  double b = ClampReal(baud, fx / 4096, fx / 8);
  NearestFit fit;
  fit.bestError = fx / 8;
  UartFit best;
  // Double speed divides by 8 and normal speed by 16, so many rates exist in both. At 8 MHz and
  // 9600 baud, value 103 at double speed and 51 at normal speed both give about 9615, and the
  // order of this loop settles which is offered first.
  for (int s = 1; s >= 0; --s) {
    for (int k = 0; k <= 255; ++k) {
      if (fit.Offer(std::fabs(b - fx * (s + 1) / (16.0 * (k + 1))))) {
        best.doubleSpeed = s;
        best.value = k;
      }
    }
  }
  best.baud = fx * (best.doubleSpeed + 1) / (16.0 * (best.value + 1));
  return best;
}

UartFit FitUartSync(double fx, double baud) {
  double b = ClampReal(baud, fx / 512, fx / 4);
  NearestFit fit;
  fit.bestError = fx / 4;
  UartFit best;
  // The search starts at 1, matching the upper clamp of fx / 4. Double speed has no part in the
  // synchronous formula and is stored as 0.
  best.value = 1;
  for (int v = 1; v <= 255; ++v)
    if (fit.Offer(std::fabs(b - fx / (2.0 * (v + 1))))) best.value = v;
  best.doubleSpeed = 0;
  best.baud = fx / (2.0 * best.value + 2);
  return best;
}

SpiFit FitUsiSpi(double fx, double speedHz) {
  double s = ClampReal(speedHz, fx / 512, fx / 6);
  NearestFit fit;
  fit.bestError = fx / 6;
  SpiFit best;
  // Dividers below 2 are left out, which is why the clamp ends at fx / 6. At 12 MHz a request of 1
  // MHz gives divider 5.
  for (int v = 2; v <= 255; ++v)
    if (fit.Offer(std::fabs(s - fx / (2.0 * (v + 1))))) best.divider = v;
  best.speedHz = fx / (2.0 * best.divider + 2);
  return best;
}

SclFit FitScl(double fx, double sclHz, double highDuty) {
  double f = ClampReal(sclHz, fx / 2044, fx / 4);
  NearestFit fit;
  fit.bestError = 100000000;
  SclFit best;
  best.sclHz = fx / 4;
  int k = 0;
  // i is the sum of the low and high counts, so it ends at 510 = 255 + 255. At 8 MHz, 100 kHz
  // gives i = 19, which a 50 % duty splits into high 10 and low 9, an achieved duty of 52.5 %.
  for (int i = 0; i <= 510; ++i) {
    double candidate = fx / (4.0 * (i + 1));
    if (fit.Offer(std::fabs(f - candidate))) {
      k = i;
      best.sclHz = candidate;
    }
  }
  // The duty is kept within 0..100 %, so the high count stays within 0..k.
  int high = static_cast<int>(k * ClampReal(highDuty, 0.0, 100.0) / 100 + 0.5);
  if (high > 255) high = 255;
  int low = k - high;
  // Low counts that do not fit in a byte move to the high side, so the sum and with it the
  // frequency stay put. A sum of 400 at 20 % starts as 80 high and 320 low and ends as 145 and
  // 255; the duty gives way.
  if (low > 255) {
    low = 255;
    high = k - 255;
  }
  best.lowCount = low;
  best.highCount = high;
  best.highDuty = (4.0 * high + 2) * 100 / (4.0 * (high + low) + 4);
  return best;
}

ClockFit FitClock(double fx, double periodMs, std::span<const int> prescalers, bool descending, int minCount,
                  int maxCount) {
  return FitClockImpl<false>(fx, periodMs, prescalers, descending, minCount, maxCount);
}

ClockFit FitClockBrute(double fx, double periodMs, std::span<const int> prescalers, bool descending, int minCount,
                       int maxCount) {
  // Tries every count for each prescaler instead of a window, so its cost grows with the count
  // range.
  return FitClockImpl<true>(fx, periodMs, prescalers, descending, minCount, maxCount);
}

MultipleFit FitMultiple(double basePeriodMs, double periodMs, int minCount, int maxCount) {
  MultipleFit best;
  best.counts = minCount;
  double p1 = basePeriodMs / 1000;
  // A zero, negative, NaN or infinite base returns the minimum count before the division by p1
  // below.
  if (!(p1 > 0) || !std::isfinite(p1)) {
    best.periodMs = minCount * p1 * 1000;
    return best;
  }
  double e = ClampReal(periodMs / 1000, minCount * p1, maxCount * p1);
  NearestFit fit;
  fit.bestError = e;
  int first, last;
  // With a base of 2 ms and a request of 5.2 ms the ratio is 2.6, and 3 counts win with 6 ms.
  CountWindow(e / p1, minCount, maxCount, first, last);
  for (int N = first; N <= last; ++N)
    if (fit.Offer(std::fabs(e - N * p1))) best.counts = N;
  best.periodMs = best.counts * p1 * 1000;
  return best;
}

namespace {
template <bool Brute>
DutyFit FitDutyImpl(int periodCounts, double dutyPercent) {
  double h = dutyPercent / 100;
  if (h >= 1) h = 1;
  int N = periodCounts;
  // v is one more than the stored duty count, so 4 keeps that count at 3 or more. It also stands
  // when the period is shorter than 5 counts or the duty is too small for a candidate to be
  // accepted.
  int v = 4;
  if (N - 1 >= 4) {
    NearestFit fit;
    fit.bestError = h;
    // The last candidate is N - 1, so 100 % is not reached: with 256 counts it ends at 255 / 256,
    // about 99.6 %, and a stored count of 254.
    int first = 4, last = N - 1;
    if (!Brute) CountWindow(h * N, 4, N - 1, first, last);
    for (int c = first; c <= last; ++c)
      if (fit.Offer(std::fabs(h - static_cast<double>(c) / N))) v = c;
  }
  DutyFit r;
  r.dutyCount = v - 1;
  r.dutyPercent = static_cast<double>(v) / N * 100;
  return r;
}
}  // namespace

DutyFit FitDuty(int periodCounts, double dutyPercent) { return FitDutyImpl<false>(periodCounts, dutyPercent); }
DutyFit FitDutyBrute(int periodCounts, double dutyPercent) { return FitDutyImpl<true>(periodCounts, dutyPercent); }

Timer0PwmFit FitTimer0Pwm(double fx, double periodMs, double dutyPercent) {
  double e = ClampReal(periodMs / 1000, 512 / fx, 524288 / fx);
  NearestFit fit;
  fit.bestError = e;
  Timer0PwmFit best;
  best.index = 6;
  // The period is fixed at 256 counts, so the prescaler alone sets it, and the duty can be fitted
  // separately afterwards.
  for (int idx = 6; idx >= 0; --idx)
    if (fit.Offer(std::fabs(e - static_cast<double>(kTimer0Prescalers[idx]) * 256 / fx))) best.index = idx;
  best.periodMs = static_cast<double>(kTimer0Prescalers[best.index]) * 256 / fx * 1000;
  best.duty = FitDuty(256, dutyPercent);
  return best;
}

Timer1PwmFit FitTimer1Pwm(double fx, double periodMs, double dutyPercent) {
  Timer1PwmFit best;
  double e = ClampReal(periodMs / 1000, 8 / fx, 4096 / fx);
  double h = ClampReal(dutyPercent, 0.0, 100.0) / 100;
  NearestFit fit;
  fit.bestError = e;
  int bestN = 0, bestD = 0;
  for (int idx = 3; idx >= 0; --idx) {
    double p = kTimer1Dividers[idx];
    // A period is made of two byte-sized counts plus 2 clocks, hence the limit of 512. Period and
    // duty are searched together because the duty decides whether both counts fit.
    for (int N = 8; N <= 512; ++N) {
      double err = std::fabs(e - p * N / fx);
      // Worse periods are dropped before the split is worked out, so Offer is called just for a
      // candidate that also fits the registers.
      if (!(err <= fit.bestError)) continue;
      // A duty that this period can reach exactly (such as the one the last refresh wrote
      // back) keeps its split; the truncating rule alone would shorten it on every refresh.
      double exact = SnapToWhole(h * N - 1);
      int D;
      // With N = 100 and a 75 % duty the exact count is 74, and (74 + 1) / 100 gives 75 % again.
      // The truncating rule would give 73 and so 74 %.
      if (exact == std::floor(exact) && exact >= 3 && exact <= N - 2) D = static_cast<int>(exact);
      else D = static_cast<int>((N - 1.5) * h);
      if (D < 3) D = 3;
      // Leaves the loop instead of skipping: once one side needs more than a byte, a longer period
      // with the same divider cannot fit either.
      if (D >= 256 || N - 2 - D >= 256) break;
      fit.Offer(err);
      best.found = true;
      best.index = idx;
      bestN = N;
      bestD = D;
    }
  }
  // Without a match the counts are not filled in, so callers must test `found` before using the
  // rest.
  if (!best.found) return best;
  best.count = std::min(bestN - 2 - bestD, 255);
  best.dutyCount = bestN - 2 - best.count;
  best.periodMs = static_cast<double>(kTimer1Dividers[best.index]) * bestN / fx * 1000;
  best.dutyPercent = static_cast<double>(best.dutyCount + 1) / bestN * 100;
  return best;
}

// ---- Emitters --------------------------------------------------------------------------

void EmitAdc(CDev_Parent& dev, bool dataAlignRight, int clockIndex, bool interrupt) {
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  // Selecting the AVref pin adds bit 0x20 to the control value, so the pin choice must be settled
  // before this runs.
  AddCodeLine("setting", h, Fmt("ADCCRL = 0x%02X;", dev.FindPinBySelectedFunction("AVref") >= 1 ? 0xA0 : 0x80));
  AddCodeLine("trigger source, alignment, frequency", h,
              Fmt("ADCCRH = 0x%02X;", (dataAlignRight ? 0x04 : 0x00) | (clockIndex & 0x03)));
  // Enable bit and vector belong together. In these emitters IE3 bit n goes with vector 18 + n: 0
  // for the ADC, 2 for the watch timer, 3 for the watchdog and 4 for the BIT.
  if (interrupt) {
    AddCodeLine("enable ADC interrupt", h, "IE3 |= 0x01;");
    dev.EmitInterruptRoutine(18);
  }

  const FuncHeader start("void ADC_start(unsigned char ch)");
  DeclareFunction(start.text(), "start A/D convertor");
  AddCodeLine("start A/D convertor", start, nullptr);
  AddCodeLine("select channel", start, "ADCCRL = (ADCCRL & 0xf0) | (ch & 0x0f);");
  AddCodeLine("start ADC", start, "ADCCRL |= 0x40;");

  const FuncHeader read("unsigned int ADC_read()");
  DeclareFunction(read.text(), "read A/D convertor");
  AddCodeLine("read A/D convertor", read, nullptr);
  AddCodeLine(nullptr, read, "unsigned int adcVal;");
  AddCodeLine(nullptr, read, "");
  AddCodeLine("wait ADC busy", read, "while(!(ADCCRL & 0x10));");
  AddCodeLine("read ADC", read, "adcVal = (ADCDRH << 8) | ADCDRL;");
  // Left-aligned results are shifted down by 4, so ADC_read returns the same scale for both
  // alignments.
  if (!dataAlignRight) AddCodeLine("data alignment", read, "adcVal >>= 4;");
  AddCodeLine(nullptr, read, "return\tadcVal;");
}

void EmitBit(CDev_Parent& dev, int index, double periodMs, bool interrupt) {
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  AddCodeLine(Fmt("period = %lfmS", periodMs), h, Fmt("BITCR = 0x%02X;", index & 0x07));
  AddCodeLine("clear counter", h, "BITCR |= 0x08;");
  AddCodeLine("clear BIT interrupt flag", h, "BITCR &= 0x7F;");
  if (interrupt) {
    AddCodeLine("Enable BIT interrupt", h, "IE3 |= 0x10;");
    dev.EmitInterruptRoutine(22);
  }
}

void EmitBuzzer(int prescaler, int count, double frequency) {
  const FuncHeader h("void BUZ_init()");
  OpenInitFunction(h, "initialize Buzzer");
  AddCodeLine(Fmt("Frequency (Hz) = %lf", frequency), h, nullptr);
  // These codes are already shifted past bit 0, so the init leaves the buzzer off until
  // BUZ_OnOff(1) is called.
  int code = prescaler == 32 ? 0x00 : prescaler == 64 ? 0x02 : prescaler == 128 ? 0x04 : 0x06;
  AddCodeLine("clock source", h, Fmt("BUZCR = 0x%02X;", code));
  AddCodeLine("count value", h, Fmt("BUZDR = 0x%02X;", count & 0xFF));

  const FuncHeader onOff("void BUZ_OnOff(unsigned char On)");
  DeclareFunction(onOff.text(), "Buzzer ON(On=1) / OFF(On=0)");
  AddCodeLine("Buzzer ON(On=1) / OFF(On=0)", onOff, nullptr);
  AddCodeLine("ON / OFF", onOff, "BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));");
}

void EmitSio(CDev_Parent& dev, const SioSettings& s) {
  const FuncHeader h("void SIO_init()");
  OpenInitFunction(h, "initialize SIO interface");
  const char* order = s.lsbFirst ? "LSB 1st" : "MSB 1st";
  AddCodeLine(s.extClock ? Fmt("%s, SCK", order) : Fmt("%s, %.6lfbps", order, s.baud), h, nullptr);
  dev.RequirePinFunction("SCK", "SIO");
  dev.RequirePinFunction("Si", "SIO");
  dev.RequirePinFunction("So", "SIO");
  // The fields do not overlap: internal clock, LSB first and mode 1 give 0x20 | 0x40 | 0x04 =
  // 0x64. Bit 0x02 stays clear because SIO_start sets it.
  int cr = (s.extClock ? 0xA0 : 0x20) | (s.lsbFirst ? 0x40 : 0) | (s.inputSo ? 0x10 : 0) | ((s.mode & 0x03) * 4) |
           (s.clockEdge ? 0x01 : 0);
  AddCodeLine("Set SIO", h, Fmt("SIOCR = 0x%02X;", cr));
  // The prescaler register is written just for the internal clock; with an external one the clock
  // comes in on SCK.
  if (!s.extClock) AddCodeLine("Set baudrate", h, Fmt("SIOPS = 0x%02X;", s.baudValue & 0xFF));
  if (s.interrupt) {
    AddCodeLine("enable SIO interrupt", h, "IE1 |= 0x20;");
    dev.EmitInterruptRoutine(11);
  }
  const FuncHeader start("void SIO_start()");
  DeclareFunction(start.text(), "start SIO");
  AddCodeLine("start", start, "SIOCR |= 0x02;");
}

int UartFrameBits(int parity, int dataBits) {
  // Odd parity with 9 data bits gives 0x30 | 0x0E = 0x3E. Unlisted values add no bits, matching
  // the 'N' of UartParityLetter.
  int v = parity == 1 ? 0x20 : parity == 2 ? 0x30 : 0x00;
  switch (dataBits) {
    case 6: v |= 0x02; break;
    case 7: v |= 0x04; break;
    case 8: v |= 0x06; break;
    case 9: v |= 0x0E; break;
    default: break;
  }
  return v;
}

char UartParityLetter(int parity) { return parity == 1 ? 'E' : parity == 2 ? 'O' : 'N'; }

void EmitUartTail(CDev_Parent& dev, const UartTail& u) {
  const FuncHeader h("void UART_init()");
  // Either interrupt adds 0x80 to the base value, then each adds its own bit. The generated line
  // uses |=, so bits set earlier in UARTCR2 survive.
  int cr2 = (u.rxInterrupt || u.txInterrupt) ? 0x8C : 0x0C;
  if (u.txInterrupt) cr2 |= 0x40;
  if (u.rxInterrupt) cr2 |= 0x20;
  if (u.doubleSpeed) cr2 |= 0x01;
  AddCodeLine("interrupt, speed", h, Fmt("UARTCR2 |= 0x%02X;", cr2));
  AddCodeLine("stop bit", h, Fmt("UARTCR3 = 0x%02X;", u.stopBits == 2 ? 0x04 : 0x00));
  if (u.dataBits == 9) {
    AddCodeLine("enable line when you want to set Tx 9th bit", h, "//UARTCR3 |= 0x02;");
    AddCodeLine("enable line when you want to set Rx 9th bit", h, "//UARTCR3 |= 0x01;");
  }
  AddCodeLine("baud rate", h, Fmt("UARTBD = 0x%02X;", u.baudValue & 0xFF));
  // Both enables are merged into one line: Rx and Tx together give IE1 |= 0x18.
  int ie = 0;
  if (u.rxInterrupt) {
    dev.EmitInterruptRoutine(9);
    ie |= 0x08;
  }
  if (u.txInterrupt) {
    dev.EmitInterruptRoutine(10);
    ie |= 0x10;
  }
  if (ie) AddCodeLine("enable UART interrupt", h, Fmt("IE1 |= 0x%02X;", ie));

  const FuncHeader write("void UART_write(unsigned char dat)");
  const FuncHeader read("unsigned char UART_read()");
  DeclareFunction(write.text(), "write UART");
  DeclareFunction(read.text(), "read UART");
  AddCodeLine(nullptr, read, "unsigned char dat;");
  AddCodeLine(nullptr, read, "");
  AddCodeLine("wait", write, "while(!(UARTST & 0x80));");
  AddCodeLine("write", write, "UARTDR = dat;");
  AddCodeLine("wait", read, "while(!(UARTST & 0x20));");
  AddCodeLine("read", read, "dat = UARTDR;");
  AddCodeLine(nullptr, read, "return\tdat;");
}

void EmitWdt(CDev_Parent& dev, int count, bool reset, bool wdtrc) {
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize Watch-dog timer");
  AddCodeLine("period", h, Fmt("WDTDR = 0x%02X;", count & 0xFF));
  // This plain write must come before the |= lines, which would otherwise be lost. The interrupt
  // is enabled just when the watchdog does not reset the chip.
  AddCodeLine("setting", h, Fmt("WDTCR = 0x%02X;", reset ? 0xC0 : 0x80));
  if (wdtrc) AddCodeLine("Use WDTRC", h, "WDTCR |= 0x02;");
  AddCodeLine(nullptr, h, "WDT_clear();");
  if (!reset) {
    AddCodeLine("Enable WDT interrupt", h, "IE3 |= 0x08;");
    dev.EmitInterruptRoutine(21);
  }
  const FuncHeader clear("void WDT_clear()");
  DeclareFunction(clear.text(), "Clear Watch-dog timer");
  AddCodeLine("Clear Watch-dog timer", clear, "WDTCR |= 0x20;");
}

void EmitWt(CDev_Parent& dev, int periodIndex, int clockIndex, int count, bool interrupt) {
  const FuncHeader h("void WT_init()");
  OpenInitFunction(h, "initialize Watch timer");
  AddCodeLine("setting", h, Fmt("WTCR = 0x%02X;", 0x80 | ((periodIndex & 3) * 4) | (clockIndex & 3)));
  // The count has 7 bits because bit 7 of WTDR is the clear command. The count is written first
  // and then repeated with that bit set: 0x7F is followed by 0xFF.
  AddCodeLine("set duty", h, Fmt("WTDR = 0x%02X;", count & 0x7F));
  AddCodeLine("clear WT", h, Fmt("WTDR = 0x%02X;", (count & 0x7F) | 0x80));
  if (interrupt) {
    AddCodeLine("Enable WT interrupt", h, "IE3 |= 0x04;");
    dev.EmitInterruptRoutine(20);
  }
}

// ---- Property groups --------------------------------------------------------------------

CGridProperty* AddGroup(CPropertyGrid* grid, const char* name) {
  auto g = CGridProperty::MakeGroup(name);
  g->Expand(false);
  // Ownership passes to the grid here, so the group is collapsed beforehand and callers work with
  // the returned pointer. AddSubGroup does the same with a parent property.
  return grid->AddProperty(std::move(g));
}

CGridProperty* AddSubGroup(CGridProperty* parent, const std::string& name) {
  auto g = CGridProperty::MakeGroup(name);
  g->Expand(false);
  return parent->AddSubItem(std::move(g));
}

}  // namespace tavel2
