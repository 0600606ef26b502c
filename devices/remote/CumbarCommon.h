// What the remote-control parts of this family share beyond the blocks in common with the other
// remote-control family (timers, carrier, key scan, watch timer): the UART and watch-dog records,
// the basic interval timer's searches and the emitters whose text is the same on every part. Free functions over plain values: each device passes in
// its settings and its interrupt vectors, and the enable line of a vector follows the family's
// rule (IE, IE1, IE2, IE3 by vector / 6, bit vector % 6).
#pragma once

#include <string>

#include "devices/blocks/wdt/BitWdt.h"
#include "devices/families/RemotePartBlocks.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/uart/UctrlUart.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"

class CDev_Parent;

namespace cumbar {

// The timers, carrier, key scan and watch timer are the remote-control parts' shared blocks.
using namespace common::remote_part;

// ---- Records ---------------------------------------------------------------------------------

// The UCTRL block's channel, whose register lines the family writes as every UCTRL part does.
using UartSettings = common::UctrlUart;

struct WdtSettings {
  bool use = false;
  bool reset = false;
  int count = 0;  // WDTR
};

// Makes a timer record read from a file safe: options inside their lists, a period the file can
// hold, the count 16 bits. `functions` is how many functions the timer offers (2 or 3), `inputs`
// how many inputs.
void MakeTimerSafe(TimerSettings& t, int functions, int inputs);
void MakeUartSafe(UartSettings& u);

// ---- Emitters --------------------------------------------------------------------------------

// The watch-dog timer's code is the shared WDT_init (common::EmitWdtInit, without the trigger bit).

}  // namespace cumbar
