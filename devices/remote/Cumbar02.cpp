/*
 * Defines a device purely by data: a constant block description, a 10 MHz limit and a help text go
 * to the base class, and no behaviour is overridden here.
 */
#include "devices/remote/Cumbar02.h"

namespace {

constexpr cumbar::PortSelectPart kPart{.i2c = true,
                                       .ports = 4,
                                       .psrPairs = 8,
                                       .seventeenFree = false,
                                       .bit = {.vector = cumbar::kPsVectorBit},
                                       .irc = {.vector = cumbar::kPsVectorIr}};

}  // namespace

CDev_Cumbar02::CDev_Cumbar02()
    : cumbar::DividedClockDevice(kPart, 10.0, "Specifies the external clock frequency : 1 ~ 10MHz") {
  InitDefaults();
  InitVectorTable();
}

CDev_Cumbar02::~CDev_Cumbar02() = default;
