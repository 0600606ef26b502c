/*
 * Holds the whole path of a UCTRL UART's settings: read from the record, shown as grid items,
 * changed by edits, fitted to the clock and turned into UART_init() with its access functions. Fit
 * has to run after a change of rate, mode or clock and before Emit, because Emit writes the
 * divider and double-speed bit that Fit stored. The free functions at the end do the record and
 * grid work for several numbered channels, using the same items and the same limits as the single
 * UART.
 */
#include "devices/blocks/uart/UctrlUart.h"

#include "devices/kit/Searches.h"
#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kOperation[] = {"Async. UART", "Sync. UART"};
const char* const kParity[] = {"Nothing", "Even", "Odd"};

// The item is closed to typing so that its value is chosen from lo to hi; the possibly null item
// is handed back to the caller.
CGridProperty* AddNumberItem(CGridProperty* group, const char* name, int value, int lo, int hi, const char* help) {
  CGridProperty* item = AddSpinProperty(group, name, value, lo, hi, help);
  if (item) item->AllowEdit(false);
  return item;
}
}  // namespace

void UctrlUart::Read(const CDataReader* in, bool everyLine) {
  if (!in) return;
  auto scan = [&](std::string_view rest) {
    ScanRecord(rest, "%d %d %d %d %lf %d %d %d",
               {use, rxInterrupt, txInterrupt, sync, baud, parity, dataBits, stopBits});
  };
  // With everyLine each "UART" record is scanned into the same fields, so a later record
  // overwrites an earlier one; otherwise only the first is used.
  if (everyLine) {
    in->ForEach("UART", [&](std::string_view rest, std::string_view) { scan(rest); });
  } else if (auto rest = in->FindFirst("UART")) {
    scan(*rest);
  }
  // These limits run even when no record was found, so the fields are in range after any call with
  // a reader. A stored 12 data bits becomes 8 and 3 stop bits become 1, not the nearest limit.
  parity = ClampIndex(parity, 3, 0);
  if (dataBits < 5 || dataBits > 9) dataBits = 8;
  if (stopBits < 1 || stopBits > 2) stopBits = 1;
}

void UctrlUart::Write(CDataWriter* out) const {
  // The field order has to match the format in Read, or saved settings would come back in the
  // wrong fields.
  if (out)
    out->Printf("UART %d %d %d %d %lf %d %d %d\n", use, rxInterrupt, txInterrupt, sync, baud, parity, dataBits,
                stopBits);
}

void UctrlUart::Build(CDev_Parent& dev, CPropertyGrid* grid, const char* baudFormat) const {
  AddItems(dev, AddCollapsedGroup(grid, "UART interface"), baudFormat);
}

// The order of the items is relied on elsewhere: Show and ShowUsartGroup find "Use or not" at
// position 0 and "Baudrate" at position 4. An item added before the baud rate means changing those
// positions too.
void UctrlUart::AddItems(CDev_Parent& dev, CGridProperty* g, const char* baudFormat) const {
  if (!g) return;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Rx interrupt", g, rxInterrupt);
  dev.AddEnableProperty("Tx interrupt", g, txInterrupt);
  dev.AddComboProperty(g, sync ? 1 : 0, kOperation, "Operation", "One of: Async. or Sync. UART");
  AddTextProperty(g, "Baudrate", Fmt(baudFormat, baud), "Specifies the communication speed");
  dev.AddComboProperty(g, ClampIndex(parity, 3, 0), kParity, "Parity", "One of: Nothing, Even, Odd");
  AddNumberItem(g, "Data bit count", dataBits, 5, 9, "Specifies the data bit length");
  AddNumberItem(g, "Stop bit count", stopBits, 1, 2, "Specifies the stop bit length");
}

// Returns true once the item's name is recognised, even if its text could not be read and the old
// value was kept. False, as for "Use or not", leaves the item to the caller.
bool UctrlUart::StoreEdit(const CGridProperty* prop) {
  int v = 0;
  double real = 0;
  if (IsNamed(prop, "Rx interrupt")) rxInterrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Tx interrupt")) txInterrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Operation")) sync = IsSecondChoice(prop);
  else if (IsNamed(prop, "Baudrate")) {
    if (ReadItemLeadingDouble(prop, real)) baud = real;
  } else if (IsNamed(prop, "Parity")) {
    parity = CDev_Parent::GetComboIndex(prop);
  } else if (IsNamed(prop, "Data bit count")) {
    // Typed counts are moved to the nearest limit, so 12 becomes 9 here, whereas Read replaces a
    // 12 from a record with 8.
    if (prop && ParseLeadingInt(prop->GetValue(), v)) dataBits = ClampInt(v, 5, 9);
  } else if (IsNamed(prop, "Stop bit count")) {
    if (prop && ParseLeadingInt(prop->GetValue(), v)) stopBits = ClampInt(v, 1, 2);
  } else {
    return false;
  }
  return true;
}

void UctrlUart::Fit(double fx) {
  // The double-speed bit exists in the asynchronous mode only; keeping an old one in the
  // synchronous mode would make the code depend on the edits before it (and change on reopen).
  common::UartFit r = sync ? common::FitUartSync(fx, baud) : common::FitUartAsync(fx, baud);
  // The divider, the double-speed bit and the rate come from one search result and must stay
  // together. The requested rate is replaced by the one returned, so a later Fit starts from that
  // rate and not from what was typed.
  baudValue = r.value;
  doubleSpeed = sync ? 0 : r.doubleSpeed;
  baud = r.baud;
}

// Refreshes only the use option and the rate, the latter because Fit may have changed it.
void UctrlUart::Show(CGridProperty* g) const {
  if (!g) return;
  ShowOption(SubItem(g, 0), use ? 1 : 0);
  SetItemText(g, 4, Fmt("%.6lf", baud));
}

std::string UctrlUart::Summary() const {
  return Fmt("UART : %s %dbps %c %d %d", sync ? "Sync." : "ASync.", static_cast<int>(baud), UartParityLetter(parity),
             dataBits, stopBits);
}

// The mode bit 0x40 is added to the frame bits in synchronous mode, so the mode, parity and data
// length go out in one write.
int UctrlUart::Control1() const { return UartFrameBits(parity, dataBits) | (sync ? 0x40 : 0); }

int UctrlUart::Control2() const {
  // Bit 0x80 is set as soon as either interrupt is chosen. Receive only gives 0x8C | 0x20 = 0xAC;
  // both give 0xEC, and 0xED with double speed.
  int v = (txInterrupt || rxInterrupt) ? 0x8C : 0x0C;
  if (txInterrupt) v |= 0x40;
  if (rxInterrupt) v |= 0x20;
  if (doubleSpeed != 0) v |= 0x01;
  return v;
}

// An unused UART generates nothing, neither the init lines nor the access functions.
void UctrlUart::Emit(CDev_Parent& dev, const UctrlUartPart& part, IrqEnable rx, IrqEnable tx) const {
  if (!use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  AddCodeLine(Summary(), h, nullptr);
  for (auto [name, also] : {std::pair{part.rx, part.rxAlso}, std::pair{part.tx, part.txAlso}}) {
    // When the second spelling of a pin is already selected, the check of the first is skipped, so
    // no selection is demanded twice.
    if (also && dev.FindPinBySelectedFunction(also) > 0) continue;
    dev.RequirePinFunction(name, "UART");
  }
  // This plain assignment has to come before the "|=" line below, which keeps the 0x02 bit. With
  // the receive interrupt only, UCTRL2 ends as 0x02 | 0xAC = 0xAE.
  AddCodeLine(part.activateComment, h, "UCTRL2 = 0x02;");
  AddCodeLine("Async/Sync, bit count, parity", h, Fmt("UCTRL1 = 0x%02X;", Control1()));
  AddCodeLine("interrupt, speed", h, Fmt("UCTRL2 |= 0x%02X;", Control2()));
  if (part.wakeUpLine) AddCodeLine("enable line when you want to use wake up in STOP mode", h, "//UCTRL2 |= 0x10;");
  AddCodeLine("stop bit", h, Fmt("UCTRL3 = 0x%02X;", Control3()));
  // The ninth data bit does not fit in UDATA's byte, so the generated code offers its UCTRL3 bits
  // as commented-out lines.
  if (dataBits == 9) {
    AddCodeLine("enable line when you want to set Tx 9th bit", h, "//UCTRL3 |= 0x02;");
    AddCodeLine("enable line when you want to set Rx 9th bit", h, "//UCTRL3 |= 0x01;");
  }
  // Only the low byte of the fitted divider is written, as two hex digits.
  AddCodeLine("baud rate", h, Fmt("UBAUD = 0x%02X;", baudValue & 0xFF));
  // The enables follow the baud rate line, so the generated code sets up the UART before it turns
  // on its interrupts.
  if (rxInterrupt) EmitIrqEnable(dev, h, rx, "enable UART Rx interrupt");
  if (txInterrupt) EmitIrqEnable(dev, h, tx, "enable UART Tx interrupt");

  EmitUdataReadWrite("void UART_write(unsigned char dat)", "unsigned char UART_read()");
}

void EmitUdataReadWrite(const char* writeHeader, const char* readHeader) {
  const FuncHeader write(writeHeader);
  const FuncHeader read(readHeader);
  DeclareFunction(write.text(), "write UART");
  DeclareFunction(read.text(), "read UART");
  // The read function gets its first lines before the write function does; UartReadWrite.h notes
  // that this order decides which function comes first in the generated file.
  AddCodeLine(nullptr, read, "unsigned char dat;");
  AddCodeLine(nullptr, read, "");
  AddCodeLine("wait", write, "while(!(USTAT & 0x80));");
  AddCodeLine("write", write, "UDATA = dat;");
  // The receive flag is in the status register, as UART_write polls it.
  AddCodeLine("wait", read, "while(!(USTAT & 0x20));");
  AddCodeLine("read", read, "dat = UDATA;");
  AddCodeLine(nullptr, read, "return\tdat;");
}

void ReadUctrlChannels(std::span<UctrlUart> channels, const CDataReader* in) {
  if (!in) return;
  in->ForEach("UART", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The channel number is scanned alone first, so that a record for a channel outside the span
    // is dropped before the span is indexed.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(channels.size())) return;
    UctrlUart& u = channels[static_cast<size_t>(n)];
    // The number is scanned again into n to line up the fields after it; the settings go straight
    // into the channel.
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %d",
               {n, u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baud, u.parity, u.dataBits, u.stopBits});
    // Same limits as in UctrlUart::Read, but applied only to channels that have a record; the
    // others keep what they held.
    u.parity = ClampIndex(u.parity, 3, 0);
    if (u.dataBits < 5 || u.dataBits > 9) u.dataBits = 8;
    if (u.stopBits < 1 || u.stopBits > 2) u.stopBits = 1;
  });
}

void WriteUctrlChannels(std::span<const UctrlUart> channels, CDataWriter* out) {
  if (!out) return;
  for (size_t n = 0; n < channels.size(); ++n) {
    const UctrlUart& u = channels[n];
    // The number is joined to the key, so channel 1 is saved as "UART1" followed by its eight
    // settings. Unused channels are written too, which keeps their settings.
    out->Printf("UART%d %d %d %d %d %lf %d %d %d\n", static_cast<int>(n), u.use, u.rxInterrupt, u.txInterrupt, u.sync,
                u.baud, u.parity, u.dataBits, u.stopBits);
  }
}

void BuildUctrlChannelGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const UctrlUart> channels) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "UART interface");
  for (size_t n = 0; n < channels.size(); ++n) {
    const int k = static_cast<int>(n);
    // A channel without an RxD pin on this package gets no sub-group, so a sub-group's position
    // can differ from its channel number; its name carries the number.
    if (dev.FindPinByName(Fmt("RxD%d", k)) < 1) continue;
    channels[n].AddItems(dev, AddCollapsedSubGroup(g, Fmt("UART%d", k)), "%.6lf");
  }
}

}  // namespace common
