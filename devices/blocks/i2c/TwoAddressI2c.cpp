/*
 * Carries an I2C interface with two slave addresses from record to grid to generated code, for one
 * channel or several. Records and edits fill the settings, where addresses are cut to even 8-bit
 * values and the duty is held to its range. The SCL search then overwrites the requested frequency
 * and duty with the achieved ones and stores the counts. The emit step only copies those results
 * into the common I2C settings, so the search has to come first.
 */
#include "devices/blocks/i2c/TwoAddressI2c.h"

#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "devices/kit/Searches.h"
#include "framework/DeviceKit.h"
#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kMode[] = {"Slave", "Master"};

// Slave addresses are even 8-bit values, as the grid stores them.
void MakeSafe(TwoAddressI2c& s) {
  // The mask clears bit 0 and everything above bit 7, so 0x1A3 becomes 0xA2.
  s.address0 &= 0xFE;
  s.address1 &= 0xFE;
  s.highDuty = ClampReal(s.highDuty, 0.0, 100.0);
}
}  // namespace

void ReadTwoAddressI2cRecord(TwoAddressI2c& s, const CDataReader* in) {
  if (!in) return;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %lf %lf",
               {s.use, s.interrupt, s.master, s.address0, s.address1, s.highDuty, s.sclHz});
  });
  // Once after the loop is enough, since later lines simply overwrite the fields of earlier ones.
  MakeSafe(s);
}

// The field order has to match the scan in ReadTwoAddressI2cRecord, because the values carry no
// names.
void WriteTwoAddressI2cRecord(const TwoAddressI2c& s, CDataWriter* out) {
  if (out)
    out->Printf("I2C %d %d %d %d %d %lf %lf\n", s.use, s.interrupt, s.master, s.address0, s.address1, s.highDuty,
                s.sclHz);
}

void ReadTwoAddressI2cChannels(std::span<TwoAddressI2c> channels, const CDataReader* in) {
  if (!in) return;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    // The channel number follows "I2C" directly, so it heads the rest of the line; a negative
    // result skips the record.
    int ch = RecordChannel(rest, static_cast<int>(channels.size()));
    if (ch < 0) return;
    // Starting from a copy lets the channel change only once the values have been made safe.
    // Channels without a record keep their settings.
    TwoAddressI2c c = channels[ch];
    // The first %d takes the channel number again, so that the remaining fields line up with the
    // settings.
    ScanRecord(rest, "%d %d %d %d %d %d %lf %lf",
               {ch, c.use, c.interrupt, c.master, c.address0, c.address1, c.highDuty, c.sclHz});
    MakeSafe(c);
    channels[ch] = c;
  });
}

void WriteTwoAddressI2cChannels(std::span<const TwoAddressI2c> channels, CDataWriter* out) {
  if (!out) return;
  for (int n = 0; n < static_cast<int>(channels.size()); ++n) {
    const TwoAddressI2c& c = channels[n];
    // No space separates "I2C" and the number: channel 1 writes "I2C1 ", which the channel reader
    // splits again.
    out->Printf("I2C%d %d %d %d %d %d %lf %lf\n", n, c.use, c.interrupt, c.master, c.address0, c.address1,
                c.highDuty, c.sclHz);
  }
}

void BuildTwoAddressI2cGroup(CDev_Parent& dev, CPropertyGrid* grid, const TwoAddressI2c& s) {
  if (grid) AddTwoAddressI2cItems(dev, AddCollapsedGroup(grid, "I2C interface"), s);
}

// The order of these calls is a contract with ShowTwoAddressI2cGroup, which finds the addresses at
// positions 3 and 4 and the SCL items at 5 and 6. A new item has to go at the end, or those
// positions must move with it.
void AddTwoAddressI2cItems(CDev_Parent& dev, CGridProperty* g, const TwoAddressI2c& s) {
  dev.AddUseProperty(g, s.use);
  dev.AddEnableProperty("Interrupt", g, s.interrupt);
  dev.AddComboProperty(g, s.master ? 1 : 0, kMode, "Mode", "One of: Slave or Master");
  AddTextProperty(g, "Address 0 (even only)", Fmt("0x%02X", s.address0), "Specifies the I2C slave address 0");
  AddTextProperty(g, "Address 1 (even only)", Fmt("0x%02X", s.address1), "Specifies the I2C slave address 1");
  AddTextProperty(g, "SCLK Freq. (Hz)", Fmt("%.6lf", s.sclHz), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "SCLK High duty (%)", Fmt("%.6lf", s.highDuty), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

bool StoreTwoAddressI2cEdit(TwoAddressI2c& s, const CGridProperty* prop) {
  if (!prop || !prop->GetParent() || !EqualsNoCase(prop->GetParent()->GetName(), "I2C interface")) return false;
  // The caller gets true whether or not the item changed anything, since the group alone decides
  // who owns the edit.
  StoreTwoAddressI2cItem(s, prop);
  return true;
}

// Items are recognised by their label, so the texts must equal those used when the items are
// added. If a number can't be read, the field keeps its old value. The frequency is stored as
// typed and only brought to a reachable value by the SCL search.
void StoreTwoAddressI2cItem(TwoAddressI2c& s, const CGridProperty* prop) {
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  const bool on = IsSecondChoice(prop);
  double v = 0;
  int hex = 0;
  if (is("Use or not")) s.use = on;
  else if (is("Interrupt")) s.interrupt = on;
  else if (is("Mode")) s.master = on;
  else if (is("Address 0 (even only)") && ReadHexItem(prop, hex)) s.address0 = hex & 0xFE;
  else if (is("Address 1 (even only)") && ReadHexItem(prop, hex)) s.address1 = hex & 0xFE;
  else if (is("SCLK Freq. (Hz)") && ReadItemLeadingDouble(prop, v)) s.sclHz = v;
  else if (is("SCLK High duty (%)") && ReadItemLeadingDouble(prop, v)) s.highDuty = ClampReal(v, 0.0, 100.0);
}

void ShowTwoAddressI2cGroup(CGridProperty* g, const TwoAddressI2c& s, bool hideUnused) {
  SetItemText(g, 3, Fmt("0x%02X", s.address0));
  SetItemText(g, 4, Fmt("0x%02X", s.address1));
  SetItemText(g, 5, Fmt("%.6lf", s.sclHz));
  SetItemText(g, 6, Fmt("%.6lf", s.highDuty));
  for (int i = 3; i <= 6; ++i) {
    // True for the addresses of a slave and the SCL items of a master: at i = 3 the comparison is
    // false == master, so the address is used when master is false.
    const bool used = (i >= 5) == s.master;
    if (hideUnused) ShowItem(g, i, used);
    else EnableItem(g, i, used);
  }
}

// The frequency and duty are both request and result here; after the call the grid can show what
// the counts really produce.
void BestFitTwoAddressI2c(TwoAddressI2c& s, double fx) {
  common::SclFit r = common::FitSclQuad(fx, s.sclHz, s.highDuty);
  s.sclHz = r.sclHz;
  s.lowCount = r.lowCount;
  s.highCount = r.highCount;
  s.highDuty = r.highDuty;
}

void RequireSdaSclPins(CDev_Parent& dev) {
  // A result below 1 counts as no pin, and one missing line of the pair is enough for the warning.
  if (dev.FindPinBySelectedFunction("SDA") < 1 || dev.FindPinBySelectedFunction("SCL") < 1)
    AddWarning("I2C : Select one pair of SDA/SCL", false);
}

void EmitTwoAddressI2cInit(CDev_Parent& dev, const TwoAddressI2c& s, IrqEnable irq, void (*pinCheck)(CDev_Parent&)) {
  // Copying into the common settings lets both kinds of interface share one emitter. The counts
  // are passed on as they are, not worked out again.
  common::I2cSettings lines;
  lines.i2cUse = s.use;
  lines.i2cInterrupt = s.interrupt;
  lines.i2cMaster = s.master;
  lines.i2cAddress0 = s.address0;
  lines.i2cAddress1 = s.address1;
  lines.i2cHighDuty = s.highDuty;
  lines.i2cSclFrequency = s.sclHz;
  lines.i2cLowCount = s.lowCount;
  lines.i2cHighCount = s.highCount;
  common::EmitI2cInit(dev, lines, irq, pinCheck);
}

}  // namespace common
