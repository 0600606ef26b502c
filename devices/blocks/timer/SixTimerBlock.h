// Form: 8-bit Timer0 and 16-bit Timer1..5 on T<n>CRH/L, EC, HSIRC or match inputs; the whole group.
// Six timers in one "Timer/Capture/PWM" group: an 8-bit Timer0 and the 16-bit Timer1 .. Timer5.
// Timer0, 1 and 3 count their EC pin as the second input, Timer5 the HSIRC, Timer2 and Timer4 the
// match of the timer below; Timer4 and Timer5 share one vector. The parts differ in a few names
// and texts, their period floors and whether the polarity and the external clock edge act in
// timer mode too; those are the variant description.
#pragma once

#include "devices/blocks/extint/ExtIntTable.h"
#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

// One timer's record "TMR<n> use int input function period tdr polarity duty".
struct SixTimer {
  bool use = false;
  bool interrupt = false;
  bool externalInput = false;  // the second input (see above)
  int function = 0;            // 0 timer, 1 capture, 2 PWM
  double periodMs = 1.0;
  int tdr = 0;
  bool polarityHigh = true;
  double pwmDutyPercent = 50.0;
  // Computed by the searches at every refresh.
  int prescalerIndex = 0;  // 7: the second input
  int periodCount = 0;
  int dutyCount = 0;
};

struct SixTimerVariant {
  const char* hsircInput;     // Timer5's second input choice, "HSIRC(32MHz)"
  const char* polarityItem;   // "Polarity" or "PWM polarity"
  const char* evenTdrFormat;  // how Timer2 and Timer4 first show their TDR
  // A typed period of 0 or below, and one met at the refresh, become these.
  double typedPeriodFloor;
  double refreshPeriodFloor;
  // The polarity shows and sets its bit in timer mode as well as in PWM mode.
  bool polarityInTimerMode;
  // Timer1 and Timer3 have an "Ext. clock edge" item for their EC pin.
  bool extClockEdge;
  // A period of exactly 0 shows the frequency as 1 Hz (otherwise as 1000 / 0).
  bool zeroPeriodShowsOneHz;
};

struct SixTimerBlock {
  SixTimer timer[6];

  SixTimer& operator[](int n) { return timer[n]; }
  const SixTimer& operator[](int n) const { return timer[n]; }

  void MakeSafe();
  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  // Timer0 has no polarity item, so building the group sets its polarity to "Low first".
  void Build(CDev_Parent& dev, CPropertyGrid* grid, const SixTimerVariant& v);
  // An edit in a "Timer<n>" sub-group; other groups are left alone.
  void Store(CDev_Parent& dev, const std::string& group, const CGridProperty* prop, const SixTimerVariant& v);
  // The refresh's searches, Timer0 to Timer5 (Timer2 and Timer4 may count the timer below).
  void BestFit(double fx, const SixTimerVariant& v);
  // The "Timer/Capture/PWM" group.
  void Show(CGridProperty* group, const SixTimerVariant& v) const;
  // Timer0_init .. Timer5_init; a capture warns when its external interrupt is off.
  void Emit(CDev_Parent& dev, const ExtIntBlock& ext, const SixTimerVariant& v) const;
  // Vector 17 serves Timer4 and Timer5: its routine clears the one that fired.
  static void EmitSharedVectorLines(CDev_Parent& dev, int vector);
};

}  // namespace common
