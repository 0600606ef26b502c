// Form: two-bit edge codes in EIPOL words (EIPOL0L/H, EIPOL1 ...) laid out by a table; init only.
// "void ExINT_init()" of the parts whose external interrupts take a two-bit edge code each in
// polarity words (EIPOL0L/H, EIPOL1 ...) and are enabled in groups: the pin checks, the
// polarity lines and the interrupt enables, described by which inputs each word and each
// enable holds.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "framework/DeviceKit.h"

class CDev_Parent;

namespace common {

// One polarity word: bit n of `inputs` puts external interrupt n in it, two bits each from bit 0
// in rising order, as the edge choice + 1. The word is written as its low byte and, where
// `statements[1]` is set, its high byte.
struct ExtIntPolarityWord {
  std::uint32_t inputs;
  const char* statements[2];  // "EIPOL0L = 0x%02X;"
  const char* comments[2];
  // An input's edge counts only while its interrupt is on.
  bool interruptOnly = false;
};

// An interrupt enable, written when any used input of `inputs` has its interrupt on.
struct ExtIntEnable {
  std::uint32_t inputs;
  IrqEnable irq;
  const char* text;
};

struct ExtIntInitWiring {
  std::span<const ExtIntPolarityWord> words;
  std::span<const ExtIntEnable> enables;
  const char* heading = nullptr;             // a comment line before the polarity lines
  std::string (*pinName)(int n) = nullptr;  // "EINT<n>" where not set
};

void EmitEdgeExtIntInit(CDev_Parent& dev, std::span<const EdgeExtInt> ext, const ExtIntInitWiring& w);

}  // namespace common
