/*
 * Routes property edits, code output and grid refresh for the serial channels of a part where I2C,
 * SPI and UART channels 0 and 1 are tied together by number. An edit finds its channel from the
 * group name; a change of use on a tied channel goes through one shared rule, and other items go
 * to the per-protocol store functions. SPI output and the refresh then work from the channel
 * records passed in.
 */
#include "devices/families/UsiLcdPart.h"

#include "devices/blocks/serial/UsiBlocks.h"
#include "framework/Source.h"
#include "platform/Text.h"

void CDev_UsiLcdPart::ApplyUsiRule(int kind, int n, bool use, common::SpiChannel* spis, common::UartChannel* uarts) {
  // Indexed by `kind`, so the order must match kUsiI2c, kUsiSpi, kUsiUart. All three entries are
  // indexed with n, so even an I2C edit needs SPI and UART arrays that reach n.
  bool* own[] = {&i2cs[n].use, &spis[n].use, &uarts[n].use};
  if (use) common::UseUsiFunction(i2cs[n].use, spis[n].use, uarts[n].use, kind, n);
  else *own[kind] = false;
}

bool CDev_UsiLcdPart::StoreUsiChannelEdit(const std::string& group, const CGridProperty* prop,
                                          std::span<common::SpiChannel> spis, std::span<common::UartChannel> uarts,
                                          common::TypedNumber typed, common::BitCountEdit bitCounts) {
  const bool use = IsNamed(prop, "Use or not");
  const bool on = IsSecondChoice(prop);
  int n = -1;
  if (StartsWithNoCase(group, "I2C") && (n = ChannelDigit(group, 3, 2)) >= 0) {
    if (use) ApplyUsiRule(kUsiI2c, n, on, spis.data(), uarts.data());
    else common::StoreI2cChannelItem(i2cs[n], prop, typed);
  } else if (StartsWithNoCase(group, "SPI") && (n = ChannelDigit(group, 3, static_cast<int>(spis.size()))) >= 0) {
    if (!use) common::StoreSpiChannelItem(spis[n], prop, typed);
    else if (n >= 2) spis[n].use = on;
    else ApplyUsiRule(kUsiSpi, n, on, spis.data(), uarts.data());
  } else if (StartsWithNoCase(group, "UART") && (n = ChannelDigit(group, 4, static_cast<int>(uarts.size()))) >= 0) {
    if (!use) common::StoreUartChannelItem(uarts[n], prop, typed, bitCounts);
    else if (n >= 2) uarts[n].use = on;
    else ApplyUsiRule(kUsiUart, n, on, spis.data(), uarts.data());
  } else {
    return false;
  }
  return true;
}

void CDev_UsiLcdPart::EmitSpiInit(std::span<const common::SpiChannel> spis) {
  bool any = false;
  for (const auto& s : spis) any = any || s.use;
  if (!any) return;
  const FuncHeader h("void SPI_init()");
  OpenInitFunction(h, "initialize SPI interface");
  // Indexed by channel, hence the n < 2 test below. The entries fit the IE rule: 9 / 6 = 1 gives
  // IE1, 9 % 6 = 3 gives bit 0x08.
  static const IrqEnable kRx[] = {{"IE1", 0x08, 9}, {"IE", 0x08, 3}};
  static const IrqEnable kTx[] = {{"IE1", 0x10, 10}, {"IE", 0x10, 4}};
  bool first = true;
  for (int n = 0; n < static_cast<int>(spis.size()); ++n) {
    const common::SpiChannel& s = spis[n];
    if (!s.use) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    const std::string owner = Fmt("SPI%d", n);
    if (s.ssPin) RequirePinFunction(Fmt("SS%d", n), owner);
    for (const char* fn : {"MiSo", "MoSi", "SCK"}) RequirePinFunction(Fmt("%s%d", fn, n), owner);
    if (n < 2) common::EmitUsiSpiChannelOf(*this, n, s, kRx[n], kTx[n]);
    else EmitPlainSpiChannel(h, n, s);
  }
}

bool CDev_UsiLcdPart::ShowUsiLcdGroup(CGridProperty* g, std::span<const common::SpiChannel> spis,
                                      std::span<const common::UartChannel> uarts) const {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "I2C interface")) common::ShowI2cChannels(g, i2cs);
  else if (EqualsNoCase(name, "LCD driver")) ShowLcdItems(g);
  else if (EqualsNoCase(name, "SPI interface")) common::ShowSpiChannels(g, spis, 2);
  else if (EqualsNoCase(name, "UART interface")) common::ShowUartChannels(g, uarts, 2);
  else return false;
  return true;
}
