/*
 * Handles the SDA hold flag next to the common I2C settings: each function does the common work
 * for the record, grid items, edits or init lines and adds the flag's share. Settings come in
 * through the record or an edit, and the emit step turns them into register lines. It writes the
 * counts it finds in the settings, so they must be computed before it runs.
 */
#include "devices/blocks/i2c/SdaHoldI2c.h"

#include <string>

#include "devices/blocks/i2c/I2cRoleLines.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace common {

void ReadSdaHoldI2cRecord(SdaHoldI2cSettings& s, const CDataReader* in) {
  if (!in) return;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    // The duty is the seventh field, so a line that gets that far has supplied a stored duty, and
    // it must no longer count as typed.
    if (ScanRecord(rest, "%d %d %d %d %d %d %lf %lf",
                   {s.i2cUse, s.i2cInterrupt, s.i2cMaster, s.sdaHold, s.i2cAddress0, s.i2cAddress1, s.i2cHighDuty,
                    s.i2cSclFrequency}) >= 7)
      s.i2cDutyTyped = false;
  });
  // Each field keeps the last value a line gave it, so making them safe once at the end is the
  // same as after every line.
  MakeI2cSafe(s);
}

void WriteSdaHoldI2cRecord(const SdaHoldI2cSettings& s, CDataWriter* out) {
  if (!out) return;
  out->Printf("I2C %d %d %d %d %d %d %lf %lf\n", s.i2cUse, s.i2cInterrupt, s.i2cMaster, s.sdaHold, s.i2cAddress0,
              s.i2cAddress1, s.i2cHighDuty, s.i2cSclFrequency);
}

void AddSdaHoldI2cItems(CDev_Parent& dev, CGridProperty* group, const SdaHoldI2cSettings& s) {
  AddI2cItems(dev, group, s);
  dev.AddEnableProperty("SDA hold time", group, s.sdaHold);
}

void StoreSdaHoldI2cItem(SdaHoldI2cSettings& s, const CGridProperty* prop) {
  StoreI2cEdit(s, prop);
  if (IsNamed(prop, "SDA hold time")) s.sdaHold = IsSecondChoice(prop);
}

void EmitSdaHoldI2cLines(const FuncHeader& h, const SdaHoldI2cSettings& s, int n) {
  // With n = 1 the address registers become I2CSAR10 and I2CSAR11; with n < 0 the digit is empty
  // and they are I2CSAR0 and I2CSAR1.
  const std::string digit = n < 0 ? std::string() : Fmt("%d", n);
  const char* d = digit.c_str();
  EmitI2cRoleLines(h, {"I2C" + digit + " ", "I2CSCLLR" + digit, "I2CSCLHR" + digit, "I2CSAR" + digit + "0",
                       "I2CSAR" + digit + "1"},
                   {s.i2cMaster, s.i2cSclFrequency, s.i2cHighDuty, s.i2cLowCount, s.i2cHighCount, s.i2cAddress0,
                    s.i2cAddress1});
  // The interrupt adds 0x10 and master mode 0x04 to the base 0x48, so a master with interrupt gets
  // 0x5C.
  const int mode = (s.i2cInterrupt ? 0x58 : 0x48) | (s.i2cMaster ? 0x04 : 0);
  // The single channel's mode register is I2CMR, not I2CMR0.
  AddCodeLine("setting", h, n < 0 ? Fmt("I2CMR = 0x%02X;", mode) : Fmt("I2CMR%s0 = 0x%02X;", d, mode));
  AddCodeLine("if 0, enable SDA hold time", h, Fmt("I2CMR%s1 = 0x%02X;", d, s.sdaHold ? 0 : 1));
}

}  // namespace common
