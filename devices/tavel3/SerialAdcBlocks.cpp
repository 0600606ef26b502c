/*
 * Reads, writes, edits, shows and emits the I2C settings, and hands a used UART to the common
 * single-UART emitter. The settings come in by reference, so no state is kept here. FitSclInto has
 * to run before EmitI2cInitOnI2ccr, because the emitted low and high clock counts are those the
 * search stored.
 */
#include "devices/tavel3/SerialAdcBlocks.h"

#include <string>

#include "devices/blocks/i2c/I2cRoleLines.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/uart/SingleUartInit.h"
#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace tavel3 {

// ---- I2C --------------------------------------------------------------------------------

void ReadI2c(const CDataReader* in, common::I2cSettings& s, int* conditions) {
  if (!in) return;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    // The start/stop bits are an eighth field, scanned only for callers that pass a place for
    // them; WriteI2c makes the same choice, so both sides must agree on the pointer.
    if (conditions)
      ScanRecord(rest, "%d %d %d %d %d %lf %lf %d",
                 {s.i2cUse, s.i2cInterrupt, s.i2cMaster, s.i2cAddress0, s.i2cAddress1, s.i2cHighDuty,
                  s.i2cSclFrequency, *conditions});
    else
      ScanRecord(rest, "%d %d %d %d %d %lf %lf",
                 {s.i2cUse, s.i2cInterrupt, s.i2cMaster, s.i2cAddress0, s.i2cAddress1, s.i2cHighDuty,
                  s.i2cSclFrequency});
    // Addresses are even eight-bit values, as the grid's edit makes them.
    s.i2cAddress0 &= 0xFE;
    // Bit 0 is dropped rather than rounded, so a stored 0x51 becomes 0x50.
    s.i2cAddress1 &= 0xFE;
    s.i2cHighDuty = ClampReal(s.i2cHighDuty, 0.0, 100.0);
    // Two bits are kept, so a stored 7 becomes 3.
    if (conditions) *conditions &= 0x03;
  });
}

void WriteI2c(CDataWriter* out, const common::I2cSettings& s, const int* conditions) {
  if (!out) return;
  if (!conditions) return common::WriteI2cRecord(s, out);
  out->Printf("I2C %d %d %d %d %d %lf %lf %d\n", s.i2cUse, s.i2cInterrupt, s.i2cMaster, s.i2cAddress0, s.i2cAddress1,
              s.i2cHighDuty, s.i2cSclFrequency, *conditions);
}

bool StoreI2cEdit(common::I2cSettings& s, const std::string& group, const CGridProperty* prop) {
  if (!EqualsNoCase(group, "I2C interface")) return false;
  common::StoreI2cEdit(s, prop, true);
  return true;
}

void ShowI2c(CPropertyGrid* grid, const common::I2cSettings& s, int lastMasterItem) {
  CGridProperty* g = grid->FindProperty("I2C interface");
  if (!g) return;
  common::ShowI2cGroup(g, s, false);
  // Items from 7 on are shown in master mode only; a lastMasterItem below 7 leaves this loop with
  // nothing to do.
  for (int i = 7; i <= lastMasterItem; ++i) ShowItem(g, i, s.i2cMaster);
}

void FitSclInto(common::I2cSettings& s, double fx) {
  common::SclFit r = common::FitScl(fx, s.i2cSclFrequency, s.i2cHighDuty);
  // The achieved values replace the requested ones, so the grid and the saved record show what the
  // counts can produce, and the next search starts from there.
  s.i2cSclFrequency = r.sclHz;
  s.i2cLowCount = r.lowCount;
  s.i2cHighCount = r.highCount;
  s.i2cHighDuty = r.highDuty;
}

void EmitI2cInitOnI2ccr(CDev_Parent& dev, const common::I2cSettings& s, int masterBits, IrqEnable irq) {
  if (!s.i2cUse) return;
  const FuncHeader h("void I2C_init()");
  OpenInitFunction(h, "initialize I2C interface");
  common::EmitI2cRoleLines(h, {"", "I2CSCLR", "I2CSCHR", "I2CSAR0", "I2CSAR1", 0xFF},
                           {s.i2cMaster, s.i2cSclFrequency, s.i2cHighDuty, s.i2cLowCount, s.i2cHighCount,
                            s.i2cAddress0, s.i2cAddress1});
  // The interrupt choice adds 0x10 to the base value 0x48. A slave without interrupt gives 0x48, a
  // slave with it 0x58, and a master ORs masterBits into either.
  AddCodeLine("setting", h, Fmt("I2CCR = 0x%02X;", (s.i2cInterrupt ? 0x58 : 0x48) | (s.i2cMaster ? masterBits : 0)));
  common::RequireI2cSdaSclPair(dev);
  if (s.i2cInterrupt) {
    AddCodeLine("Enable I2C interrupt", h, Fmt("%s |= 0x%02X;", irq.reg, irq.bit));
    dev.EmitInterruptRoutine(irq.vector);
  }
}

// ---- UART -------------------------------------------------------------------------------

void EmitUart(CDev_Parent& dev, const common::UartChannel& u, const common::SingleUartPart& part) {
  if (!u.use) return;
  common::EmitSingleUartInit(dev, {u.rxInterrupt, u.txInterrupt, u.doubleSpeed, u.stopBits, u.dataBits, u.baudValue},
                             u.sync, u.baud, u.parity, part);
}

}  // namespace tavel3
