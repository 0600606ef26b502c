/*
 * Gives the shared CDravikDevice code what is particular to this part: a constant form, the
 * settings to work on, the interrupt names and the port selection code. The constructor passes the
 * form to the base before it sets the defaults and names the vectors. OwnParts hands out the
 * addresses of the simple settings, so they must stay members of the device.
 */
#include "devices/touch/Dravik02.h"

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"

namespace {

// The I2C and UART lines count under their own names and under those of the alternative pins
// that PSR selects; the UART warnings name "RX" and "TX", the group looks for "RxD".
const char* const kRxNames[] = {"RX", "RxD", "(RxD)"};
const char* const kTxNames[] = {"TX", "TxD", "(TxD)"};

constexpr dravik::PartForm kForm{
    .uartEveryLine = true,
    .uartGroupPin = "RxD",
    .bitVector = 22,
    .wdtVector = 21,
    .sccrKeep = 0x9c,
    .ringValue = 0x03,
    .ports = 2,
    .i2cPinCheck = dravik::RequireSdaSclOrAlternative,
    .uartPins = {kRxNames, kTxNames, "UART : Select pin function as RX", "UART : Select pin function as TX"},
    .uartNeedsRxD = true,
};

bool Selected(const CDev_Parent& dev, const char* name) { return dev.FindPinBySelectedFunction(name) >= 1; }

}  // namespace

CDev_Dravik02::CDev_Dravik02() : CDravikDevice(kForm) {
  InitDefaults();
  InitVectorTable();
}

dravik::Blocks CDev_Dravik02::OwnParts() {
  return {.clockSource = &clockSource, .clockDivider = &clockDivider, .extInt = extInt, .timers = {&timer, 1},
          .uarts = {&uart, 1}};
}

void CDev_Dravik02::InitVectorTable() {
  // The position in the list is the vector number, so the empty entries must stay: WDT lands at 21
  // and BIT at 22, the numbers kForm carries.
  common::SetVectorsByName(*this, {"Ext0", "Ext1", "", "", "TouchSignal|Touch Signal interrupt",
                                   "TouchProx|Touch Proximity interrupt", "TouchSync|Touch Raw data Sync. interrupt",
                                   "", "", "I2C", "USART_Rx", "USART_Tx", "Timer0", "", "", "", "", "", "", "", "",
                                   "WDT", "BIT"});
}

void CDev_Dravik02::EmitPortFunctions(const FuncHeader& h) {
  AddCodeLine("Set port function", h, nullptr);
  int psr = 0;
  // A pair counts only when both its lines are on alternative pins: (TxD), (RxD) and (SCL) without
  // (SDA) give PSR = 0x02.
  if (Selected(*this, "(TxD)") && Selected(*this, "(RxD)")) psr |= 0x02;
  if (Selected(*this, "(SCL)") && Selected(*this, "(SDA)")) psr |= 0x01;
  AddCodeLine("USART, I2C port selection", h, Fmt("PSR = 0x%02X;", psr));
}
