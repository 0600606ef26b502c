/*
 * Carries the channel arrays of a device between its saved records, the property grid and the
 * generated code. Read functions fill the arrays from numbered records, Add and Build functions
 * lay out one sub-group per channel whose pin exists, and Store functions take an edited item back
 * by its label. Fit functions then replace a requested rate with the one the search returns, so
 * they belong before the Show functions, which print those fields, and before the SPI register
 * output, which needs the divider. Show functions address items by position, so the item enums and
 * the Add order must change together.
 */
#include "devices/blocks/serial/UsiChannelBlocks.h"

#include "devices/kit/Searches.h"
#include "platform/Text.h"

namespace common {

namespace {

const char* const kDetection[] = {"edge RISING", "edge FALLING", "edge BOTH"};
// Holds a span over kDetection, not a copy, so the array has to live as long as this object. The
// position in the list is the number kept in the record: 0 rising, 1 falling, 2 both.
const ExtIntDetections kEdgeDetections{kDetection, "One of: rising, falling, both edge"};
const char* const kSlaveMaster[] = {"Slave", "Master"};
const char* const kOperation[] = {"Async. UART", "Sync. UART"};
const char* const kParity[] = {"Nothing", "Even", "Odd"};
// The index works as two bits as well as a list position: 1 is Rx, 2 is Tx and 3 is both, so
// reordering the texts would change what saved records mean.
const char* const kSpiInterrupts[] = {"Disable", "use Rx", "use Tx", "use Rx, Tx"};
const char* const kSpiOrders[] = {"LSB first", "MSB first"};
const char* const kSpiEdges[] = {"Sample(R), Setup(F)", "Sample(F), Setup(R)", "Setup(R), Sample(F)",
                                "Setup(F), Sample(R)"};
const char* const kSpiDividers[] = {"fx/2", "fx/4", "fx/8", "fx/16", "fx/32", "fx/64", "fx/128"};

// Where the refresh finds the items of a channel's sub-group, as the Add/Build functions below
// place them.
enum I2cItem { kI2cUse, kI2cInterrupt, kI2cMode, kI2cAddress, kI2cScl, kI2cDuty };
// The refresh hides "Operation" on plain UARTs instead of the build leaving it out, so kUartBaud
// is the same position for both kinds of channel.
enum UartItem { kUartUse, kUartRx, kUartTx, kUartOperation, kUartBaud };
// kSpiSpeed stands for two different items: the typed frequency of a USI channel or the divider
// choice of a plain SPI. AddSpiChannelItems adds exactly one of them at this place, which keeps
// the later positions equal for both kinds.
enum SpiItem { kSpiUse, kSpiInterrupt, kSpiMode, kSpiOrder, kSpiEdge, kSpiSpeed, kSpiTwoPin, kSpiSs, kSpiTx, kSpiRx };

// Six decimals, as the writers use for their real fields, so the grid shows the digits that are
// saved: 9600 becomes "9600.000000".
std::string Real(double v) { return Fmt("%.6lf", v); }

// True for the second choice of a two-way list, so each such list must put its "on" meaning
// second: Master after Slave, Sync. after Async.
bool Flag(const CGridProperty* prop) { return CDev_Parent::GetComboIndex(prop) == 1; }

// Signed on purpose: channel numbers are int and may be negative until checked, and comparing them
// with a size_t would turn -1 into a huge value.
int Count(size_t size) { return static_cast<int>(size); }

}  // namespace

// With a count of 2, a rest of "1 ..." gives 1, while "2 ...", "-1 ..." and text without a number
// all give -1. The readers skip a record on -1, so a file with more channels than the part has
// cannot index past the array.
int RecordChannel(std::string_view rest, int count) {
  int n = -1;
  if (ScanRecord(rest, "%d", {n}) != 1) return -1;
  return (n >= 0 && n < count) ? n : -1;
}

bool ReadTypedDouble(const CGridProperty* item, double& out, TypedNumber typed) {
  return typed == TypedNumber::Whole ? ReadItemDouble(item, out) : ReadItemLeadingDouble(item, out);
}

// The Leading way scans into a local first, so `out` keeps its old value when the item is null or
// its text does not start with a number. "8 bits" yields 8.
bool ReadTypedInt(const CGridProperty* item, int& out, TypedNumber typed) {
  if (typed == TypedNumber::Whole) return ReadItemInt(item, out);
  int v = 0;
  if (!item || ScanRecord(item->GetValue(), "%d", {v}) != 1) return false;
  out = v;
  return true;
}

// ---- External interrupts --------------------------------------------------------------------

void ReadEdgeExtInts(const CDataReader* in, std::span<EdgeExtInt> ext) { ReadEdgeExtInts(in, ext, kEdgeDetections); }

void ReadEdgeExtInts(const CDataReader* in, std::span<EdgeExtInt> ext, const ExtIntDetections& detections) {
  if (!in) return;
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    // The number has to be known before the main scan, because the scan writes straight into the
    // fields of the chosen entry. Should a number occur twice, the later record is scanned over
    // the earlier one.
    int n = RecordChannel(rest, Count(ext.size()));
    if (n < 0) return;
    // Takes the channel number a second time, since the full scan starts at the beginning of the
    // same text. The other readers do likewise.
    int skip = 0;
    EdgeExtInt& e = ext[n];
    ScanRecord(rest, "%d %d %d %d", {skip, e.use, e.interrupt, e.edge});
    // With three options, a stored 3 becomes 0. The limit comes from the part's own list, so a
    // part that also detects levels keeps its higher indices.
    e.edge = ClampIndex(e.edge, Count(detections.options.size()), 0);
  });
}

void WriteEdgeExtInts(CDataWriter* out, std::span<const EdgeExtInt> ext) {
  if (!out) return;
  // Every entry is written, including those whose pin the package lacks, so their settings survive
  // a save although the grid does not show them.
  for (int n = 0; n < Count(ext.size()); ++n)
    out->Printf("EXTINT%d %d %d %d\n", n, ext[n].use, ext[n].interrupt, ext[n].edge);
}

void AddEdgeExtInt(CDev_Parent& dev, CGridProperty* group, const std::string& name, const EdgeExtInt& e) {
  AddEdgeExtInt(dev, group, name, e, kEdgeDetections);
}

void AddEdgeExtInt(CDev_Parent& dev, CGridProperty* group, const std::string& name, const EdgeExtInt& e,
                   const ExtIntDetections& detections) {
  // A result below 1 means the package has no such pin, and then no sub-group appears at all.
  if (dev.FindPinByName(name) < 1) return;
  CGridProperty* s = AddCollapsedSubGroup(group, name);
  dev.AddUseProperty(s, e.use);
  dev.AddEnableProperty("Interrupt", s, e.interrupt);
  // Clamped here as well as in the reader, so an entry set in some other way still selects an
  // existing choice.
  dev.AddComboProperty(s, ClampIndex(e.edge, Count(detections.options.size()), 0), detections.options, "Detection",
                       detections.help);
}

void BuildEdgeExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const EdgeExtInt> ext) {
  BuildEdgeExtIntGroup(dev, grid, ext, kEdgeDetections);
}

void BuildEdgeExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const EdgeExtInt> ext,
                          const ExtIntDetections& detections) {
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. interrupt");
  for (int n = 0; n < Count(ext.size()); ++n) AddEdgeExtInt(dev, g, Fmt("EINT%d", n), ext[n], detections);
}

// Items are told apart by label alone, so these texts must match the ones AddEdgeExtInt gives.
// Unlike the Store functions for the I2C, UART and SPI channels, this one also takes "Use or not",
// as no other function competes for the input here.
void StoreEdgeExtIntItem(EdgeExtInt& e, const CGridProperty* prop) {
  if (IsNamed(prop, "Use or not")) e.use = Flag(prop);
  else if (IsNamed(prop, "Interrupt")) e.interrupt = Flag(prop);
  else if (IsNamed(prop, "Detection")) e.edge = CDev_Parent::GetComboIndex(prop);
}

// ---- I2C channels ---------------------------------------------------------------------------

void ReadI2cChannels(const CDataReader* in, std::span<I2cChannel> channels) {
  if (!in) return;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    int n = RecordChannel(rest, Count(channels.size()));
    if (n < 0) return;
    int skip = 0;
    I2cChannel& c = channels[n];
    // The record holds the duty before the frequency, the reverse of the order in the grid.
    // WriteI2cChannels uses the same order, and swapping one side alone would exchange the two
    // values on reload.
    ScanRecord(rest, "%d %d %d %d %d %lf %lf", {skip, c.use, c.interrupt, c.master, c.address, c.highDuty, c.sclHz});
  });
}

void WriteI2cChannels(CDataWriter* out, std::span<const I2cChannel> channels) {
  if (!out) return;
  for (int n = 0; n < Count(channels.size()); ++n) {
    const I2cChannel& c = channels[n];
    out->Printf("I2C%d %d %d %d %d %lf %lf\n", n, c.use, c.interrupt, c.master, c.address, c.highDuty, c.sclHz);
  }
}

void BuildI2cChannelGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const I2cChannel> channels) {
  CGridProperty* g = AddCollapsedGroup(grid, "I2C interface");
  for (int n = 0; n < Count(channels.size()); ++n) {
    // Skips the channel but keeps counting, so sub-group names follow the array index. With only
    // SCL1 present, the group's first sub-group is "I2C1", which is why ShowI2cChannels goes by
    // name and not by position.
    if (dev.FindPinByName(Fmt("SCL%d", n)) < 1) continue;
    AddI2cChannelItems(dev, AddCollapsedSubGroup(g, Fmt("I2C%d", n)), channels[n]);
  }
}

// The order of these calls is the order of I2cItem. Both mode-dependent sets, the slave address
// and the master clock, are added whatever the mode, and ShowI2cChannel picks the visible ones.
void AddI2cChannelItems(CDev_Parent& dev, CGridProperty* s, const I2cChannel& c) {
  dev.AddUseProperty(s, c.use);
  dev.AddEnableProperty("Interrupt", s, c.interrupt);
  dev.AddComboProperty(s, c.master ? 1 : 0, kSlaveMaster, "Mode", "One of: Slave or Master");
  AddTextProperty(s, "Address (even only)", Fmt("0x%02X", c.address & 0xFF), "Specifies the I2C slave address");
  AddTextProperty(s, "SCLK Freq. (Hz)", Real(c.sclHz), "Specifies the timer or PWM frequency");
  AddTextProperty(s, "SCLK High duty (%)", Real(c.highDuty), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

void StoreI2cChannelItem(I2cChannel& c, const CGridProperty* prop, TypedNumber typed) {
  int v = 0;
  double d = 0;
  // The address and duty tests also include the parse, so unreadable text falls through the chain
  // and leaves the field alone. Masking with 0xFE drops bit 0, which I2C uses for read or write:
  // 0x51 is stored as 0x50. The duty goes through `d` so that it can be limited to 0..100 before
  // it is stored.
  if (IsNamed(prop, "Interrupt")) c.interrupt = Flag(prop);
  else if (IsNamed(prop, "Mode")) c.master = Flag(prop);
  else if (IsNamed(prop, "Address (even only)") && ReadHexItem(prop, v)) c.address = v & 0xFE;
  else if (IsNamed(prop, "SCLK Freq. (Hz)")) ReadTypedDouble(prop, c.sclHz, typed);
  else if (IsNamed(prop, "SCLK High duty (%)") && ReadTypedDouble(prop, d, typed)) c.highDuty = ClampReal(d, 0.0, 100.0);
}

void ShowI2cChannels(CGridProperty* group, std::span<const I2cChannel> channels) {
  if (!group) return;
  for (int k = 0; k < group->GetSubItemsCount(); ++k) {
    CGridProperty* s = group->GetSubItem(k);
    // The 3 is the length of "I2C", where the channel digit starts. A sub-group whose name gives
    // no valid channel is left untouched.
    int n = ChannelDigit(s->GetName(), 3, Count(channels.size()));
    if (n >= 0) ShowI2cChannel(s, channels[n]);
  }
}

// Writes the texts back from the record, so a typed odd address or a frequency changed by the fit
// shows its real value. The address is visible for a slave, the clock frequency and duty for a
// master.
void ShowI2cChannel(CGridProperty* s, const I2cChannel& c) {
  ShowOption(SubItem(s, kI2cUse), c.use ? 1 : 0);
  SetItemText(s, kI2cAddress, Fmt("0x%02X", c.address & 0xFF));
  ShowItem(s, kI2cAddress, !c.master);
  SetItemText(s, kI2cScl, Real(c.sclHz));
  SetItemText(s, kI2cDuty, Real(c.highDuty));
  ShowItem(s, kI2cScl, c.master);
  ShowItem(s, kI2cDuty, c.master);
}

// The requested frequency and duty are overwritten with the fitted ones, and the two counts are
// stored beside them. A later call, for example after a clock change, therefore starts from the
// fitted values and not from what was first typed.
void FitI2cChannel(I2cChannel& c, double fx, SplitOrder order) {
  SclFit r = FitScl(fx, c.sclHz, c.highDuty, order);
  c.sclHz = r.sclHz;
  c.lowCount = r.lowCount;
  c.highCount = r.highCount;
  c.highDuty = r.highDuty;
}

// ---- UART channels --------------------------------------------------------------------------

void ReadUartChannels(const CDataReader* in, std::span<UartChannel> channels, int syncChannels) {
  if (!in) return;
  in->ForEach("UART", [&](std::string_view rest, std::string_view) {
    int n = RecordChannel(rest, Count(channels.size()));
    if (n < 0) return;
    int skip = 0;
    UartChannel& u = channels[n];
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %d",
               {skip, u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baud, u.parity, u.dataBits, u.stopBits});
    // The baud search clears it anyway, but the hidden "Operation" item is built from the flag as
    // read: kept until then, it would show "Sync." until the save that drops it.
    if (n >= syncChannels) u.sync = false;
  });
}

void WriteUartChannels(CDataWriter* out, std::span<const UartChannel> channels) {
  if (!out) return;
  for (int n = 0; n < Count(channels.size()); ++n) {
    const UartChannel& u = channels[n];
    out->Printf("UART%d %d %d %d %d %lf %d %d %d\n", n, u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baud, u.parity,
                u.dataBits, u.stopBits);
  }
}

void BuildUartChannelGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const UartChannel> channels,
                           bool lockBitCounts) {
  CGridProperty* g = AddCollapsedGroup(grid, "UART interface");
  for (int n = 0; n < Count(channels.size()); ++n) {
    // The loop index stays tied to the array even when a channel is skipped, as ShowUartChannels
    // later derives the channel from the digit in the sub-group's name.
    if (dev.FindPinByName(Fmt("RxD%d", n)) < 1) continue;
    const UartChannel& u = channels[n];
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("UART%d", n));
    dev.AddUseProperty(s, u.use);
    dev.AddEnableProperty("Rx interrupt", s, u.rxInterrupt);
    dev.AddEnableProperty("Tx interrupt", s, u.txInterrupt);
    dev.AddComboProperty(s, u.sync ? 1 : 0, kOperation, "Operation", "One of: Async. or Sync. UART");
    AddTextProperty(s, "Baudrate", Real(u.baud), "Specifies the communication speed");
    dev.AddComboProperty(s, ClampIndex(u.parity, 3, 0), kParity, "Parity", "One of: Nothing, Even, Odd");
    CGridProperty* data = AddSpinProperty(s, "Data bit count", u.dataBits, 5, 9, "Specifies the data bit length");
    CGridProperty* stop = AddSpinProperty(s, "Stop bit count", u.stopBits, 1, 2, "Specifies the stop bit length");
    // The two spins are checked for null before they are locked, because the add call may yield no
    // item.
    if (lockBitCounts) {
      if (data) data->AllowEdit(false);
      if (stop) stop->AllowEdit(false);
    }
  }
}

void StoreUartChannelItem(UartChannel& u, const CGridProperty* prop, TypedNumber typed, BitCountEdit bits) {
  int v = 0;
  // For a typed 10 data bits, Clamp stores 9 and KeepOutside leaves the old count. Text that
  // cannot be read changes nothing in either case.
  auto takeBits = [&](int& field, int lo, int hi) {
    if (!ReadTypedInt(prop, v, typed)) return;
    if (bits == BitCountEdit::Clamp) field = ClampInt(v, lo, hi);
    else if (v >= lo && v <= hi) field = v;
  };
  if (IsNamed(prop, "Rx interrupt")) u.rxInterrupt = Flag(prop);
  else if (IsNamed(prop, "Tx interrupt")) u.txInterrupt = Flag(prop);
  else if (IsNamed(prop, "Operation")) u.sync = Flag(prop);
  else if (IsNamed(prop, "Baudrate")) ReadTypedDouble(prop, u.baud, typed);
  else if (IsNamed(prop, "Parity")) u.parity = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Data bit count")) takeBits(u.dataBits, 5, 9);
  else if (IsNamed(prop, "Stop bit count")) takeBits(u.stopBits, 1, 2);
}

void ShowUartChannels(CGridProperty* group, std::span<const UartChannel> channels, int usiChannels) {
  if (!group) return;
  for (int k = 0; k < group->GetSubItemsCount(); ++k) {
    CGridProperty* s = group->GetSubItem(k);
    int n = ChannelDigit(s->GetName(), 4, Count(channels.size()));
    if (n < 0) continue;
    // Hidden on every refresh and not shown again here, since whether a channel sits on a USI
    // depends on its number alone.
    if (n >= usiChannels) ShowItem(s, kUartOperation, false);
    SetItemText(s, kUartBaud, Real(channels[n].baud));
    ShowOption(SubItem(s, kUartUse), channels[n].use ? 1 : 0);
  }
}

void FitUartChannel(UartChannel& u, double fx, bool usi) {
  // Must come before the choice of search: a leftover flag would send a plain UART through the
  // synchronous one and give it a wrong count.
  if (!usi) u.sync = false;
  UartFit r = u.sync ? FitUartSync(fx, u.baud) : FitUartAsync(fx, u.baud);
  u.baudValue = r.value;
  u.doubleSpeed = r.doubleSpeed;
  u.baud = r.baud;
}

// ---- SPI channels ---------------------------------------------------------------------------

void ReadSpiChannels(const CDataReader* in, std::span<SpiChannel> channels, bool withSpeedIndex) {
  if (!in) return;
  in->ForEach("SPI", [&](std::string_view rest, std::string_view) {
    int n = RecordChannel(rest, Count(channels.size()));
    if (n < 0) return;
    int skip = 0;
    SpiChannel& s = channels[n];
    // The two layouts differ by one integer after the edge. Reader and writer must be given the
    // same `withSpeedIndex`; otherwise the speed index would land in `twoPin` and every later
    // field would shift by one.
    if (withSpeedIndex)
      ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d %d %lf",
                 {skip, s.use, s.interrupt, s.master, s.msbFirst, s.edge, s.speedIndex, s.twoPin, s.ssPin, s.txEnable,
                  s.rxEnable, s.speedHz});
    else
      ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d %lf",
                 {skip, s.use, s.interrupt, s.master, s.msbFirst, s.edge, s.twoPin, s.ssPin, s.txEnable, s.rxEnable,
                  s.speedHz});
  });
}

void WriteSpiChannels(CDataWriter* out, std::span<const SpiChannel> channels, bool withSpeedIndex) {
  if (!out) return;
  for (int n = 0; n < Count(channels.size()); ++n) {
    const SpiChannel& s = channels[n];
    if (withSpeedIndex)
      out->Printf("SPI%d %d %d %d %d %d %d %d %d %d %d %lf\n", n, s.use, s.interrupt, s.master, s.msbFirst, s.edge,
                  s.speedIndex, s.twoPin, s.ssPin, s.txEnable, s.rxEnable, s.speedHz);
    else
      out->Printf("SPI%d %d %d %d %d %d %d %d %d %d %lf\n", n, s.use, s.interrupt, s.master, s.msbFirst, s.edge,
                  s.twoPin, s.ssPin, s.txEnable, s.rxEnable, s.speedHz);
  }
}

// The sub-group is returned so that the caller can go on with it; nullptr tells that the pin is
// missing and nothing was added.
CGridProperty* AddSpiChannel(CDev_Parent& dev, CGridProperty* group, int n, const SpiChannel& p, bool usi) {
  if (dev.FindPinByName(Fmt("MiSo%d", n)) < 1) return nullptr;
  CGridProperty* s = AddCollapsedSubGroup(group, Fmt("SPI%d", n));
  AddSpiChannelItems(dev, s, p, usi);
  return s;
}

void AddSpiChannelItems(CDev_Parent& dev, CGridProperty* s, const SpiChannel& p, bool usi) {
  dev.AddUseProperty(s, p.use);
  // Both branches add one item labelled "Interrupt" at the same position, so the Store function
  // handles them alike: a USI channel yields 0 to 3, a plain one 0 or 1.
  if (usi)
    dev.AddComboProperty(s, ClampIndex(p.interrupt, 4, 0), kSpiInterrupts, "Interrupt", "Select interrupt source");
  else
    dev.AddEnableProperty("Interrupt", s, p.interrupt != 0);
  dev.AddComboProperty(s, p.master ? 1 : 0, kSlaveMaster, "Mode", "One of: Slave or Master");
  dev.AddComboProperty(s, p.msbFirst ? 1 : 0, kSpiOrders, "Bit order", "One of: MSB or LSB first");
  dev.AddComboProperty(s, ClampIndex(p.edge, 4, 0), kSpiEdges, "Leading/Trailing edge", "Select (R)ising or (F)alling");
  if (usi)
    AddTextProperty(s, "Speed (Hz)", Real(p.speedHz), "Specifies the I/F frequency");
  else
    dev.AddComboProperty(s, ClampIndex(p.speedIndex, 7, 0), kSpiDividers, "Speed",
                         "Select interface speed, fx is system clock");
  dev.AddEnableProperty("2pin in master mode", s, p.twoPin);
  dev.AddEnableProperty("SS pin", s, p.ssPin);
  dev.AddEnableProperty("Tx) transmission", s, p.txEnable);
  dev.AddEnableProperty("Rx) reception", s, p.rxEnable);
}

void StoreSpiChannelItem(SpiChannel& s, const CGridProperty* prop, TypedNumber typed) {
  const int index = CDev_Parent::GetComboIndex(prop);
  // "Speed (Hz)" and "Speed" are separate labels because they feed separate fields: the typed
  // frequency of a USI channel and the divider index of a plain SPI.
  if (IsNamed(prop, "Interrupt")) s.interrupt = index;
  else if (IsNamed(prop, "Mode")) s.master = index == 1;
  else if (IsNamed(prop, "Bit order")) s.msbFirst = index == 1;
  else if (IsNamed(prop, "Leading/Trailing edge")) s.edge = index;
  else if (IsNamed(prop, "Speed (Hz)")) ReadTypedDouble(prop, s.speedHz, typed);
  else if (IsNamed(prop, "Speed")) s.speedIndex = index;
  else if (IsNamed(prop, "2pin in master mode")) s.twoPin = index == 1;
  else if (IsNamed(prop, "SS pin")) s.ssPin = index == 1;
  else if (IsNamed(prop, "Tx) transmission")) s.txEnable = index == 1;
  else if (IsNamed(prop, "Rx) reception")) s.rxEnable = index == 1;
}

void ShowSpiChannels(CGridProperty* group, std::span<const SpiChannel> channels, int usiChannels) {
  if (!group) return;
  for (int k = 0; k < group->GetSubItemsCount(); ++k) {
    CGridProperty* s = group->GetSubItem(k);
    int n = ChannelDigit(s->GetName(), 3, Count(channels.size()));
    if (n >= 0) ShowSpiChannel(s, channels[n], n < usiChannels);
  }
}

void ShowSpiChannel(CGridProperty* s, const SpiChannel& p, bool usi) {
  ShowOption(SubItem(s, kSpiUse), p.use ? 1 : 0);
  // A slave is clocked by its master, so it has no speed of its own to choose.
  ShowItem(s, kSpiSpeed, p.master);
  if (usi) SetItemText(s, kSpiSpeed, Real(p.speedHz));
  // These three are hidden for every channel, yet they remain in the grid and in the record, so
  // their saved values are carried along and the positions in SpiItem hold.
  ShowItem(s, kSpiTwoPin, false);
  ShowItem(s, kSpiTx, false);
  ShowItem(s, kSpiRx, false);
}

void FitSpiChannel(SpiChannel& s, double fx) {
  SpiFit r = FitUsiSpi(fx, s.speedHz);
  s.divider = r.divider;
  s.speedHz = r.speedHz;
}

// The divider is the one FitSpiChannel stored, so the fit has to run first; without it the default
// 0 would be emitted. An interrupt index of 4 or more becomes 0.
void EmitUsiSpiChannelOf(CDev_Parent& dev, int n, const SpiChannel& s, IrqEnable rx, IrqEnable tx) {
  UsiSpiLines v;
  v.interrupt = ClampIndex(s.interrupt, 4, 0);
  v.master = s.master;
  v.msbFirst = s.msbFirst;
  v.edge = s.edge;
  v.ssPin = s.ssPin;
  v.divider = s.divider;
  EmitUsiSpiChannel(dev, n, v, rx, tx);
}

}  // namespace common
