/*
 * Defines a device purely by data: a block description without I2C, a 12 MHz limit and a help text
 * go to the base class, which supplies the behaviour.
 */
#include "devices/remote/Cumbar05.h"

namespace {

// The last entry breaks the row of eighths: position 7 is 15/16Vdd, not 8/8.
const char* const kVref[] = {"1/8Vdd", "2/8Vdd", "3/8Vdd", "4/8Vdd", "5/8Vdd", "6/8Vdd", "7/8Vdd", "15/16Vdd"};
constexpr cumbar::PortSelectPart kPart{.i2c = false,
                                       .ports = 6,
                                       .psrPairs = 6,
                                       .seventeenFree = true,
                                       .bit = {.vector = cumbar::kPsVectorBit},
                                       .irc = {.amp = true, .ampOut = true, .vrefs = kVref, .vector = cumbar::kPsVectorIr}};

}  // namespace

CDev_Cumbar05::CDev_Cumbar05()
    : cumbar::DividedClockDevice(kPart, 12.0, "Specifies the external clock frequency : 1 ~ 12MHz") {
  InitDefaults();
  InitVectorTable();
}

CDev_Cumbar05::~CDev_Cumbar05() = default;
