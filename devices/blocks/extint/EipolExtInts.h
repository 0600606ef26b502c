// Form: thirteen EINTs in EIPOL0H/EIPOL0L and EIPOL1 (fixed layout), IE1 enables; init only.
// "void ExINT_init()" of the parts whose thirteen external interrupts take their edges from
// EIPOL0H/EIPOL0L (EINT0..7) and EIPOL1 (EINT8, 10, 11, 12): the pin checks, the edge registers
// and the interrupt enables.
#pragma once

#include "devices/blocks/extint/ExtIntTable.h"
#include "framework/Device.h"

namespace common {

struct EipolWiring {
  // EIPOL1 takes the four inputs' edges whether they are used or not (otherwise only the
  // enabled ones').
  bool eipol1FromAll = false;
  const char* lowGroupComment = "Enable Ext.INT.0~7";  // the comment of "IE |= 0x20;"
};

void EmitEipolExtInts(CDev_Parent& dev, const ExtIntBlock& ext, const EipolWiring& w);

}  // namespace common
