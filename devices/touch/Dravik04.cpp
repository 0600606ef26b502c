/*
 * Describes a part with one timer, one UART and pin-change interrupts to the shared CDravikDevice
 * code, through a constant form and the settings listed by OwnParts. Its own code names the
 * vectors and derives the analog pin selection from the functions chosen for the pins.
 */
#include "devices/touch/Dravik04.h"

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"

namespace {

// No capture input check and no pin bit on this part: T0CR1 carries only the PWM polarity. The
// UART lines are not checked either.
constexpr dravik::PartForm kForm{
    .unnumberedTimer = true,
    .baudDecimals = true,
    .touchGroup = &dravik::kDravik04Touch,
    .ports = 3,
    .timerPin = dravik::TimerPin::None,
    .uartPins = {{}, {}, nullptr, nullptr, true, false},
};

}  // namespace

CDev_Dravik04::CDev_Dravik04() : CDravikDevice(kForm) {
  InitDefaults();
  InitVectorTable();
}

dravik::Blocks CDev_Dravik04::OwnParts() {
  return {.clockSource = &clockSource, .clockDivider = &clockDivider, .stop1Reduce = &stop1Reduce,
          .timers = {&timer, 1}, .touch = touch, .uarts = {&uart, 1}, .pinChange = &pciMask};
}

void CDev_Dravik04::InitVectorTable() {
  common::SetVectorsByName(*this, {"PCI0", "PCI1", "", "", "", "TouchSync|Touch Raw data Sync. interrupt", "", "", "",
                                   "I2C", "USART_Rx", "USART_Tx", "Timer0", "", "", "WDT", "BIT", "EEPROM"});
}

void CDev_Dravik04::EmitPortFunctions(const FuncHeader& h) {
  AddCodeLine("Set port function", h, nullptr);
  // Bit n stands for ANn, collected once and then split over two registers. AN0 and AN5 give 0x21,
  // hence PSR0 = 0x01 and PSR2 = 0x20.
  int analog = 0;
  for (int n = 0; n < 8; ++n)
    if (FindPinBySelectedFunction(Fmt("AN%d", n)) >= 1) analog |= 1 << n;
  AddCodeLine("AN3 ~ AN0", h, Fmt("PSR0 = 0x%02X;", analog & 0x0F));
  AddCodeLine("Enable(0)/Disable(1)", h, "//PSR1 = 0x??;");
  // The upper half is masked but not shifted down: AN4 to AN7 keep bits 4 to 7 in PSR2.
  AddCodeLine("AN7 ~ AN4", h, Fmt("PSR2 = 0x%02X;", analog & 0xF0));
  AddCodeLine("PWM0,1 output", h, "//PSRPWM = 0x??;");
  dravik::EmitPinChangeLines(*this, pciMask);
}
