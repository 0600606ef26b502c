/*
 * Generates start-up code with ports and clock first, then the peripherals including two timers,
 * and builds the property groups beside the converter's, refusing a null grid.
 */
#include "devices/morvel_nistra/Morvel02.h"

const char* CDev_Morvel02::TouchFlagClearLine() const {
  return "\tif (TS_CON & 0x04) TS_CON &= 0x04;\t// clear Touch INT.";
}

bool CDev_Morvel02::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitBITInit();
  EmitExINTInit();
  EmitFreeRunCntInit();
  EmitI2CInit();
  EmitLVIInit();
  for (int n = 0; n < 2; ++n) EmitTimerInit(n);
  EmitUARTInit();
  EmitWDTInit();
  return true;
}

bool CDev_Morvel02::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  BuildGroupsBesideAdc(grid);
  return true;
}
