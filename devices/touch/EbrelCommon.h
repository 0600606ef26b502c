// What the Ebrel parts share: the two-channel 8-bit PWM generator (record, group, edits, search
// and code). The BIT's record, group and code lines are the shared common::BitBlock and
// common::EmitBit, its search common::FitBit on fx / 4096.
#pragma once

#include <span>
#include <string>

#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace ebrel {

// ---- PWM generator ------------------------------------------------------------------------------
// 256 steps of fx / divider (2 .. 128) for the period, one duty count per channel:
// "PWM %d %d %d %d %lf %lf %lf".
struct PwmGenerator {
  bool pwmUse = false;
  bool pwmInterrupt = false;
  bool pwmLowFirst[2] = {false, false};  // per channel: false "High first", true "Low first"
  double pwmPeriodMs = 1.0;
  double pwmDutyPercent[2] = {50.0, 50.0};
  int pwmDivider = 0;                 // computed: divider index 1..7
  int pwmDutyCount[2] = {0, 0};       // computed: PWM0DR, PWM1DR

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  // "PWM Generator": use, interrupt, period, frequency, then polarity and duty per channel.
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  // An edit of an item of the group.
  void Store(const CGridProperty* prop);
  // A period of 0 or less (possible only from a file) becomes the grid's smallest, then the
  // divider and both duty counts are searched and the achieved values written back.
  void BestFit(double fx);
  void Show(CGridProperty* group) const;
  // "void PWM_init()". A channel's output bit is set when a pin has one of its names selected.
  void Emit(CDev_Parent& dev, std::span<const char* const> pwm0Names, std::span<const char* const> pwm1Names) const;
};

// The smallest period a typed 0 or negative number becomes, and the one the refresh puts in
// place of a period that is still not positive: single-precision 1e-8 and 1e-4, as the grid
// has always stored them.
inline constexpr double kTypedMinimumMs = static_cast<double>(1e-8f);
inline constexpr double kShownMinimumMs = static_cast<double>(1e-4f);

// "void Timer0_init()" of the 8-bit Timer0: `comment` first, T0CR from the clock code (with the
// output inversion), T0DR, the counter clear and the interrupt (vector 13) when enabled.
void EmitTimer0(CDev_Parent& dev, const std::string& comment, int clockCode, int count, bool outInvert,
                bool interrupt);

// The pin number in a pin group's name ("#5   : P04/EINT0"); 0 when there is none.
int PinOfGroupName(std::string_view name);

}  // namespace ebrel
