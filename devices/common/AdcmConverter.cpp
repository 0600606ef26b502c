/*
 * Keeps the settings of an A/D converter driven through ADCM and ADCM1, and also holds helpers for
 * the port registers and the pin-change interrupt. The converter goes from its record through the
 * grid and its edits to ADC_init, followed by the start and read functions from AdcBlocks. The
 * pin-change state is a bit mask owned by the caller: the item shows one bit, an edit changes one
 * bit, and EmitPinChange writes the whole mask.
 */
#include "devices/common/AdcmConverter.h"

#include "devices/common/AdcBlocks.h"
#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kAlign[] = {"0xNNN0", "0x0NNN"};
const char* const kSampling[] = {"fx/2", "fx/4", "fx/8", "fx/32"};
}  // namespace

void AdcmConverter::Read(const CDataReader* in, int triggerCount) {
  if (!in) return;
  if (auto rest = in->FindFirst("ADC")) ScanRecord(*rest, "%d %d %d %d %d", {use, interrupt, align, trigger, sampling});
  // Only the low three bits of the record's trigger count, so 9 is taken as 1 before the check
  // against this device's number of triggers.
  trigger = ClampIndex(trigger & 7, triggerCount, 0);
  sampling = ClampIndex(sampling, 4, 0);
}

void AdcmConverter::Write(CDataWriter* out) const {
  if (out) out->Printf("ADC %d %d %d %d %d\n", use, interrupt, align, trigger, sampling);
}

void AdcmConverter::Build(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> triggers) const {
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  if (!g) return;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  dev.AddComboProperty(g, ClampIndex(trigger, static_cast<int>(triggers.size()), 0), triggers, "External trigger",
                       "One of: Not use or trigger source");
  dev.AddComboProperty(g, align ? 1 : 0, kAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  dev.AddComboProperty(g, ClampIndex(sampling, 4, 0), kSampling, "Sampling Freq.", "One of: fx/2, fx/4, fx/8, fx/32");
}

// False tells the caller that the item is not one of the converter's, so it can be offered
// elsewhere.
bool AdcmConverter::StoreEdit(const CGridProperty* prop) {
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Data align (12bit)")) align = IsSecondChoice(prop);
  else if (IsNamed(prop, "External trigger")) trigger = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Sampling Freq.")) sampling = CDev_Parent::GetComboIndex(prop);
  else return false;
  return true;
}

void AdcmConverter::Emit(CDev_Parent& dev, std::span<const int> triggerBits, int adcm, IrqEnable irq) const {
  if (!use) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  // The trigger is an index into the device's own table of ADCM1 bits; an index outside the table
  // contributes no bits.
  const int t = trigger >= 0 && trigger < static_cast<int>(triggerBits.size()) ? triggerBits[trigger] : 0;
  AddCodeLine("setting", h, Fmt("ADCM = 0x%02X;", adcm));
  AddCodeLine("trigger source, alignment, frequency", h,
              Fmt("ADCM1 = 0x%02X;", t | (align ? 0x04 : 0x00) | (sampling & 3)));
  if (interrupt) EmitIrqEnable(dev, h, irq, "enable ADC interrupt");
  EmitAdcmStartRead(align);
}

// ---- Ports and pin-change interrupt ------------------------------------------------------------

void EmitPortRegisters(const CDev_Parent& dev, std::span<const int> ports) {
  // Adds lines under the port_init header without opening or declaring that function here.
  const FuncHeader h("void port_init()");
  for (int x : ports) {
    PortMasks m = PortMasksOf(dev, x);
    // The port number is printed in hexadecimal, so port 10 yields PAIO.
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
  // The port is in the bits above the low four and the bit number in the low four: 0x23 is port 2,
  // bit 3. Pins without a port bit, or on another port, get no item.
  if (bit < 0 || (bit >> 4) != port || (bit & 0x0F) > 7) return;
  dev.AddEnableProperty("Pin change INT.", pinGroup, (mask >> (bit & 7)) & 1);
}

bool StorePinChangeEdit(const CDev_Parent& dev, const CGridProperty* prop, int& mask) {
  if (!IsNamed(prop, "Pin change INT.") || !prop->GetParent()) return false;
  const std::string& group = prop->GetParent()->GetName();
  int pin = 0;
  if (group.size() < 2 || group[0] != '#') return false;
  // The pin number is read from at most three characters after the '#', so a group name starting
  // with "#12 " gives pin 12.
  ScanRecord(std::string_view(group).substr(1, 3), "%d", {pin});
  const int bit = dev.GetPortBit(pin);
  // The item is still reported as handled, but the mask stays as it was when the pin has no port
  // bit.
  if (pin < 1 || pin > dev.pinCount || bit < 0) return true;
  const int b = 1 << (bit & 7);
  mask = IsSecondChoice(prop) ? (mask | b) : (mask & ~b);
  return true;
}

void EmitPinChange(CDev_Parent& dev, int mask, IrqEnable irq) {
  // With no pin selected, neither the PCI line nor the interrupt enable is written.
  if (mask == 0) return;
  const FuncHeader h("void port_init()");
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("Set pin change interrupt", h, nullptr);
  AddCodeLine("enable PCI port", h, Fmt("PCI = 0x%02X;", mask & 0xFF));
  EmitIrqEnable(dev, h, irq, "enable PCI interrupt");
}

}  // namespace common
