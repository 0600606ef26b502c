/*
 * Moves the settings of an SPI block between the project record, the property grid and the fields.
 * Store finds a field by the item names that Build uses, and Show depends on the order of Build's
 * items, so the three must change together. Read and Write likewise share one field order.
 */
#include "devices/common/PlainSpiBlock.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {

const char* const kSlaveMaster[] = {"Slave", "Master"};
const char* const kBitOrder[] = {"LSB first", "MSB first"};
const char* const kEdges[] = {"Sample(R), Setup(F)", "Sample(F), Setup(R)", "Setup(R), Sample(F)",
                              "Setup(F), Sample(R)"};
const char* const kSpeeds[] = {"fx/2", "fx/4", "fx/8", "fx/16", "fx/32", "fx/64", "fx/128"};

}  // namespace

bool PlainSpi::Read(const CDataReader* in) {
  if (!in) return false;
  // Without an SPI record the fields keep their values and the result is still true; false only
  // means that there was no reader.
  in->ForEach("SPI", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d",
               {use, interrupt, master, msbFirst, edge, speed, twoPin, ssPin, transmit, receive});
  });
  // Both values choose from the lists above, of four and seven entries, so a number from the
  // record is limited first.
  edge = ClampIndex(edge, 4, 0);
  speed = ClampIndex(speed, 7, 0);
  return true;
}

bool PlainSpi::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("SPI %d %d %d %d %d %d %d %d %d %d\n", use, interrupt, master, msbFirst, edge, speed, twoPin, ssPin,
              transmit, receive);
  return true;
}

void PlainSpi::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "SPI interface");
  if (!g) return;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  dev.AddComboProperty(g, master ? 1 : 0, kSlaveMaster, "Mode", "One of: Slave or Master");
  dev.AddComboProperty(g, msbFirst ? 1 : 0, kBitOrder, "Bit order", "One of: MSB or LSB first");
  dev.AddComboProperty(g, ClampIndex(edge, 4, 0), kEdges, "Leading/Trailing edge", "Select (R)ising or (F)alling");
  dev.AddComboProperty(g, ClampIndex(speed, 7, 0), kSpeeds, "Speed", "Select interface speed, fx is system clock");
  dev.AddEnableProperty("2pin in master mode", g, twoPin);
  dev.AddEnableProperty("SS pin", g, ssPin);
  dev.AddEnableProperty("Tx) transmission", g, transmit);
  dev.AddEnableProperty("Rx) reception", g, receive);
}

// On a two-way item, option 1 means on. Edge and speed keep the option index itself, so "fx/8" is
// stored as 2. An unknown name changes nothing.
void PlainSpi::Store(const CGridProperty* prop) {
  const int option = CDev_Parent::GetComboIndex(prop);
  const bool on = option == 1;
  if (IsNamed(prop, "Use or not")) use = on;
  else if (IsNamed(prop, "Interrupt")) interrupt = on;
  else if (IsNamed(prop, "Mode")) master = on;
  else if (IsNamed(prop, "Bit order")) msbFirst = on;
  else if (IsNamed(prop, "Leading/Trailing edge")) edge = option;
  else if (IsNamed(prop, "Speed")) speed = option;
  else if (IsNamed(prop, "2pin in master mode")) twoPin = on;
  else if (IsNamed(prop, "SS pin")) ssPin = on;
  else if (IsNamed(prop, "Tx) transmission")) transmit = on;
  else if (IsNamed(prop, "Rx) reception")) receive = on;
}

// Position 5 is the speed, counting "Use or not" as 0; it is shown in master mode only.
void PlainSpi::Show(CGridProperty* group) const { ShowItem(group, 5, master); }

}  // namespace common
