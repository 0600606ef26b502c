/*
 * Prints the role-dependent part of an I2C init, with register names supplied by the caller so
 * that separate I2C units and USI channels can share it. EmitUsiI2cLines wraps these lines between
 * the channel's activation and its mode selection.
 */
#include "devices/blocks/i2c/I2cRoleLines.h"

#include "platform/Text.h"

namespace common {

void EmitI2cRoleLines(const FuncHeader& h, const I2cRoleRegisters& r, const I2cRoleValues& v) {
  if (v.master) {
    AddCodeLine(Fmt("%sMaster : Frequency(Hz) = %lf", r.unit.c_str(), v.sclHz), h, nullptr);
    AddCodeLine(Fmt("High duty = %lf(%%)", v.highDuty), h, nullptr);
    // One byte is printed per count, so callers need counts within 0 to 255 for the register to
    // match the frequency noted above.
    AddCodeLine("low count", h, Fmt("%s = 0x%02X;", r.lowCount.c_str(), v.lowCount & 0xFF));
    AddCodeLine("high count", h, Fmt("%s = 0x%02X;", r.highCount.c_str(), v.highCount & 0xFF));
    return;
  }
  AddCodeLine(Fmt("%sSlave", r.unit.c_str()), h, nullptr);
  // A unit with a single address register leaves the second name empty, which also drops the
  // number from the comment.
  if (r.address1.empty()) {
    AddCodeLine("I2C address", h, Fmt("%s = 0x%02X;", r.address0.c_str(), v.address0 & r.addressMask));
    return;
  }
  AddCodeLine("I2C address 0", h, Fmt("%s = 0x%02X;", r.address0.c_str(), v.address0 & r.addressMask));
  AddCodeLine("I2C address 1", h, Fmt("%s = 0x%02X;", r.address1.c_str(), v.address1 & r.addressMask));
}

// For n = 1 the generated order is USI1CR2, then the clock or address registers, then USI1CR1.
void EmitUsiI2cLines(const FuncHeader& h, int n, const I2cRoleValues& v, int addressMask) {
  AddCodeLine(Fmt("activate USI%d", n), h, Fmt("USI%dCR2 = 0x02;", n));
  EmitI2cRoleLines(h, {"", Fmt("USI%dSCLR", n), Fmt("USI%dSCHR", n), Fmt("USI%dSAR", n), "", addressMask}, v);
  AddCodeLine("select I2C", h, Fmt("USI%dCR1 = 0x80;", n));
}

}  // namespace common
