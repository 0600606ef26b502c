/*
 * Carries one set of I2C settings from its record through the property grid to the generated init
 * function. Edits store requested SCL values, BestFitScl replaces them with achieved ones and
 * computes the low and high counts, and the emitter prints those counts. The counts are not part
 * of the record, so the fit has to run after loading or editing and before a master's init is
 * emitted.
 */
#include "devices/blocks/i2c/I2cBlock.h"

#include "devices/blocks/i2c/I2cRoleLines.h"
#include "devices/kit/Searches.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kMode[] = {"Slave", "Master"};

void EmitI2cInitLines(CDev_Parent& dev, const I2cSettings& s, const IrqEnable& irq, void (*pinCheck)(CDev_Parent&),
                      const char* activate, const char* activateComment, const I2cInitForm& form);

}  // namespace

// Fields missing at the end of a line keep the values they had, so the cleanup below runs on old
// and new values alike.
void ReadI2cRecord(I2cSettings& s, const CDataReader* in) {
  if (!in) return;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    const int read = ScanRecord(
        rest, "%d %d %d %d %d %lf %lf",
        {s.i2cUse, s.i2cInterrupt, s.i2cMaster, s.i2cAddress0, s.i2cAddress1, s.i2cHighDuty, s.i2cSclFrequency});
    // Six fields mean that the duty itself was read; a shorter line leaves the flag as it was.
    if (read >= 6) s.i2cDutyTyped = false;
    // The mask drops bit 0 and everything above bit 7: 0x1A3 becomes 0xA2.
    s.i2cAddress0 &= 0xFE;
    s.i2cAddress1 &= 0xFE;
    s.i2cHighDuty = ClampReal(s.i2cHighDuty, 0.0, 100.0);
  });
}

void WriteI2cRecord(const I2cSettings& s, CDataWriter* out) {
  if (!out) return;
  out->Printf("I2C %d %d %d %d %d %lf %lf\n", s.i2cUse, s.i2cInterrupt, s.i2cMaster, s.i2cAddress0, s.i2cAddress1,
              s.i2cHighDuty, s.i2cSclFrequency);
}

// Applies the limits of ReadI2cRecord to settings filled in another way; the frequency and the
// typed-duty flag stay untouched.
void MakeI2cSafe(I2cSettings& s) {
  s.i2cAddress0 &= 0xFE;
  s.i2cAddress1 &= 0xFE;
  s.i2cHighDuty = ClampReal(s.i2cHighDuty, 0.0, 100.0);
}

CGridProperty* BuildI2cGroup(CDev_Parent& dev, CPropertyGrid* grid, const I2cSettings& s) {
  return BuildI2cGroup(dev, grid, s, "One of: Slave or Master");
}

CGridProperty* BuildI2cGroup(CDev_Parent& dev, CPropertyGrid* grid, const I2cSettings& s, const char* modeHelp) {
  if (!grid) return nullptr;
  CGridProperty* g = AddCollapsedGroup(grid, "I2C interface");
  AddI2cItems(dev, g, s, modeHelp);
  return g;
}

// ShowI2cGroup finds these items by position: 0 is the use choice, 3 and 4 the addresses, 5 and 6
// the SCL values. A new or moved item here needs the indices there changed too.
void AddI2cItems(CDev_Parent& dev, CGridProperty* g, const I2cSettings& s, const char* modeHelp) {
  dev.AddUseProperty(g, s.i2cUse);
  dev.AddEnableProperty("Interrupt", g, s.i2cInterrupt);
  dev.AddComboProperty(g, s.i2cMaster ? 1 : 0, kMode, "Mode", modeHelp);
  AddTextProperty(g, "Address 0 (even only)", Fmt("0x%02X", s.i2cAddress0), "Specifies the I2C slave address 0");
  AddTextProperty(g, "Address 1 (even only)", Fmt("0x%02X", s.i2cAddress1), "Specifies the I2C slave address 1");
  AddTextProperty(g, "SCLK Freq. (Hz)", Fmt("%.6lf", s.i2cSclFrequency), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "SCLK High duty (%)", Fmt("%.6lf", s.i2cHighDuty), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

void StoreI2cEdit(I2cSettings& s, const CGridProperty* prop) { StoreI2cEdit(s, prop, false); }

// Finds the field by the item's name, so the names must match those in AddI2cItems. Text that does
// not parse as a number leaves the setting unchanged.
void StoreI2cEdit(I2cSettings& s, const CGridProperty* prop, bool unsignedAddress) {
  const bool second = IsSecondChoice(prop);
  int x = 0;
  double v = 0;
  // Called after the name has matched, so x is filled just for address items. Both ways leave the
  // result in x, and the caller masks it to an even byte.
  auto readAddress = [&] {
    if (!unsignedAddress) return ReadHexItem(prop, x);
    unsigned u = 0;
    if (ScanRecord(prop->GetValue(), " %x", {u}) != 1) return false;
    x = static_cast<int>(u);
    return true;
  };
  if (IsNamed(prop, "Use or not")) s.i2cUse = second;
  else if (IsNamed(prop, "Interrupt")) s.i2cInterrupt = second;
  else if (IsNamed(prop, "Mode")) s.i2cMaster = second;
  else if (IsNamed(prop, "Address 0 (even only)") && readAddress())
    s.i2cAddress0 = x & 0xFE;
  else if (IsNamed(prop, "Address 1 (even only)") && readAddress())
    s.i2cAddress1 = x & 0xFE;
  else if (IsNamed(prop, "SCLK Freq. (Hz)") && ParseLeadingDouble(prop->GetValue(), v))
    s.i2cSclFrequency = v;
  else if (IsNamed(prop, "SCLK High duty (%)") && ParseLeadingDouble(prop->GetValue(), v)) {
    s.i2cHighDuty = ClampReal(v, 0.0, 100.0);
    // Tells the next BestFitScl that this duty is a request to be rounded, not a result it wrote
    // itself.
    s.i2cDutyTyped = true;
  }
}

void ShowI2cGroup(CGridProperty* g, const I2cSettings& s, bool showUse) {
  if (!g) return;
  // With showUse false the pointer is null and the choice in the grid is left alone.
  if (CGridProperty* use = showUse ? g->GetSubItem(0) : nullptr) ShowOption(use, s.i2cUse ? 1 : 0);
  SetItemText(g, 3, Fmt("0x%02X", s.i2cAddress0));
  SetItemText(g, 4, Fmt("0x%02X", s.i2cAddress1));
  SetItemText(g, 5, Fmt("%.6lf", s.i2cSclFrequency));
  SetItemText(g, 6, Fmt("%.6lf", s.i2cHighDuty));
  // Addresses and SCL items exclude each other by role; the hidden ones still get fresh text
  // above, so a mode switch shows current values.
  ShowItem(g, 3, !s.i2cMaster);
  ShowItem(g, 4, !s.i2cMaster);
  ShowItem(g, 5, s.i2cMaster);
  ShowItem(g, 6, s.i2cMaster);
}

// The achieved frequency and duty overwrite the request, so a later call, even with another clock,
// starts from the achieved values and not from what was typed.
void BestFitScl(I2cSettings& s, double fx) {
  SclFit r = FitSclQuad(fx, s.i2cSclFrequency, s.i2cHighDuty, s.i2cDutyTyped);
  s.i2cSclFrequency = r.sclHz;
  s.i2cLowCount = r.lowCount;
  s.i2cHighCount = r.highCount;
  s.i2cHighDuty = r.highDuty;
  // Cleared after the fit so that a repeated refresh does not round the achieved duty again and
  // let it drift.
  s.i2cDutyTyped = false;
}

void EmitI2cInit(CDev_Parent& dev, const I2cSettings& s, const IrqEnable& irq, void (*pinCheck)(CDev_Parent&)) {
  EmitI2cInit(dev, s, irq, pinCheck, nullptr, nullptr);
}

void EmitI2cInit(CDev_Parent& dev, const I2cSettings& s, const IrqEnable& irq, void (*pinCheck)(CDev_Parent&),
                 const char* activate, const char* activateComment) {
  EmitI2cInitLines(dev, s, irq, pinCheck, activate, activateComment, I2cInitForm{});
}

void EmitI2cInit(CDev_Parent& dev, const I2cSettings& s, const IrqEnable& irq, void (*pinCheck)(CDev_Parent&),
                 const I2cInitForm& form) {
  EmitI2cInitLines(dev, s, irq, pinCheck, nullptr, nullptr, form);
}

namespace {

// Common body of the EmitI2cInit overloads, which differ in whether they pass an activate
// statement or a form. The order of the calls is the order of the generated statements:
// activation, role registers, mode, then the interrupt enable.
void EmitI2cInitLines(CDev_Parent& dev, const I2cSettings& s, const IrqEnable& irq, void (*pinCheck)(CDev_Parent&),
                      const char* activate, const char* activateComment, const I2cInitForm& form) {
  if (!s.i2cUse) return;
  const FuncHeader h("void I2C_init()");
  OpenInitFunction(h, "initialize I2C interface");
  if (activate) AddCodeLine(activateComment, h, activate);
  EmitI2cRoleLines(h, {form.notePrefix, "I2CSCLLR", "I2CSCLHR", form.address0Register, "I2CSAR1", form.addressMask},
                   {s.i2cMaster, s.i2cSclFrequency, s.i2cHighDuty, s.i2cLowCount, s.i2cHighCount, s.i2cAddress0,
                    s.i2cAddress1});
  if (!s.i2cMaster && !form.afterSlave.empty()) AddCodeLine(form.afterSlaveComment, h, form.afterSlave);
  // The interrupt choice adds 0x10 and the master role 0x04: a slave without interrupt gets 0x48,
  // a master with interrupt 0x5C.
  int mode = s.i2cInterrupt ? 0x58 : 0x48;
  if (s.i2cMaster) mode |= 0x04;
  AddCodeLine("setting", h, Fmt("I2CMR = 0x%02X;", mode));
  if (!form.afterMode.empty()) AddCodeLine(form.afterModeComment, h, form.afterMode);
  // Runs just for an interface in use, as the function has returned otherwise; a null check means
  // no pin warning.
  if (pinCheck) pinCheck(dev);
  if (s.i2cInterrupt) {
    AddCodeLine("Enable I2C interrupt", h, Fmt("%s |= 0x%02X;", irq.reg, irq.bit));
    dev.EmitInterruptRoutine(irq.vector);
  }
}

}  // namespace

void RequireI2cMisoMosi(CDev_Parent& dev) {
  if (dev.FindPinBySelectedFunction("MiSo") < 1 || dev.FindPinBySelectedFunction("MoSi") < 1)
    AddWarning("I2C : Select pair of MiSo and MoSi", false);
}

// The low digit collects the plain pair and the high digit the bracketed one. The exact comparison
// also warns on a mixed pair, such as SDA with (SCL) = 0x21, and on both pairs at once, 0x33.
void RequireI2cSdaSclPair(CDev_Parent& dev) {
  int pins = 0;
  if (dev.FindPinBySelectedFunction("SDA") > 0) pins |= 0x01;
  if (dev.FindPinBySelectedFunction("SCL") > 0) pins |= 0x02;
  if (dev.FindPinBySelectedFunction("(SDA)") > 0) pins |= 0x10;
  if (dev.FindPinBySelectedFunction("(SCL)") > 0) pins |= 0x20;
  if (pins != 0x03 && pins != 0x30) AddWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)", false);
}

}  // namespace common
