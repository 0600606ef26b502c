/*
 * Handles a single SPI whose pins are enabled one by one in a status register: its saved record,
 * its grid items, their edits and its init code. One PinEnableSpi record passes through all of
 * these steps, while PinEnableSpiPart supplies the register names, pins and interrupt of the part.
 * Edits are matched by label, but the refresh finds items by position, so the order in which they
 * are added matters.
 */
#include "devices/blocks/spi/PinEnableSpi.h"

#include "devices/blocks/spi/SpiControl.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {

const char* const kMode[] = {"Slave", "Master"};
const char* const kBitOrder[] = {"LSB first", "MSB first"};
const char* const kEdge[] = {"Sample(R), Setup(F)", "Sample(F), Setup(R)", "Setup(R), Sample(F)",
                             "Setup(F), Sample(R)"};
const char* const kSpeed[] = {"fx/2", "fx/4", "fx/8", "fx/16", "fx/32", "fx/64", "fx/128"};
// Counted from 0 in the order AddPinEnableSpiItems adds them: use, interrupt, mode, bit order,
// edge, speed. The optional two-pin item comes later and so does not move it.
constexpr int kSpeedItem = 5;

}  // namespace

void ReadPinEnableSpi(PinEnableSpi& s, const CDataReader* in) {
  if (!in) return;
  in->ForEach("SPI", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d",
               {s.use, s.interrupt, s.master, s.msbFirst, s.edge, s.speed, s.twoPin, s.ssPin, s.tx, s.rx});
  });
  // Out-of-range choices fall back to the first entry, so a stored speed of 7 becomes 0, "fx/2".
  s.edge = ClampIndex(s.edge, 4, 0);
  s.speed = ClampIndex(s.speed, 7, 0);
}

void WritePinEnableSpi(const PinEnableSpi& s, CDataWriter* out) {
  if (!out) return;
  out->Printf("SPI %d %d %d %d %d %d %d %d %d %d\n", s.use, s.interrupt, s.master, s.msbFirst, s.edge, s.speed,
              s.twoPin, s.ssPin, s.tx, s.rx);
}

void BuildPinEnableSpiGroup(CDev_Parent& dev, CPropertyGrid* grid, const PinEnableSpi& s) {
  CGridProperty* g = AddCollapsedGroup(grid, "SPI interface");
  if (!g) return;
  AddPinEnableSpiItems(dev, g, s);
}

void AddPinEnableSpiItems(CDev_Parent& dev, CGridProperty* g, const PinEnableSpi& s) {
  AddPinEnableSpiItems(dev, g, s, true);
}

void AddPinEnableSpiItems(CDev_Parent& dev, CGridProperty* g, const PinEnableSpi& s, bool twoPinItem) {
  dev.AddUseProperty(g, s.use);
  dev.AddEnableProperty("Interrupt", g, s.interrupt);
  dev.AddComboProperty(g, s.master ? 1 : 0, kMode, "Mode", "One of: Slave or Master");
  dev.AddComboProperty(g, s.msbFirst ? 1 : 0, kBitOrder, "Bit order", "One of: MSB or LSB first");
  dev.AddComboProperty(g, ClampIndex(s.edge, 4, 0), kEdge, "Leading/Trailing edge", "Select (R)ising or (F)alling");
  dev.AddComboProperty(g, ClampIndex(s.speed, 7, 0), kSpeed, "Speed", "Select interface speed, fx is system clock");
  if (twoPinItem) dev.AddEnableProperty("2pin in master mode", g, s.twoPin);
  dev.AddEnableProperty("SS pin", g, s.ssPin);
  dev.AddEnableProperty("Tx) transmission", g, s.tx);
  dev.AddEnableProperty("Rx) reception", g, s.rx);
}

// True means the edit belonged to this group, even if no label matched, so the caller can stop
// looking. A null item or one without a parent gives false.
bool StorePinEnableSpiEdit(PinEnableSpi& s, const CGridProperty* prop) {
  if (!prop || !prop->GetParent() || !EqualsNoCase(prop->GetParent()->GetName(), "SPI interface")) return false;
  StorePinEnableSpiItem(s, prop);
  return true;
}

void StorePinEnableSpiItem(PinEnableSpi& s, const CGridProperty* prop) {
  const int k = CDev_Parent::GetComboIndex(prop);
  const bool on = k == 1;
  // Use and interrupt are dealt with first, and the return keeps them out of the label chain.
  if (StoreUseOrInterrupt(prop, s.use, s.interrupt)) return;
  if (IsNamed(prop, "Mode")) s.master = on;
  else if (IsNamed(prop, "Bit order")) s.msbFirst = on;
  else if (IsNamed(prop, "Leading/Trailing edge")) s.edge = k;
  else if (IsNamed(prop, "Speed")) s.speed = k;
  else if (IsNamed(prop, "2pin in master mode")) s.twoPin = on;
  else if (IsNamed(prop, "SS pin")) s.ssPin = on;
  else if (IsNamed(prop, "Tx) transmission")) s.tx = on;
  else if (IsNamed(prop, "Rx) reception")) s.rx = on;
}

void ShowPinEnableSpiGroup(CGridProperty* group, const PinEnableSpi& s, const PinEnableSpiPart& part) {
  ShowOption(SubItem(group, 0), s.use ? 1 : 0);
  // A slave takes its clock from the master, so the speed is either hidden or greyed out, as the
  // part prefers.
  if (part.hideSlaveSpeed) ShowItem(group, kSpeedItem, s.master);
  else EnableItem(group, kSpeedItem, s.master);
}

void EmitPinEnableSpiInit(CDev_Parent& dev, const PinEnableSpi& s, const PinEnableSpiPart& part) {
  if (!s.use) return;
  const FuncHeader h("void SPI_init()");
  OpenInitFunction(h, "initialize SPI interface");
  EmitPinEnableSpiLines(dev, h, s, part);
  // Comes after the register lines, so the generated code sets up the SPI before it enables the
  // interrupt.
  if (s.interrupt) EmitIrqEnable(dev, h, part.irq, "Enable SPI interrupt");
}

void EmitPinEnableSpiLines(CDev_Parent& dev, const FuncHeader& h, const PinEnableSpi& s, const PinEnableSpiPart& part) {
  AddCodeLine("setting", h, Fmt("%s = 0x%02X;", part.control, SpiControlValue(s.msbFirst, s.edge, s.master, s.speed)));
  // Each enabled signal adds its status bit and claims its pin in one step, so the two cannot
  // disagree. SS, Tx and Rx together give 0x07, and two-pin mode makes it 0x0F.
  int status = s.twoPin ? 0x08 : 0;
  if (s.ssPin) {
    status |= 0x04;
    dev.RequirePinFunction(part.ssPin, "SPI");
  }
  if (s.tx) {
    status |= 0x02;
    dev.RequirePinFunction(part.misoPin, "SPI");
  }
  if (s.rx) {
    status |= 0x01;
    dev.RequirePinFunction(part.mosiPin, "SPI");
  }
  // The clock pin is claimed unconditionally, as it has no enable bit here and both master and
  // slave need it.
  dev.RequirePinFunction(part.clockPin, "SPI");
  AddCodeLine("pin enable", h, Fmt("%s = 0x%02X;", part.status, status));
}

}  // namespace common
