/*
 * Takes the edits of numbered USART channels, refreshes their grid items and generates their
 * shared UART_init(). A channel is found by the digit in its sub-group's name, while the part's
 * description supplies register names, interrupt bits and vectors under the same index. The init
 * code first sets up the channels in use, then writes one enable line per register that has bits
 * to set, and ends with the access functions.
 */
#include "devices/blocks/uart/UsartChannels.h"

#include "devices/blocks/uart/ChannelUartReadWrite.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace early {

namespace {

int ChannelCount(std::span<const UsartChannel> channels) { return static_cast<int>(channels.size()); }

}  // namespace

int StoreUsartEdit(std::span<UsartChannel> channels, const CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return -1;
  const std::string& group = prop->GetParent()->GetName();
  if (!StartsWithNoCase(group, "UART")) return -1;
  // The digit is looked for at position 4, just after "UART", so "UART1" selects channel 1 if
  // there are at least two channels.
  const int n = ChannelDigit(group, 4, ChannelCount(channels));
  if (n < 0) return -1;
  StoreUsartItem(channels[static_cast<size_t>(n)], prop);
  // The channel is returned once the sub-group matches, even if the item's text could not be read
  // and nothing was stored.
  return n;
}

// A baud rate or count that cannot be read fails its condition, matches no later name and so
// leaves the setting as it was.
void StoreUsartItem(UsartChannel& u, const CGridProperty* prop) {
  auto is = [&](const char* name) { return IsNamed(prop, name); };
  const bool on = IsSecondChoice(prop);
  double v = 0;
  int count = 0;
  if (is("Use or not")) u.use = on;
  else if (is("Rx interrupt")) u.rxInterrupt = on;
  else if (is("Tx interrupt")) u.txInterrupt = on;
  else if (is("Operation")) u.sync = on;
  else if (is("Baudrate") && ReadItemLeadingDouble(prop, v)) u.baud = v;
  else if (is("Parity")) u.parity = CDev_Parent::GetComboIndex(prop);
  else if (is("Data bit count") && ReadItemInt(prop, count)) u.dataBits = ClampInt(count, 5, 9);
  else if (is("Stop bit count") && ReadItemInt(prop, count)) u.stopBits = ClampInt(count, 1, 2);
}

void ShowUsartGroup(CGridProperty* group, std::span<const UsartChannel> channels) {
  for (int s = 0; s < group->GetSubItemsCount(); ++s) {
    CGridProperty* sub = group->GetSubItem(s);
    const int n = ChannelDigit(sub->GetName(), 4, ChannelCount(channels));
    // The channel comes from the sub-group's name and not from s, because channels without a pin
    // have no sub-group.
    if (!sub->IsGroup() || n < 0) continue;
    const UsartChannel& u = channels[static_cast<size_t>(n)];
    // Position 4 is the baud rate and position 0 the use option, in the order UctrlUart::AddItems
    // creates them.
    SetItemText(sub, 4, Fmt("%.6lf", u.baud));
    if (n == 0) ShowOption(SubItem(sub, 0), u.use ? 1 : 0);
  }
}

void EmitUsartInit(CDev_Parent& dev, std::span<const UsartChannel> channels, const UsartPart& part) {
  // Both lists are indexed by channel number, so channels beyond the shorter one are left out.
  const int count = std::min(ChannelCount(channels), static_cast<int>(part.channels.size()));
  bool any = false;
  for (int n = 0; n < count; ++n) any = any || channels[static_cast<size_t>(n)].use;
  if (!any) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  // One collected mask for each enable register. A channel's enableGroup must be 0 to 3 and have
  // an entry in part.enables, or its bits would have no line to go to.
  int masks[4] = {};
  bool first = true;
  for (int n = 0; n < count; ++n) {
    const UsartChannel& u = channels[static_cast<size_t>(n)];
    const UsartChannelRegs& r = part.channels[static_cast<size_t>(n)];
    if (!u.use) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    const std::string name = Fmt("UART%d", n);
    AddCodeLine(Fmt("%s : %s %dbps %c %d %d", name.c_str(), u.sync ? "Sync." : "ASync.", static_cast<int>(u.baud),
                    common::UartParityLetter(u.parity), u.dataBits, u.stopBits),
                h, nullptr);
    // A pin that is not selected only brings a warning; the channel's register lines are still
    // generated.
    for (const char* f : {"RxD", "TxD"}) {
      const std::string pin = Fmt("%s%d", f, n);
      if (dev.FindPinBySelectedFunction(pin) < 1)
        AddWarning(Fmt("%s : Select pin function as %s", name.c_str(), pin.c_str()), false);
    }
    common::EmitUctrlRegisterLines(h, u, name, r.infix);
    // Channels that share an enable register add to the same mask: bits 0x04 and 0x10 in one group
    // become a single "|= 0x14".
    int& mask = masks[r.enableGroup];
    if (u.rxInterrupt) {
      mask |= r.rxBit;
      dev.EmitInterruptRoutine(r.rxVector);
    }
    if (u.txInterrupt) {
      mask |= r.txBit;
      dev.EmitInterruptRoutine(r.txVector);
    }
  }
  const int groups = std::min(static_cast<int>(part.enables.size()), 4);
  bool anyMask = false;
  for (int e = 0; e < groups; ++e) anyMask = anyMask || masks[e] != 0;
  if (anyMask) AddCodeLine(nullptr, h, nullptr);
  // A register with no chosen interrupt gets no line, so its mask of 0 is never written out.
  for (int e = 0; e < groups; ++e)
    if (masks[e])
      AddCodeLine(part.enables[static_cast<size_t>(e)].comment, h,
                  Fmt("%s |= 0x%02X;", part.enables[static_cast<size_t>(e)].reg, masks[e]));
  // No part has more than four channels.
  const char* infixes[4] = {};
  int used = 0;
  for (int n = 0; n < count && n < 4; ++n) {
    // Names are filled in for unused channels as well, so that the index stays the channel number;
    // the bits in `used` decide which channels get a branch.
    infixes[n] = part.channels[static_cast<size_t>(n)].infix;
    if (channels[static_cast<size_t>(n)].use) used |= 1 << n;
  }
  const auto shown = static_cast<size_t>(std::min(count, 4));
  common::EmitChannelUartReadWrite(used, std::span<const char* const>(infixes, shown));
}

}  // namespace early
