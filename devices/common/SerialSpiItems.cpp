/*
 * Carries the settings of SPI channels between the data file's records, the property grid and the
 * caller's array. The choice lists give the stored numbers their meaning: an item's index goes
 * into the settings and the record unchanged. Records are read without range checks, so
 * MakeSpiSafe has to run before BuildSpiChannel uses the indexes to pick list entries.
 */
#include "devices/common/SerialSpiItems.h"

#include "framework/DeviceKit.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kMode[] = {"Slave", "Master"};
// The index is the stored interruptSource, so reordering the entries would change the meaning of
// existing data files. The list length is repeated as 4 in MakeSpiSafe.
const char* const kSpiInterrupt[] = {"Disable", "use Rx", "use Tx", "use Rx, Tx"};
const char* const kBitOrder[] = {"LSB first", "MSB first"};
// The index is the stored edgeMode; its length too is repeated in MakeSpiSafe.
const char* const kSpiEdge[] = {"Sample(R), Setup(F)", "Sample(F), Setup(R)", "Setup(R), Sample(F)",
                                "Setup(F), Sample(R)"};
}  // namespace

void ReadSpiRecords(std::span<SerialSpiSettings> spi, const CDataReader* in) {
  if (!in) return;
  in->ForEach("SPI", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(spi.size())) return;
    SerialSpiSettings& s = spi[static_cast<size_t>(n)];
    // The fields must stay in the order WriteSpiRecords prints them, with the speed last. The
    // reserved number is read only so that it can be written back unchanged.
    ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d %d %lf",
               {n, s.use, s.interruptSource, s.master, s.msbFirst, s.edgeMode, s.reserved, s.twoPinMaster, s.ssPin,
                s.txEnable, s.rxEnable, s.speedHz});
  });
}

void WriteSpiRecords(std::span<const SerialSpiSettings> spi, CDataWriter* out) {
  if (!out) return;
  for (size_t n = 0; n < spi.size(); ++n) {
    const SerialSpiSettings& s = spi[n];
    out->Printf("SPI%d %d %d %d %d %d %d %d %d %d %d %lf\n", static_cast<int>(n), s.use, s.interruptSource, s.master,
                s.msbFirst, s.edgeMode, s.reserved, s.twoPinMaster, s.ssPin, s.txEnable, s.rxEnable, s.speedHz);
  }
}

// Only the two list indexes are limited here; the speed passes through as read.
void MakeSpiSafe(SerialSpiSettings& s) {
  s.interruptSource = ClampIndex(s.interruptSource, 4, 0);
  s.edgeMode = ClampIndex(s.edgeMode, 4, 0);
}

void BuildSpiChannel(CDev_Parent& dev, CGridProperty* parent, int n, const SerialSpiSettings& s, bool useItem) {
  CGridProperty* g = AddCollapsedSubGroup(parent, n < 0 ? std::string("SPI") : Fmt("SPI%d", n));
  if (useItem) dev.AddUseProperty(g, s.use);
  dev.AddComboProperty(g, s.interruptSource, kSpiInterrupt, "Interrupt", "Select interrupt source");
  dev.AddComboProperty(g, s.master ? 1 : 0, kMode, "Mode", "One of: Slave or Master");
  dev.AddComboProperty(g, s.msbFirst ? 1 : 0, kBitOrder, "Bit order", "One of: MSB or LSB first");
  dev.AddComboProperty(g, s.edgeMode, kSpiEdge, "Leading/Trailing edge", "Select (R)ising or (F)alling");
  AddTextProperty(g, "Speed (Hz)", Fmt("%.6lf", s.speedHz), "Specifies the I/F frequency");
  dev.AddEnableProperty("2pin in master mode", g, s.twoPinMaster);
  dev.AddEnableProperty("SS pin", g, s.ssPin);
  dev.AddEnableProperty("Tx) transmission", g, s.txEnable);
  dev.AddEnableProperty("Rx) reception", g, s.rxEnable);
}

void StoreSpiChannelEdit(SerialSpiSettings& s, const CGridProperty* prop) {
  auto is = [&](const char* name) { return IsNamed(prop, name); };
  const int index = CDev_Parent::GetComboIndex(prop);
  // Index 1 means on for the two-way items, which fits the lists above: "Master" and "MSB first"
  // are both second entries. The interrupt and edge items have four entries and store the index
  // itself.
  const bool on = index == 1;
  double v = 0;
  if (is("Use or not")) s.use = on;
  else if (is("Interrupt")) s.interruptSource = index;
  else if (is("Mode")) s.master = on;
  else if (is("Bit order")) s.msbFirst = on;
  else if (is("Leading/Trailing edge")) s.edgeMode = index;
  else if (is("Speed (Hz)") && ParseLeadingDouble(prop->GetValue(), v)) s.speedHz = v;
  else if (is("2pin in master mode")) s.twoPinMaster = on;
  else if (is("SS pin")) s.ssPin = on;
  else if (is("Tx) transmission")) s.txEnable = on;
  else if (is("Rx) reception")) s.rxEnable = on;
}

}  // namespace common
