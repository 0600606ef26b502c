// The Jorval three-timer group: the 8-bit Timer0, the 16-bit Timer1 (clock, EC1 or the 32 MHz
// HFO; timer, capture, PWM or complementary PWM with C and D matches) and the 16-bit Timer2 that
// may count Timer1's matches. Its "TMR<n>" records, group, edits, searches, shown values and init
// functions; the parts differ in Timer2's inputs, a few texts and their interrupt wiring.
#pragma once

#include <span>
#include <string>

#include "devices/common/Searches.h"
#include "devices/hastel_jorval/JorvalBlocks.h"
#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace jorval {

struct ThreeTimerVariant {
  // Timer2's inputs are "Clock", "External" (EC2), "Timer1 match"; otherwise "Clock", "Timer1 match".
  bool timer2CountsEc2 = false;
  std::span<const int> timer2Prescalers;
  // How the clock searches state a candidate's period.
  common::CandidateOrder order = common::CandidateOrder::ProductFirst;
  // Timer0 has no polarity item; building the group sets its polarity to "Low first".
  bool timer0PolarityLow = false;

  // The init functions' wiring: EC0 may be selected as "EC0" or "(EC0)"; Timer1's outputs count
  // in their bracketed forms too; the bit Timer2 sets when it counts Timer1's matches; for each
  // timer the external interrupt its capture needs, its enable statement and its vector.
  bool ec0EitherForm = false;
  bool bracketedOutputs = false;
  int timer2MatchBit = 0;
  int captureExtInt[3] = {};
  const char* enable[3] = {};
  int vector[3] = {};
};

using ThreeTimers = tmrStruct[3];

bool ReadThreeTimers(ThreeTimers& timer, const CDataReader* in);
bool WriteThreeTimers(const ThreeTimers& timer, CDataWriter* out);
void BuildThreeTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, ThreeTimers& timer, const ThreeTimerVariant& v);
// An edit in a "Timer<n>" sub-group; other groups are left alone.
void StoreThreeTimerEdit(CDev_Parent& dev, ThreeTimers& timer, const std::string& group, const CGridProperty* prop,
                         const ThreeTimerVariant& v);
// The refresh: period floors, a PWM of Timer0 or Timer2 on the clock, then Timer0, Timer1 and
// Timer2 (which may count Timer1's matches).
void FitThreeTimers(ThreeTimers& timer, double fx, const ThreeTimerVariant& v);
// The "Timer/Capture/PWM" group.
void ShowThreeTimerGroup(CGridProperty* group, const ThreeTimers& timer, const ThreeTimerVariant& v);
// Timer0_init, Timer1_init and Timer2_init; a capture warns when its external interrupt is off.
void EmitThreeTimers(CDev_Parent& dev, const ThreeTimers& timer, std::span<const extIntStruct> extInt,
                     const ThreeTimerVariant& v);

}  // namespace jorval
