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
  morvel::BuildBitGroup(*this, grid, bitUse, bitInterrupt, bitPeriod);
  morvel::BuildExtIntGroup(*this, grid, "INT", extInt);
  morvel::BuildFrcGroup(*this, grid, frcUse, frcInterrupt);
  common::BuildI2cGroup(*this, grid, i2c);
  morvel::BuildLviGroup(*this, grid, lviSetting.values[0]);
  morvel::BuildTimerGroup(*this, grid, timer);
  BuildUARTProperties(grid);
  morvel::BuildWdtGroup(*this, grid, Wdt(), "BIT OVF / 4");
  return true;
}
