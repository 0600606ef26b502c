/*
 * Carries the settings of I2C channels between the data file's records, the property grid and the
 * caller's array. Reading stores the numbers as they stand, so MakeI2cSafe has to follow it before
 * the address and duty limits hold, while a grid edit applies the same limits at once. Building
 * and showing are tied together by item order, because the refresh finds its items by position.
 */
#include "devices/common/SerialI2cItems.h"

#include "framework/DeviceKit.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kMode[] = {"Slave", "Master"};
}  // namespace

void ReadI2cRecords(std::span<SerialI2cSettings> i2c, const CDataReader* in) {
  if (!in) return;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The channel number is scanned alone first, since the full scan needs to know which element
    // it writes into.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(i2c.size())) return;
    SerialI2cSettings& c = i2c[static_cast<size_t>(n)];
    ScanRecord(rest, "%d %d %d %d %d %lf %lf",
               {n, c.use, c.interrupt, c.master, c.slaveAddress, c.sclHighDutyPercent, c.sclFreqHz});
  });
}

void WriteI2cRecords(std::span<const SerialI2cSettings> i2c, CDataWriter* out) {
  if (!out) return;
  for (size_t n = 0; n < i2c.size(); ++n) {
    const SerialI2cSettings& c = i2c[n];
    out->Printf("I2C%d %d %d %d %d %lf %lf\n", static_cast<int>(n), c.use, c.interrupt, c.master, c.slaveAddress,
                c.sclHighDutyPercent, c.sclFreqHz);
  }
}

void MakeI2cSafe(SerialI2cSettings& c) {
  // The mask clears bit 0 and also cuts the address to one byte: 0x1A3 becomes 0xA2.
  c.slaveAddress &= 0xFE;
  c.sclHighDutyPercent = ClampReal(c.sclHighDutyPercent, 0.0, 100.0);
}

void BuildI2cChannel(CDev_Parent& dev, CGridProperty* parent, int n, const SerialI2cSettings& c, bool useItem) {
  CGridProperty* g = AddCollapsedSubGroup(parent, Fmt("I2C%d", n));
  if (useItem) dev.AddUseProperty(g, c.use);
  dev.AddEnableProperty("Interrupt", g, c.interrupt);
  dev.AddComboProperty(g, c.master ? 1 : 0, kMode, "Mode", "One of: Slave or Master");
  AddTextProperty(g, "Address (even only)", Fmt("0x%02X", c.slaveAddress), "Specifies the I2C slave address");
  AddTextProperty(g, "SCLK Freq. (Hz)", Fmt("%.6lf", c.sclFreqHz), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "SCLK High duty (%)", Fmt("%.6lf", c.sclHighDutyPercent),
                  "Specifies the PWM duty. 20 means -> 20 vs 80");
}

// A number that does not parse fails its condition and matches no later name, so the old setting
// stays.
void StoreI2cChannelEdit(SerialI2cSettings& c, const CGridProperty* prop) {
  auto is = [&](const char* name) { return IsNamed(prop, name); };
  const bool on = IsSecondChoice(prop);
  const std::string& text = prop->GetValue();
  double v = 0;
  int whole = 0;
  if (is("Use or not")) c.use = on;
  else if (is("Interrupt")) c.interrupt = on;
  else if (is("Mode")) c.master = on;
  else if (is("Address (even only)") && ReadHexItem(prop, whole)) c.slaveAddress = whole & 0xFE;
  else if (is("SCLK Freq. (Hz)") && ParseLeadingDouble(text, v)) c.sclFreqHz = v;
  else if (is("SCLK High duty (%)") && ParseLeadingDouble(text, v)) c.sclHighDutyPercent = ClampReal(v, 0.0, 100.0);
}

void ShowI2cChannel(CGridProperty* sub, const SerialI2cSettings& c, bool useItem) {
  // Position of the address item, counted from 0: Interrupt and Mode come before it, and "Use or
  // not" too when useItem is set. Pass the same useItem as to BuildI2cChannel, or the wrong items
  // are changed.
  const int first = useItem ? 3 : 2;
  SetItemText(sub, first, Fmt("0x%02X", c.slaveAddress));
  SetItemText(sub, first + 1, Fmt("%.6lf", c.sclFreqHz));
  SetItemText(sub, first + 2, Fmt("%.6lf", c.sclHighDutyPercent));
  ShowItem(sub, first, !c.master);
  ShowItem(sub, first + 1, c.master);
  ShowItem(sub, first + 2, c.master);
}

}  // namespace common
