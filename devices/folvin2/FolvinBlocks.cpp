/*
 * Holds the A/D converter and UART settings blocks, plus helpers for port registers and the
 * pin-change interrupt. Each block reads and writes its project record, builds its property items,
 * takes edits back by item name and turns its fields into register values or generated lines.
 * Reading brings stored values into range, so the later steps can rely on them. For the UART, Fit
 * has to run before Show and Control2, because it settles the baud rate and the double-speed bit
 * they use.
 */
#include "devices/folvin2/FolvinBlocks.h"

#include "devices/common/AdcBlocks.h"
#include "devices/common/Searches.h"
#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace folvin2 {

namespace {
const char* const kAlign[] = {"0xNNN0", "0x0NNN"};
const char* const kSampling[] = {"fx/2", "fx/4", "fx/8", "fx/32"};
const char* const kOperation[] = {"Async. UART", "Sync. UART"};
const char* const kParity[] = {"Nothing", "Even", "Odd"};

// Typing is switched off for the item, so the value is changed through the spin control within lo
// and hi.
CGridProperty* AddNumberItem(CGridProperty* group, const char* name, int value, int lo, int hi, const char* help) {
  CGridProperty* item = AddSpinProperty(group, name, value, lo, hi, help);
  if (item) item->AllowEdit(false);
  return item;
}
}  // namespace

// ---- A/D converter ---------------------------------------------------------------------------

void Adc::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("ADC")) ScanRecord(*rest, "%d %d %d %d %d", {use, interrupt, align, trigger, sampling});
  // The field order is the file format and must match the Printf in Write.
  trigger &= 7;
  // The mask leaves 0 to 7, but only seven choices exist, so 7 falls back to 0, "Not use". A
  // stored 9 becomes 1.
  if (trigger == 7) trigger = 0;
  sampling = ClampIndex(sampling, 4, 0);
}

void Adc::Write(CDataWriter* out) const {
  if (out) out->Printf("ADC %d %d %d %d %d\n", use, interrupt, align, trigger, sampling);
}

void Adc::Build(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> triggers) const {
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  if (!g) return;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  // The list comes from the device and may be shorter than the range Read admits, so the position
  // is checked again for display; the stored trigger itself stays unchanged.
  dev.AddComboProperty(g, ClampIndex(trigger, static_cast<int>(triggers.size()), 0), triggers, "External trigger",
                       "One of: Not use or trigger source");
  dev.AddComboProperty(g, align ? 1 : 0, kAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  dev.AddComboProperty(g, ClampIndex(sampling, 4, 0), kSampling, "Sampling Freq.", "One of: fx/2, fx/4, fx/8, fx/32");
}

// Returns false when the item is not one of this block's, so a caller can tell whether the edit
// was taken. Matching is by item name alone, so the names here must equal those given in Build.
bool Adc::StoreEdit(const CGridProperty* prop) {
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Data align (12bit)")) align = IsSecondChoice(prop);
  else if (IsNamed(prop, "External trigger")) trigger = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Sampling Freq.")) sampling = CDev_Parent::GetComboIndex(prop);
  else return false;
  return true;
}

void Adc::Emit(CDev_Parent& dev, std::span<const int> triggerBits, int adcm, IrqEnable irq) const {
  if (!use) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  // A trigger beyond the device's table yields 0 instead of reading past its end.
  const int t = trigger >= 0 && trigger < static_cast<int>(triggerBits.size()) ? triggerBits[trigger] : 0;
  AddCodeLine("setting", h, Fmt("ADCM = 0x%02X;", adcm));
  // The three settings occupy separate bits of one register. Trigger bits 0x90 with alignment on
  // and sampling 2 give 0x90 + 0x04 + 0x02 = 0x96.
  AddCodeLine("trigger source, alignment, frequency", h,
              Fmt("ADCM1 = 0x%02X;", t | (align ? 0x04 : 0x00) | (sampling & 3)));
  if (interrupt) EmitIrqEnable(dev, h, irq, "enable ADC interrupt");
  common::EmitAdcmStartRead(align);
}

// ---- UART --------------------------------------------------------------------------------

void Uart::Read(const CDataReader* in, bool everyLine) {
  if (!in) return;
  auto scan = [&](std::string_view rest) {
    ScanRecord(rest, "%d %d %d %d %lf %d %d %d",
               {use, rxInterrupt, txInterrupt, sync, baud, parity, dataBits, stopBits});
  };
  // With everyLine set, each UART record is scanned into the same fields, so a later line
  // overrides an earlier one; otherwise only the first record counts.
  if (everyLine) {
    in->ForEach("UART", [&](std::string_view rest, std::string_view) { scan(rest); });
  } else if (auto rest = in->FindFirst("UART")) {
    scan(*rest);
  }
  parity = ClampIndex(parity, 3, 0);
  // An impossible length is replaced by the usual 8 data bits, not moved to the nearest limit as
  // StoreEdit does: a stored 12 becomes 8, a typed 12 becomes 9.
  if (dataBits < 5 || dataBits > 9) dataBits = 8;
  if (stopBits < 1 || stopBits > 2) stopBits = 1;
}

void Uart::Write(CDataWriter* out) const {
  if (out)
    out->Printf("UART %d %d %d %d %lf %d %d %d\n", use, rxInterrupt, txInterrupt, sync, baud, parity, dataBits,
                stopBits);
}

void Uart::Build(CDev_Parent& dev, CPropertyGrid* grid, const char* baudFormat) const {
  AddItems(dev, AddCollapsedGroup(grid, "UART interface"), baudFormat);
}

void Uart::AddItems(CDev_Parent& dev, CGridProperty* g, const char* baudFormat) const {
  if (!g) return;
  // The order of these items matters, since Show finds them by position: "Use or not" is item 0
  // and "Baudrate" is item 4.
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Rx interrupt", g, rxInterrupt);
  dev.AddEnableProperty("Tx interrupt", g, txInterrupt);
  dev.AddComboProperty(g, sync ? 1 : 0, kOperation, "Operation", "One of: Async. or Sync. UART");
  AddTextProperty(g, "Baudrate", Fmt(baudFormat, baud), "Specifies the communication speed");
  dev.AddComboProperty(g, ClampIndex(parity, 3, 0), kParity, "Parity", "One of: Nothing, Even, Odd");
  AddNumberItem(g, "Data bit count", dataBits, 5, 9, "Specifies the data bit length");
  AddNumberItem(g, "Stop bit count", stopBits, 1, 2, "Specifies the stop bit length");
}

// Leaves "Use or not" to the caller and returns false for it. Text that does not start with a
// number keeps the old value, yet the edit still counts as taken.
bool Uart::StoreEdit(const CGridProperty* prop) {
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
    if (prop && ParseLeadingInt(prop->GetValue(), v)) dataBits = ClampInt(v, 5, 9);
  } else if (IsNamed(prop, "Stop bit count")) {
    if (prop && ParseLeadingInt(prop->GetValue(), v)) stopBits = ClampInt(v, 1, 2);
  } else {
    return false;
  }
  return true;
}

void Uart::Fit(double fx) {
  // The double-speed bit exists in the asynchronous mode only; keeping an old one in the
  // synchronous mode would make the code depend on the edits before it (and change on reopen).
  common::UartFit r = sync ? common::FitUartSync(fx, baud) : common::FitUartAsync(fx, baud);
  baudValue = r.value;
  doubleSpeed = sync ? 0 : r.doubleSpeed;
  // The fitted rate replaces the requested one, so Show, Summary and Write all work with the
  // result of the search.
  baud = r.baud;
}

void Uart::Show(CGridProperty* g) const {
  if (!g) return;
  ShowOption(SubItem(g, 0), use ? 1 : 0);
  SetItemText(g, 4, Fmt("%.6lf", baud));
}

std::string Uart::Summary() const {
  const char letter = parity == 1 ? 'E' : parity == 2 ? 'O' : 'N';
  // The cast drops any fraction, so a rate of 9615.38 is printed as 9615.
  return Fmt("UART : %s %dbps %c %d %d", sync ? "Sync." : "ASync.", static_cast<int>(baud), letter, dataBits,
             stopBits);
}

// Builds the value from parity in bits 5 and 4, data length in bits 3 to 1 and the synchronous
// mode in bit 6. Even parity with 8 data bits in asynchronous mode gives 0x20 + 0x06 = 0x26. Five
// data bits need no case, as their code is 0.
int Uart::Control1() const {
  int v = parity == 1 ? 0x20 : parity == 2 ? 0x30 : 0;
  switch (dataBits) {
    case 6: v |= 0x02; break;
    case 7: v |= 0x04; break;
    case 8: v |= 0x06; break;
    case 9: v |= 0x0E; break;
    default: break;
  }
  return v | (sync ? 0x40 : 0);
}

int Uart::Control2() const {
  // 0x0C is always present, and 0x80 joins it as soon as either interrupt is on. Receive interrupt
  // alone without double speed gives 0x8C + 0x20 = 0xAC.
  int v = (txInterrupt || rxInterrupt) ? 0x8C : 0x0C;
  if (txInterrupt) v |= 0x40;
  if (rxInterrupt) v |= 0x20;
  if (doubleSpeed != 0) v |= 0x01;
  return v;
}

// ---- Ports and pin-change interrupt ------------------------------------------------------------

void EmitPortRegisters(const CDev_Parent& dev, std::span<const int> ports) {
  // EmitPinChange uses the same header text, so both sets of lines belong to one generated
  // function.
  const FuncHeader h("void port_init()");
  for (int x : ports) {
    PortMasks m = PortMasksOf(dev, x);
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", x, m.direction));
    AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", x, m.pullUp));
    AddCodeLine("open drain", h, Fmt("P%XOD = 0x%02X;", x, m.openDrain));
    AddCodeLine("debounce", h, Fmt("P%XDB = 0x%02X;", x, m.debounce));
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", x, 0));
    AddCodeLine(nullptr, h, nullptr);
  }
}

void AddPinChangeItem(CDev_Parent& dev, CGridProperty* pinGroup, int pin, int port, int mask) {
  const int bit = dev.GetPortBit(pin);
  // GetPortBit packs the port above the low four bits and the bit number within them, and is
  // negative for a pin without a port. P13 is 0x13: port 1, bit 3, enabled when mask has 0x08.
  if (bit < 0 || (bit >> 4) != port || (bit & 0x0F) > 7) return;
  dev.AddEnableProperty("Pin change INT.", pinGroup, (mask >> (bit & 7)) & 1);
}

bool StorePinChangeEdit(const CDev_Parent& dev, const CGridProperty* prop, int& mask) {
  if (!IsNamed(prop, "Pin change INT.") || !prop->GetParent()) return false;
  const std::string& group = prop->GetParent()->GetName();
  int pin = 0;
  if (group.size() < 2 || group[0] != '#') return false;
  // The pin number follows the '#' of the group name, in at most three characters. If none can be
  // read, pin stays 0 and the range test below rejects it.
  ScanRecord(std::string_view(group).substr(1, 3), "%d", {pin});
  const int bit = dev.GetPortBit(pin);
  // The item was recognised, so the edit counts as handled even though mask stays as it was.
  if (pin < 1 || pin > dev.pinCount || bit < 0) return true;
  // Only the bit number is used, not the port; this relies on AddPinChangeItem offering the item
  // on a single port.
  const int b = 1 << (bit & 7);
  mask = IsSecondChoice(prop) ? (mask | b) : (mask & ~b);
  return true;
}

void EmitPinChange(CDev_Parent& dev, int mask, IrqEnable irq) {
  // With no pin enabled, neither the PCI line nor its interrupt enable is generated.
  if (mask == 0) return;
  const FuncHeader h("void port_init()");
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("Set pin change interrupt", h, nullptr);
  AddCodeLine("enable PCI port", h, Fmt("PCI = 0x%02X;", mask & 0xFF));
  EmitIrqEnable(dev, h, irq, "enable PCI interrupt");
}

}  // namespace folvin2
