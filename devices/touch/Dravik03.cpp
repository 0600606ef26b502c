/*
 * Describes this part to the shared CDravikDevice code through a constant form and the settings
 * listed by OwnParts, and adds the pull-up exceptions, vector names and port code. The PWM routing
 * is worked out from the pin functions each time the port code is emitted, so no separate setting
 * can disagree with the pins.
 */
#include "devices/touch/Dravik03.h"

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kRxNames[] = {"RxD"};
const char* const kTxNames[] = {"TxD"};

// A timer drives its pin only as PWM, through the pin chosen for "PWM<n>".
constexpr dravik::PartForm kForm{
    .uartGroupPin = "RXD",
    .baudDecimals = true,
    .touchGroup = &dravik::kDravik03Touch,
    .ports = 3,
    .timerPin = dravik::TimerPin::PwmWhenPwm,
    .uartPins = {kRxNames, kTxNames, "UART : Select pin function as RxD", "UART : Select pin function as TxD", true,
                 false},
};

}  // namespace

CDev_Dravik03::CDev_Dravik03() : CDravikDevice(kForm) {
  InitDefaults();
  InitVectorTable();
}

dravik::Blocks CDev_Dravik03::OwnParts() {
  return {.clockSource = &clockSource, .clockDivider = &clockDivider, .stop1Reduce = &stop1Reduce, .extInt = extInt,
          .timers = timer, .touch = touch, .uarts = {&uart, 1}};
}

bool CDev_Dravik03::PinHasFeature(int pin, int feature) {
  if (feature != PIN_PULLUP) return true;
  const std::string name = GetPinFunctionName(NameIndex(0), pin);
  // P12..P14 have no pull-up.
  return name != "P12" && name != "P13" && name != "P14";
}

void CDev_Dravik03::InitVectorTable() {
  common::SetVectorsByName(*this, {"Ext0", "Ext1", "", "", "", "TouchSync|Touch Raw data Sync. interrupt", "", "", "",
                                   "I2C", "USART_Rx", "USART_Tx", "Timer0", "Timer1", "", "WDT", "BIT", "EEPROM"});
}

// Each output owns a three-bit field holding the position of its pin in the list, PWM0 in bits
// 0..2 and PWM1 in bits 3..5. PWM1 on P23 (position 2) and PWM0 on P06 (position 0) give 0x10. An
// output without a pin also leaves 0, the same value as its first pin.
int CDev_Dravik03::GetPwmPinSelection() {
  struct Output {
    const char* function;
    const char* pins[5];
    int shift;
  };
  static const Output kOutputs[] = {
      {"PWM1", {"P15", "P21", "P23", "P25", "P27"}, 3},
      {"PWM0", {"P06", "P20", "P22", "P24", "P26"}, 0},
  };
  int v = 0;
  for (const Output& o : kOutputs) {
    int found = 0;
    for (int j = 0; j < 5; ++j) {
      if (!EqualsNoCase(GetSelectedFunctionName(FindPinByName(o.pins[j])), o.function)) continue;
      // A later pin overrides an earlier one, and the clash is reported.
      v = (v & ~(7 << o.shift)) | (j << o.shift);
      // The count restarts for each output, so PWM0 and PWM1 never clash with each other; three
      // pins on one output warn twice.
      if (++found > 1) AddWarning(Fmt("Multiple port selection error : %s", o.function), false);
    }
  }
  return v;
}

void CDev_Dravik03::EmitPortFunctions(const FuncHeader& h) {
  // The text itself starts with a comment mark, so PSR0 to PSR2 appear in the generated source
  // without being written; PSR3 alone gets a computed value.
  AddCodeLine("P0x : Enable(0)/Disable(1)", h, "//PSR0 = 0x??;");
  AddCodeLine("P2x : Enable(0)/Disable(1)", h, "//PSR1 = 0x??;");
  AddCodeLine("VIH, UART, I2C port selection", h, "//PSR2 = 0x??;");
  AddCodeLine("PWM0,1 output", h, Fmt("PSR3 = 0x%02X;", GetPwmPinSelection()));
}
