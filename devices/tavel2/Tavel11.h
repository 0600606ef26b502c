// The Tavel11 part: the Tavel12 device with narrower 16-bit timers. Timer2 runs from the
// prescaler only; Timer3 from the prescaler or Timer1 matches, as a timer or a capture.
// Neither offers PWM or an external clock input.
#pragma once

#include "devices/tavel2/Tavel12.h"

class CDev_Tavel11 : public CDev_Tavel12 {
 public:
  CDev_Tavel11();

  bool BuildTimer2Properties(CGridProperty* group) override;
  bool BuildTimer3Properties(CGridProperty* group) override;
  void EmitTimer2Init() override;
  void EmitTimer3Init() override;
};
