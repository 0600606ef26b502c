/*
 * Carries the settings of I2C, SPI and UART channels between project records, property-grid items
 * and generated start-up code. The readers store values as they stand, and the MakeSafe functions
 * bring them back into range afterwards. The Build functions lay out items whose labels the Store
 * functions compare, so a label must be changed in both. For I2C and UART, a fit turns the wanted
 * rate into register counts and overwrites it with the rate achieved. No stage calls the next: the
 * device owns the settings and has to limit them after reading and fit them before using the
 * counts.
 */
#include "devices/blocks/serial/SerialChannelItems.h"

#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/uart/UartReadWrite.h"
#include "devices/blocks/serial/UsiSerialLines.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kMode[] = {"Slave", "Master"};
// The position is the stored interruptSource and goes into the record, so reordering this list
// would change the meaning of saved projects.
const char* const kSpiInterrupt[] = {"Disable", "use Rx", "use Tx", "use Rx, Tx"};
const char* const kBitOrder[] = {"LSB first", "MSB first"};
// The position is the stored edgeMode. MakeSpiSafe limits it with a literal 4, which has to follow
// the length of this list and of kSpiInterrupt.
const char* const kSpiEdge[] = {"Sample(R), Setup(F)", "Sample(F), Setup(R)", "Setup(R), Sample(F)",
                                "Setup(F), Sample(R)"};
const char* const kOperation[] = {"Async. UART", "Sync. UART"};
const char* const kParity[] = {"Nothing", "Even", "Odd"};

// The bit counts are picked from their range, never typed.
CGridProperty* AddCounterItem(CGridProperty* group, const char* name, int value, int lo, int hi, const char* help) {
  CGridProperty* item = AddSpinProperty(group, name, value, lo, hi, help);
  if (item) item->AllowEdit(false);
  return item;
}
}  // namespace

// ---- I2C ------------------------------------------------------------------------------------

void ReadI2cRecords(std::span<SerialI2cSettings> i2c, const CDataReader* in) {
  if (!in) return;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The number has to be known before a channel can be chosen, so the line is scanned once for
    // it alone and then in full. The n < 0 test keeps a negative number from becoming a huge index
    // in the size_t cast.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(i2c.size())) return;
    SerialI2cSettings& c = i2c[static_cast<size_t>(n)];
    ScanRecord(rest, "%d %d %d %d %d %lf %lf",
               {n, c.use, c.interrupt, c.master, c.slaveAddress, c.sclHighDutyPercent, c.sclFreqHz});
  });
}

// Channels are written whether used or not, so a switched-off channel keeps its settings. The
// counts are left out because FitI2cChannelScl derives them; %lf keeps six decimals, so a duty of
// 33.33333333 is saved as 33.333333.
void WriteI2cRecords(std::span<const SerialI2cSettings> i2c, CDataWriter* out) {
  if (!out) return;
  for (size_t n = 0; n < i2c.size(); ++n) {
    const SerialI2cSettings& c = i2c[n];
    out->Printf("I2C%d %d %d %d %d %lf %lf\n", static_cast<int>(n), c.use, c.interrupt, c.master, c.slaveAddress,
                c.sclHighDutyPercent, c.sclFreqHz);
  }
}

// The mask clears bit 0 and everything above bit 7: 0x51 becomes 0x50 and 0x1A1 becomes 0xA0. The
// frequency is not limited here.
void MakeI2cSafe(SerialI2cSettings& c) {
  c.slaveAddress &= 0xFE;
  c.sclHighDutyPercent = ClampReal(c.sclHighDutyPercent, 0.0, 100.0);
}

// The frequency and duty fields are both request and result. A second call therefore starts from
// the achieved values, not from what was typed, unless an edit has stored new ones.
void FitI2cChannelScl(SerialI2cSettings& c, double fx, SplitOrder order) {
  const SclFit r = FitScl(fx, c.sclFreqHz, c.sclHighDutyPercent, order);
  c.sclLowCount = r.lowCount;
  c.sclHighCount = r.highCount;
  c.sclFreqHz = r.sclHz;
  c.sclHighDutyPercent = r.highDuty;
}

// StoreI2cChannelEdit finds these items by label, but ShowI2cChannel finds them by position, so
// inserting or moving an item means changing the indexes there.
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

// Text that does not parse fails its && test, matches no later label and leaves the old setting.
// The counts stay as they were, so FitI2cChannelScl has to run after a new frequency or duty.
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
  // not" as well when it was built. useItem must be the value given to BuildI2cChannel, or the
  // texts land on neighbouring items.
  const int first = useItem ? 3 : 2;
  SetItemText(sub, first, Fmt("0x%02X", c.slaveAddress));
  SetItemText(sub, first + 1, Fmt("%.6lf", c.sclFreqHz));
  SetItemText(sub, first + 2, Fmt("%.6lf", c.sclHighDutyPercent));
  // The three texts are refreshed in either mode, so items that appear after a switch between
  // slave and master are already current.
  ShowItem(sub, first, !c.master);
  ShowItem(sub, first + 1, c.master);
  ShowItem(sub, first + 2, c.master);
}

// ---- SPI ------------------------------------------------------------------------------------

void ReadSpiRecords(std::span<SerialSpiSettings> spi, const CDataReader* in) {
  if (!in) return;
  in->ForEach("SPI", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(spi.size())) return;
    SerialSpiSettings& s = spi[static_cast<size_t>(n)];
    // The record order is not the struct order: speedHz comes last. This list must follow what
    // WriteSpiRecords prints, since the numbers carry no names.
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

// The first number here is the use flag. A numbered line would have its channel number taken as
// use and the later fields shifted by one, so this reader pairs with WriteSpiRecord, not with
// WriteSpiRecords.
void ReadSpiRecord(SerialSpiSettings& s, const CDataReader* in) {
  if (!in) return;
  in->ForEach("SPI", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d %lf",
               {s.use, s.interruptSource, s.master, s.msbFirst, s.edgeMode, s.reserved, s.twoPinMaster, s.ssPin,
                s.txEnable, s.rxEnable, s.speedHz});
  });
}

void WriteSpiRecord(const SerialSpiSettings& s, CDataWriter* out) {
  if (!out) return;
  out->Printf("SPI %d %d %d %d %d %d %d %d %d %d %lf\n", s.use, s.interruptSource, s.master, s.msbFirst, s.edgeMode,
              s.reserved, s.twoPinMaster, s.ssPin, s.txEnable, s.rxEnable, s.speedHz);
}

void ReadUartRecord(SerialUartSettings& u, const CDataReader* in) {
  if (!in) return;
  // Found by its first four characters: a "USART" line is never a "UART" line.
  in->ForEach("UART", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, " %d %d %d %d %lf %d %d %d",
               {u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baudRate, u.parity, u.dataBits, u.stopBits});
  });
}

// baudCount and doubleSpeed are not saved; FitUartBaud has to work them out after loading.
void WriteUartRecord(const SerialUartSettings& u, CDataWriter* out) {
  if (!out) return;
  out->Printf("UART %d %d %d %d %lf %d %d %d\n", u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baudRate, u.parity,
              u.dataBits, u.stopBits);
}

void MakeSpiSafe(SerialSpiSettings& s) {
  s.interruptSource = ClampIndex(s.interruptSource, 4, 0);
  s.edgeMode = ClampIndex(s.edgeMode, 4, 0);
}

// interruptSource and edgeMode are handed over as combo positions, so values from a record should
// pass through MakeSpiSafe first.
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
  // One index serves both kinds of item: the lists of four store it directly, while two-way items
  // count position 1 as on, so "MSB first" sets msbFirst.
  const int index = CDev_Parent::GetComboIndex(prop);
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

// ---- UART -----------------------------------------------------------------------------------

void ReadUartRecords(std::span<SerialUartSettings> uart, const CDataReader* in) {
  if (!in) return;
  in->ForEach("UART", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(uart.size())) return;
    SerialUartSettings& u = uart[static_cast<size_t>(n)];
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %d",
               {n, u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baudRate, u.parity, u.dataBits, u.stopBits});
  });
}

void WriteUartRecords(std::span<const SerialUartSettings> uart, CDataWriter* out) {
  if (!out) return;
  for (size_t n = 0; n < uart.size(); ++n) {
    const SerialUartSettings& u = uart[n];
    out->Printf("UART%d %d %d %d %d %lf %d %d %d\n", static_cast<int>(n), u.use, u.rxInterrupt, u.txInterrupt, u.sync,
                u.baudRate, u.parity, u.dataBits, u.stopBits);
  }
}

// Frame values out of range fall back to the defaults, not to the nearest limit: 10 data bits
// become 8 here, while StoreUartChannelEdit clamps the same number to 9.
void MakeUartSafe(SerialUartSettings& u) {
  u.parity = ClampIndex(u.parity, 3, 0);
  if (u.dataBits < 5 || u.dataBits > 9) u.dataBits = 8;
  if (u.stopBits < 1 || u.stopBits > 2) u.stopBits = 1;
}

// The count belongs to one mode and one fx, so this has to run again after a change of operation,
// baud rate or clock. baudRate then holds the achieved rate.
void FitUartBaud(SerialUartSettings& u, double fx) {
  const UartFit r = u.sync ? FitUartSync(fx, u.baudRate) : FitUartAsync(fx, u.baudRate);
  u.baudCount = r.value;
  u.doubleSpeed = r.doubleSpeed;
  u.baudRate = r.baud;
}

void BuildUartChannel(CDev_Parent& dev, CGridProperty* parent, int n, const SerialUartSettings& u, bool useItem) {
  AddUartItems(dev, AddCollapsedSubGroup(parent, n < 0 ? std::string("UART") : Fmt("UART%d", n)), u, useItem);
}

void AddUartItems(CDev_Parent& dev, CGridProperty* g, const SerialUartSettings& u, bool useItem) {
  if (useItem) dev.AddUseProperty(g, u.use);
  dev.AddEnableProperty("Rx interrupt", g, u.rxInterrupt);
  dev.AddEnableProperty("Tx interrupt", g, u.txInterrupt);
  dev.AddComboProperty(g, u.sync ? 1 : 0, kOperation, "Operation", "One of: Async. or Sync. UART");
  AddTextProperty(g, "Baudrate", Fmt("%.6lf", u.baudRate), "Specifies the communication speed");
  dev.AddComboProperty(g, u.parity, kParity, "Parity", "One of: Nothing, Even, Odd");
  AddCounterItem(g, "Data bit count", u.dataBits, 5, 9, "Specifies the data bit length");
  AddCounterItem(g, "Stop bit count", u.stopBits, 1, 2, "Specifies the stop bit length");
}

// Only the edited field changes; baudCount and doubleSpeed keep their old values until FitUartBaud
// runs. A number that does not parse leaves the setting alone.
void StoreUartChannelEdit(SerialUartSettings& u, const CGridProperty* prop) {
  auto is = [&](const char* s) { return IsNamed(prop, s); };
  const bool on = IsSecondChoice(prop);
  const std::string& text = prop->GetValue();
  double v = 0;
  int whole = 0;
  if (is("Use or not")) u.use = on;
  else if (is("Rx interrupt")) u.rxInterrupt = on;
  else if (is("Tx interrupt")) u.txInterrupt = on;
  else if (is("Operation")) u.sync = on;
  else if (is("Baudrate") && ParseLeadingDouble(text, v)) u.baudRate = v;
  else if (is("Parity")) u.parity = CDev_Parent::GetComboIndex(prop);
  else if (is("Data bit count") && ParseLeadingInt(text, whole)) u.dataBits = ClampInt(whole, 5, 9);
  else if (is("Stop bit count") && ParseLeadingInt(text, whole)) u.stopBits = ClampInt(whole, 1, 2);
}

// The cast drops the fraction of a fitted rate: channel 0 at 9615.38 without parity, with 8 data
// bits and 1 stop bit, gives "UART0 : ASync. 9615bps N 8 1".
std::string UartInitTitle(int n, bool sync, double baudRate, int parity, int dataBits, int stopBits) {
  const std::string name = n < 0 ? std::string("UART") : Fmt("UART%d", n);
  return Fmt("%s : %s %dbps %c %d %d", name.c_str(), sync ? "Sync." : "ASync.", static_cast<int>(baudRate),
             UartParityLetter(parity), dataBits, stopBits);
}

std::string UartInitTitle(int n, const SerialUartSettings& u) {
  return UartInitTitle(n, u.sync, u.baudRate, u.parity, u.dataBits, u.stopBits);
}

// u.use is not tested, so the caller decides which channels get here. pinCheck is called without a
// null test and must point to a function.
void EmitUsiUartInit(CDev_Parent& dev, int n, const SerialUartSettings& u, const char* enableFormat, int rxVector,
                     int txVector, void (*pinCheck)(CDev_Parent& dev, int n)) {
  const std::string header = Fmt("void UART%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize UART%d interface", n));
  AddCodeLine(UartInitTitle(n, u), h, nullptr);
  pinCheck(dev, n);
  EmitUartControlLines(h, Fmt("USI%dCR", n).c_str(), Fmt("activate USI%d", n), Fmt("USI%dBD", n).c_str(),
                       UartFrameOf(u, u.sync));
  // Added after the control and baud lines, so the generated code has set up the channel before it
  // enables the interrupts.
  EmitRxTxInterruptBits(dev, h, u.rxInterrupt, u.txInterrupt, enableFormat, rxVector, txVector,
                        Fmt("enable UART%d interrupt", n));
  EmitUartReadWrite(n, Fmt("USI%dDR", n).c_str(), Fmt("USI%dST1", n).c_str());
}

}  // namespace common
