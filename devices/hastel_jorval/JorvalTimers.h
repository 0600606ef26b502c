// The Jorval three-timer group: the 8-bit Timer0, the 16-bit Timer1 (clock, EC1 or the 32 MHz
// HFO; timer, capture, PWM or complementary PWM with C and D matches) and the 16-bit Timer2 that
// may count Timer1's matches. Its "TMR<n>" records, group, edits, searches, shown values and init
// functions; the parts differ in Timer2's inputs, a few texts and their interrupt wiring.
#pragma once

#include <span>
#include <string>

#include "devices/kit/Searches.h"
#include "devices/hastel_jorval/JorvalBlocks.h"
#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace jorval {

struct ThreeTimerVariant {
  // Timer2's inputs are "Clock", "External" (EC2), "Timer1 match"; otherwise "Clock", "Timer1 match".
  bool timer2CountsEc2 = false;
  // Timer2's inputs are Timer1's ("Clock", "External" (EC2), "HFO(32MHz)"): it then searches,
  // shows and writes its init function as Timer1 does, without the complementary PWM.
  bool timer2CountsHfo = false;
  std::span<const int> timer2Prescalers;
  // How the clock searches state a candidate's period, and how the HFO's search does.
  common::CandidateOrder order = common::CandidateOrder::ProductFirst;
  common::CandidateOrder hfoOrder = common::CandidateOrder::QuotientFirst;
  // Timer0 has no polarity item; building the group sets its polarity to "Low first".
  bool timer0PolarityLow = false;
  // Timer1's second output B has its own "Polarity(B)" item (T1CRL bit 3) and the EC1 pin an
  // "Ext. clock edge" item; without them the PWM notes the B output's start in a comment.
  bool timer1OutputB = true;
  // A new project's Timer1 and Timer2 polarity becomes "Low first" when the group is first built
  // (a read record keeps its own); the refresh shows the polarity again.
  bool polarityLowAtFirstBuild = false;
  // The TDR items' texts when the group is built.
  const char* tdrFormat[3] = {"0x%02X", "0x%04X", "0x%4X"};
  // Timer0's init function in the layout that sets the enable bit last (EightBitTimer0::enableLast).
  bool timer0EnableLast = false;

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

// The record "TMR<n> use int input function period tdr polarity duty C D polarityB", or with
// `keepsFlag` "TMR<n> use int flag input function period tdr polarity duty C D".
bool ReadThreeTimers(ThreeTimers& timer, const CDataReader* in, bool keepsFlag = false);
bool WriteThreeTimers(const ThreeTimers& timer, CDataWriter* out, bool keepsFlag = false);
// Option indexes outside their lists become the first, a PWM on a pin input counts the clock, the
// TDR is cut to its register and the duty to 0..100 %.
void MakeThreeTimersSafe(ThreeTimers& timer, const ThreeTimerVariant& v);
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
