#include "devices/touch/Dravik04.h"

#include "devices/common/PortPinChange.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"

namespace {

// No capture input check and no pin bit on this part: T0CR1 carries only the PWM polarity. The
// UART lines are not checked either.
constexpr dravik::PartForm kForm{
    .unnumberedTimer = true,
    .baudDecimals = true,
    .touchGroup = &dravik::kDravik04Touch,
    .timerPin = dravik::TimerPin::None,
    .uartPins = {{}, {}, nullptr, nullptr, true, false},
};

}  // namespace

CDev_Dravik04::CDev_Dravik04() : CDravikDevice(kForm) {
  InitDefaults();
  InitVectorTable();
}

dravik::Blocks CDev_Dravik04::Parts() {
  return {.clockSource = &clockSource, .clockDivider = &clockDivider, .stop1Reduce = &stop1Reduce, .bit = &bit,
          .i2c = &i2c, .timers = {&timer, 1}, .touch = touch, .uarts = {&uart, 1}, .wdt = &wdt,
          .pinChange = &pciMask};
}

void CDev_Dravik04::InitVectorTable() {
  vectors.clear();
  AddVector("INT_PCI0()", "Pin change interrupt (P0)");
  AddVector("INT_PCI1()", "Pin change interrupt (P1)");
  for (int i = 2; i <= 4; ++i) AddVector("", "");
  AddVector("INT_TouchSync()", "Touch Raw data Sync. interrupt");
  for (int i = 6; i <= 8; ++i) AddVector("", "");
  AddVector("INT_I2C()", "I2C interrupt");
  AddVector("INT_USART_Rx()", "USART Rx interrupt");
  AddVector("INT_USART_Tx()", "USART Tx interrupt");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  AddVector("", "");
  AddVector("", "");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
  AddVector("INT_EEPROM()", "EEPROM interrupt");
}

void CDev_Dravik04::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  common::EmitPortRegisters(*this, std::span(dravik::kPorts).first(3));
  AddCodeLine("Set port function", h, nullptr);
  int analog = 0;
  for (int n = 0; n < 8; ++n)
    if (FindPinBySelectedFunction(Fmt("AN%d", n)) >= 1) analog |= 1 << n;
  AddCodeLine("AN3 ~ AN0", h, Fmt("PSR0 = 0x%02X;", analog & 0x0F));
  AddCodeLine("Enable(0)/Disable(1)", h, "//PSR1 = 0x??;");
  AddCodeLine("AN7 ~ AN4", h, Fmt("PSR2 = 0x%02X;", analog & 0xF0));
  AddCodeLine("PWM0,1 output", h, "//PSRPWM = 0x??;");
  dravik::EmitPinChangeLines(*this, pciMask);
}
