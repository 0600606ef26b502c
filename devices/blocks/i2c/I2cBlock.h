// Form: I2CMR, I2CSAR/I2CSAR1, I2CSCLLR/HR with an SCL of 4(e + 1) clocks; whole block.
// The I2C interface of the Folvin-style parts: slave addresses or an SCL clock of 4(e + 1)
// system clocks split into high and low counts. Its record ("I2C"), its property group
// ("I2C interface"), the edits, the SCL search and the "void I2C_init()" emitter. The device
// owns the settings and passes in its interrupt enable and its pin check.
#pragma once

#include <string>

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;
struct IrqEnable;

namespace common {

struct I2cSettings {
  bool i2cUse = false;
  bool i2cInterrupt = false;
  bool i2cMaster = false;
  int i2cAddress0 = 0;  // even
  int i2cAddress1 = 0;  // even
  double i2cHighDuty = 50.0;  // per cent of the SCL period; requested, then achieved
  double i2cSclFrequency = 10000.0;  // Hz; requested, then achieved
  int i2cLowCount = 0;   // computed
  int i2cHighCount = 0;  // computed
  // Set for the default and a typed duty: only these go through the rounding of the SCL split;
  // a duty the search wrote back (or the file stored) keeps the high count it came from.
  bool i2cDutyTyped = true;
};

// "I2C %d %d %d %d %d %lf %lf": every line is read, the last one wins. Addresses are made even
// and cut to eight bits, the duty kept within 0..100; a stored duty counts as written back.
void ReadI2cRecord(I2cSettings& s, const CDataReader* in);
void WriteI2cRecord(const I2cSettings& s, CDataWriter* out);
// Addresses made even, the duty kept within 0..100.
void MakeI2cSafe(I2cSettings& s);

// The group "I2C interface": "Use or not", "Interrupt", "Mode", the two addresses and the two
// SCL items, added collapsed.
CGridProperty* BuildI2cGroup(CDev_Parent& dev, CPropertyGrid* grid, const I2cSettings& s);
// The same with the part's own help text of "Mode".
CGridProperty* BuildI2cGroup(CDev_Parent& dev, CPropertyGrid* grid, const I2cSettings& s, const char* modeHelp);
// The same items in `group`, for a part that gives each of its I2C channels a sub-group.
void AddI2cItems(CDev_Parent& dev, CGridProperty* group, const I2cSettings& s,
                 const char* modeHelp = "One of: Slave or Master");
// Stores an edited item of that group ("Use or not" included; a device whose I2C shares pins
// with another block switches that block off itself).
void StoreI2cEdit(I2cSettings& s, const CGridProperty* prop);
// The same on a part whose typed addresses must be unsigned hex numbers: a negative one is
// refused (otherwise its bits are taken).
void StoreI2cEdit(I2cSettings& s, const CGridProperty* prop, bool unsignedAddress);
// Values after the search; the addresses show for a slave, the SCL items for a master. A part
// whose refresh leaves the "Use or not" choice as the grid has it passes `showUse` false.
void ShowI2cGroup(CGridProperty* group, const I2cSettings& s, bool showUse = true);

// The SCL search (FitSclQuad): clock, counts and the achieved frequency and duty.
void BestFitScl(I2cSettings& s, double fx);

// "void I2C_init()" when the interface is used; `pinCheck` adds the part's pin warning.
void EmitI2cInit(CDev_Parent& dev, const I2cSettings& s, const IrqEnable& irq, void (*pinCheck)(CDev_Parent&));
// The same, for parts whose serial block must first be switched to I2C: `activate` (with its
// comment) is the first statement after the opening comment.
void EmitI2cInit(CDev_Parent& dev, const I2cSettings& s, const IrqEnable& irq, void (*pinCheck)(CDev_Parent&),
                 const char* activate, const char* activateComment);
// What a part's "void I2C_init()" says otherwise: the word before "Master" and "Slave" in its
// notes, the register of slave address 0, the bits of an address written, a statement (with its
// comment) after a slave's addresses, and one after the mode.
struct I2cInitForm {
  const char* notePrefix = "";
  const char* address0Register = "I2CSAR";
  std::string afterMode = {};
  const char* afterModeComment = nullptr;
  int addressMask = 0xFE;
  std::string afterSlave = {};
  const char* afterSlaveComment = nullptr;
};
void EmitI2cInit(CDev_Parent& dev, const I2cSettings& s, const IrqEnable& irq, void (*pinCheck)(CDev_Parent&),
                 const I2cInitForm& form);
// The pin checks the parts use: the shared MiSo/MoSi pins, or one pair of SDA/SCL or (SDA)/(SCL).
void RequireI2cMisoMosi(CDev_Parent& dev);
void RequireI2cSdaSclPair(CDev_Parent& dev);

}  // namespace common
