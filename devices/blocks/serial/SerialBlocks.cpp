/*
 * Generates the setup and transfer functions for UART, I2C, SPI and SIO, and holds the settings of
 * a single SIO and a single UART. The free functions take finished channel values and append lines
 * to a generated function chosen by its header text, so the same header string must be used
 * wherever lines belong together. SioBlock and UartBlock take their settings from the record
 * (Read) or the grid (Store). BestFit then turns the wanted speed into a register code, Show puts
 * the reachable speed back into the grid, and Emit prints the code. BestFit must therefore come
 * before Show and Emit whenever the speed or fx has changed.
 */
#include "devices/blocks/serial/SerialBlocks.h"

#include <cmath>
#include <map>
#include <string>

#include "devices/blocks/i2c/I2cRoleLines.h"
#include "devices/kit/Searches.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
// Both Store methods recognise the item made by AddUseProperty by this caption.
const char* const kOn = "Use or not";
}  // namespace

// Builds the CR1 value from parity (1 even, 2 odd, otherwise none) and the data bit count. Even
// parity with 8 bits gives 0x20 | 0x06 = 0x26, and odd with 9 gives 0x3E. Five bits, like a count
// outside the cases, adds nothing.
int UartFrameBits(int parity, int dataBits) {
  int v = parity == 1 ? 0x20 : parity == 2 ? 0x30 : 0x00;
  switch (dataBits) {
    case 6: v |= 0x02; break;
    case 7: v |= 0x04; break;
    case 8: v |= 0x06; break;
    case 9: v |= 0x0E; break;
    default: break;
  }
  return v;
}

char UartParityLetter(int parity) { return parity == 1 ? 'E' : parity == 2 ? 'O' : 'N'; }

// Appends to "void UART_init()" without opening it or writing CR1, so the caller has to do both
// beforehand. The prefix is the start of the register names: "UART" leads to UARTCR2, UARTBD and
// so on.
void EmitUartTail(CDev_Parent& dev, const UartTail& u, std::string_view prefix, bool blankStatement) {
  const std::string r(prefix);
  const FuncHeader h("void UART_init()");
  // With neither interrupt the value is 0x0C. Rx alone gives 0xAC, Tx alone 0xCC, both 0xEC, and
  // double speed adds 0x01. It is emitted with |= so that bits already set in the register
  // survive.
  int cr2 = (u.rxInterrupt || u.txInterrupt) ? 0x8C : 0x0C;
  if (u.txInterrupt) cr2 |= 0x40;
  if (u.rxInterrupt) cr2 |= 0x20;
  if (u.doubleSpeed) cr2 |= 0x01;
  AddCodeLine("interrupt, speed", h, Fmt("%sCR2 |= 0x%02X;", r.c_str(), cr2));
  AddCodeLine("stop bit", h, Fmt("%sCR3 = 0x%02X;", r.c_str(), u.stopBits == 2 ? 0x04 : 0x00));
  // The ninth bit lines go into the generated source commented out, for the user to enable.
  if (u.dataBits == 9) {
    AddCodeLine("enable line when you want to set Tx 9th bit", h, Fmt("//%sCR3 |= 0x02;", r.c_str()));
    AddCodeLine("enable line when you want to set Rx 9th bit", h, Fmt("//%sCR3 |= 0x01;", r.c_str()));
  }
  AddCodeLine("baud rate", h, Fmt("%sBD = 0x%02X;", r.c_str(), u.baudValue & 0xFF));
  // The enable bits are gathered first so that both interrupts share one line: Rx and Tx together
  // give IE1 |= 0x18. The routine numbers 9 and 10 are fixed here, while UartBlock::Emit takes
  // them from its caller.
  int ie = 0;
  if (u.rxInterrupt) {
    dev.EmitInterruptRoutine(9);
    ie |= 0x08;
  }
  if (u.txInterrupt) {
    dev.EmitInterruptRoutine(10);
    ie |= 0x10;
  }
  if (ie) AddCodeLine("enable UART interrupt", h, Fmt("IE1 |= 0x%02X;", ie));

  const FuncHeader write("void UART_write(unsigned char dat)");
  const FuncHeader read("unsigned char UART_read()");
  DeclareFunction(write.text(), "write UART");
  DeclareFunction(read.text(), "read UART");
  AddCodeLine(nullptr, read, "unsigned char dat;");
  // An empty statement and no statement are different arguments to AddCodeLine, and blankStatement
  // picks between them.
  AddCodeLine(nullptr, read, blankStatement ? OptText("") : OptText());
  // The generated write waits before it stores the byte, and the generated read waits before it
  // fetches one. Each loop holds its caller until the status bit is set.
  AddCodeLine("wait", write, Fmt("while(!(%sST & 0x80));", r.c_str()));
  AddCodeLine("write", write, Fmt("%sDR = dat;", r.c_str()));
  AddCodeLine("wait", read, Fmt("while(!(%sST & 0x20));", r.c_str()));
  AddCodeLine("read", read, Fmt("dat = %sDR;", r.c_str()));
  AddCodeLine(nullptr, read, "return\tdat;");
}

void EmitUartTail(CDev_Parent& dev, const UartTail& u) { EmitUartTail(dev, u, "UART", true); }

// The position in `channels` is the number used in the register and pin names, so an unused
// channel must keep its place: dropping entry 0 would turn USI1 into USI0. `irqs` is matched by
// the same position.
void EmitI2CInit(CDev_Parent& dev, std::span<const I2cChannel> channels, std::span<const IrqEnable> irqs) {
  bool any = false;
  for (const I2cChannel& c : channels) any = any || c.use;
  if (!any) return;
  const char* h = "void I2C_init()";
  OpenInitFunction(FuncHeader(h), "initialize I2C interface");
  bool first = true;
  for (size_t i = 0; i < channels.size(); ++i) {
    const I2cChannel& c = channels[i];
    if (!c.use) continue;
    int n = static_cast<int>(i);
    // Separates the blocks of used channels, with no blank line before the first one, whatever its
    // number.
    if (!first) AddCodeLine(nullptr, FuncHeader(h), nullptr);
    first = false;
    EmitUsiI2cLines(FuncHeader(h), n, {c.master, c.sclHz, c.highDuty, c.lowCount, c.highCount, c.address}, 0xFF);
    // A missing pin leads to a warning and nothing more; the channel's code is still generated.
    if (dev.FindPinBySelectedFunction(Fmt("SDA%d", n)) == -1 || dev.FindPinBySelectedFunction(Fmt("SCL%d", n)) == -1)
      AddWarning(Fmt("I2C%d : Select SDA%d and SCL%d", n, n, n), false);
    // `irqs` may be shorter than `channels`; a channel beyond its end gets no interrupt lines.
    if (c.interrupt && i < irqs.size()) {
      AddCodeLine("Enable INT and ACK", FuncHeader(h), Fmt("USI%dCR4 = 0x18;", n));
      EmitIrqEnable(dev, FuncHeader(h), irqs[i], Fmt("Enable I2C%d interrupt", n));
    }
  }
}

// Adds one channel to "void SPI_init()", which the caller must have opened. In v.interrupt, bit 0
// asks for Rx and a value above 1 asks for Tx, so 1 is Rx, 2 is Tx and 3 is both.
void EmitUsiSpiChannel(CDev_Parent& dev, int n, const UsiSpiLines& v, IrqEnable rx, IrqEnable tx) {
  const char* h = "void SPI_init()";
  // This plain assignment has to stand before the |= below, or it would wipe the interrupt bits.
  AddCodeLine(Fmt("activate USI%d", n), FuncHeader(h), Fmt("USI%dCR2 = 0x02;", n));
  // The values 0 to 3 give 0x0C, 0xAC, 0xCC and 0xEC. Together with the 0x02 assigned above, Rx
  // alone leaves 0xAE in the register.
  int irq = (v.interrupt & 1) ? 0xAC : 0x0C;
  if (v.interrupt > 1) irq |= 0xC0;
  AddCodeLine("interrupt", FuncHeader(h), Fmt("USI%dCR2 |= 0x%02X;", n, irq));
  // The edge setting fills the two lowest bits: MSB first with edge 3 gives 0xC7, LSB first with
  // edge 2 gives 0xC2.
  AddCodeLine("bit order, edge", FuncHeader(h), Fmt("USI%dCR1 = 0x%02X;", n, (v.msbFirst ? 0xC4 : 0xC0) | (v.edge & 3)));
  AddCodeLine("SCLK, SS control", FuncHeader(h), Fmt("USI%dCR3 |= 0x%02X;", n, (v.master ? 0x80 : 0x00) | (v.ssPin ? 0x10 : 0x00)));
  AddCodeLine("communication speed", FuncHeader(h), Fmt("USI%dBD = 0x%02X;", n, v.divider & 0xFF));
  if (v.interrupt & 1) EmitIrqEnable(dev, FuncHeader(h), rx, Fmt("enable SPI%d Rx interrupt", n));
  if (v.interrupt > 1) EmitIrqEnable(dev, FuncHeader(h), tx, Fmt("enable SPI%d Tx interrupt", n));
}

// Channels below usiChannels use USI registers and the rest use UART registers, while the number
// runs on: with usiChannels 2, the third channel is UART2. `rx` and `tx` are matched to channels
// by position, so unused channels must stay in the span.
void EmitUARTInit(CDev_Parent& dev, std::span<const UartChannel> channels, int usiChannels,
                  std::span<const IrqEnable> rx, std::span<const IrqEnable> tx) {
  bool any = false;
  for (const UartChannel& c : channels) any = any || c.use;
  if (!any) return;
  const char* h = "void UART_init()";
  OpenInitFunction(FuncHeader(h), "initialize UART interface");
  // Bits per enable register; "IE" sorts before "IE1", the order the lines stand in.
  std::map<std::string, int> bits;
  bool first = true;
  for (size_t i = 0; i < channels.size(); ++i) {
    const UartChannel& c = channels[i];
    if (!c.use) continue;
    int n = static_cast<int>(i);
    bool usi = n < usiChannels;
    const char* prefix = usi ? "USI" : "UART";
    if (!first) AddCodeLine(nullptr, FuncHeader(h), nullptr);
    first = false;
    static const char kParity[] = {'N', 'E', 'O'};
    char parity = (c.parity >= 0 && c.parity <= 2) ? kParity[c.parity] : 'N';
    // The speed is cut to whole bits per second for this comment, so 9615.38 is shown as 9615.
    AddCodeLine(Fmt("UART%d : %s %dbps %c %d %d", n, usi && c.sync ? "Sync." : "ASync.", static_cast<int>(c.baud),
                   parity, c.dataBits, c.stopBits), FuncHeader(h), nullptr);
    dev.RequirePinFunction(Fmt("RxD%d", n), Fmt("UART%d", n));
    dev.RequirePinFunction(Fmt("TxD%d", n), Fmt("UART%d", n));
    AddCodeLine(Fmt("activate %s%d", prefix, n), FuncHeader(h), Fmt("%s%dCR2 = 0x02;", prefix, n));
    // The same coding as UartFrameBits; a change to one must be made in the other.
    int cr1 = c.parity == 1 ? 0x20 : c.parity == 2 ? 0x30 : 0x00;
    switch (c.dataBits) {
      case 6: cr1 |= 0x02; break;
      case 7: cr1 |= 0x04; break;
      case 8: cr1 |= 0x06; break;
      case 9: cr1 |= 0x0E; break;
      default: break;
    }
    // The synchronous setting counts on USI channels alone; elsewhere it is ignored, here and in
    // the comment line above. Even parity with 8 bits becomes 0x66 when synchronous.
    if (usi && c.sync) cr1 |= 0x40;
    AddCodeLine(usi ? "Async/Sync, bit count, parity" : "bit count, parity", FuncHeader(h), Fmt("%s%dCR1 = 0x%02X;", prefix, n, cr1));
    int cr2 = (c.rxInterrupt || c.txInterrupt) ? 0x8C : 0x0C;
    if (c.txInterrupt) cr2 |= 0x40;
    if (c.rxInterrupt) cr2 |= 0x20;
    if (c.doubleSpeed != 0) cr2 |= 0x01;
    AddCodeLine("interrupt, speed", FuncHeader(h), Fmt("%s%dCR2 |= 0x%02X;", prefix, n, cr2));
    AddCodeLine("stop bit", FuncHeader(h), Fmt("%s%dCR3 = 0x%02X;", prefix, n, c.stopBits == 2 ? 0x04 : 0x00));
    if (c.dataBits == 9) {
      AddCodeLine("enable line when you want to set Tx 9th bit", FuncHeader(h), Fmt("//%s%dCR3 |= 0x02;", prefix, n));
      AddCodeLine("enable line when you want to set Rx 9th bit", FuncHeader(h), Fmt("//%s%dCR3 |= 0x01;", prefix, n));
    }
    AddCodeLine("baud rate", FuncHeader(h), Fmt("%s%dBD = 0x%02X;", prefix, n, c.baudValue & 0xFF));
    // The routine is emitted at once, but the enable bit is collected, because several channels
    // may share a register. Bits 0x08 and 0x10 of one register end up as a single |= 0x18. A
    // channel beyond the end of the table gets neither.
    if (c.rxInterrupt && i < rx.size()) {
      bits[rx[i].reg] |= rx[i].bit;
      dev.EmitInterruptRoutine(rx[i].vector);
    }
    if (c.txInterrupt && i < tx.size()) {
      bits[tx[i].reg] |= tx[i].bit;
      dev.EmitInterruptRoutine(tx[i].vector);
    }
  }
  // Comes after the channel loop so that the interrupts are enabled once the registers of all used
  // channels are set.
  if (!bits.empty()) {
    AddCodeLine(nullptr, FuncHeader(h), nullptr);
    for (const auto& [reg, b] : bits) AddCodeLine("enable UART interrupt", FuncHeader(h), Fmt("%s |= 0x%02X;", reg.c_str(), b & 0xFF));
  }

  const char* wr = "void UART_write(unsigned char ch, unsigned char dat)";
  const char* rd = "unsigned char UART_read(unsigned char ch)";
  DeclareFunction(wr, "write UART");
  DeclareFunction(rd, "read UART");
  AddCodeLine(nullptr, FuncHeader(rd), "unsigned char dat;");
  AddCodeLine(nullptr, FuncHeader(rd), "");
  // Gives both functions one `if` block per used channel, chosen at run time by `ch`. Writing to a
  // number without a block does nothing.
  for (size_t i = 0; i < channels.size(); ++i) {
    if (!channels[i].use) continue;
    int n = static_cast<int>(i);
    bool usi = n < usiChannels;
    const char* prefix = usi ? "USI" : "UART";
    // The status register is named differently in the two families: USI0ST1 against UART2ST.
    const char* status = usi ? "ST1" : "ST";
    AddCodeLine(Fmt("UART%d", n), FuncHeader(wr), Fmt("if (ch == (unsigned char)%d) {", n));
    AddCodeLine("wait", FuncHeader(wr), Fmt("\twhile(!(%s%d%s & 0x80));", prefix, n, status));
    AddCodeLine("write", FuncHeader(wr), Fmt("\t%s%dDR = dat;", prefix, n));
    AddCodeLine(nullptr, FuncHeader(wr), "}");
    AddCodeLine(Fmt("UART%d", n), FuncHeader(rd), Fmt("if (ch == (unsigned char)%d) {", n));
    AddCodeLine("wait", FuncHeader(rd), Fmt("\twhile(!(%s%d%s & 0x20));", prefix, n, status));
    AddCodeLine("read", FuncHeader(rd), Fmt("\tdat = %s%dDR;", prefix, n));
    AddCodeLine(nullptr, FuncHeader(rd), "}");
  }
  // Added after the loop so that the one return stands behind all the channel blocks.
  AddCodeLine(nullptr, FuncHeader(rd), "return\tdat;");
}

// ---- SIO ------------------------------------------------------------------------------------

namespace {
// The position of an option is the value kept in the record, and Emit places it in SIOCR, so
// reordering these would change the meaning of saved projects.
const char* const kSioMode[] = {"Transmit only", "Receive only", "Both", ""};
const char* const kBitOrder[] = {"MSB first", "LSB first", ""};
const char* const kSioClock[] = {"internal clock", "SCK input", ""};
const char* const kSioEdge[] = {"T:falling, R:rising", "T:rising, R:falling", ""};
const char* const kSioInput[] = {"Si pin", "So pin", ""};
}  // namespace

// Returns false just for a null reader. A project without an "SIO" record still gives true and
// keeps the current values.
bool SioBlock::Read(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("SIO", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %d %d %lf",
               {sioUse, sioInterrupt, sioLsbFirst, sioSckInput, sioEdge, sioInputSo, sioMode, sioBaud});
  });
  // Limits the mode to the three real choices; Emit multiplies it into SIOCR, where a larger value
  // would spill into the neighbouring bits.
  sioMode = ClampIndex(sioMode, 3, 0);
  return true;
}

// The order must match Read. The prescaler is not saved, since BestFit derives it again from the
// speed.
bool SioBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("SIO %d %d %d %d %d %d %d %lf\n", sioUse, sioInterrupt, sioLsbFirst, sioSckInput, sioEdge, sioInputSo,
              sioMode, sioBaud);
  return true;
}

// "Baudrate" must remain the sixth item, because Show reaches it as position 5.
void SioBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "SIO interface");
  if (!g) return;
  dev.AddUseProperty(g, sioUse);
  dev.AddEnableProperty("Interrupt", g, sioInterrupt);
  dev.AddComboProperty(g, sioMode, kSioMode, "Mode", "One of: Transmit, Receive, Both");
  dev.AddComboProperty(g, sioLsbFirst, kBitOrder, "bit order", "One of: MSB or LSB first");
  dev.AddComboProperty(g, sioSckInput, kSioClock, "Clock source", "One of: internal, SCK input");
  AddTextProperty(g, "Baudrate", Fmt("%.6lf", sioBaud), "Specifies the communication speed");
  dev.AddComboProperty(g, sioEdge, kSioEdge, "Clock edge", "Select edge for Transmit and Receive");
  dev.AddComboProperty(g, sioInputSo, kSioInput, "Input port", "One of: Si, So");
}

// The speed is stored as typed; BestFit brings it into the reachable range.
void SioBlock::Store(const CGridProperty* prop) {
  if (IsNamed(prop, kOn)) sioUse = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) sioInterrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "bit order")) sioLsbFirst = IsSecondChoice(prop);
  else if (IsNamed(prop, "Clock source")) sioSckInput = IsSecondChoice(prop);
  else if (IsNamed(prop, "Clock edge")) sioEdge = IsSecondChoice(prop);
  else if (IsNamed(prop, "Input port")) sioInputSo = IsSecondChoice(prop);
  else if (IsNamed(prop, "Mode")) sioMode = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Baudrate")) ReadItemDouble(prop, sioBaud);
}

// Tries each prescaler n for the rate fx / (4 * (n + 1)) nearest to the wanted one. The limits
// fx/1024 and fx/16 are the rates at n = 255 and n = 3. With fx = 16000000, a wish for 100000
// gives n = 39 exactly, and 9600 is raised to 15625 with n = 255.
void SioBlock::BestFit(double fx) {
  if (sioBaud < fx / 1024) sioBaud = fx / 1024;
  if (sioBaud > fx / 16) sioBaud = fx / 16;
  // Once the speed is limited, no error at n = 3 can exceed fx/16 for a positive fx, so the loop
  // is sure to set a prescaler.
  double best = fx / 16;
  for (int n = 3; n <= 255; ++n) {
    double rate = fx / (4 * (n + 1));
    double err = std::fabs(sioBaud - rate);
    // On equal errors the later n wins, which is the slower rate.
    if (err <= best) {
      best = err;
      sioPrescaler = n;
    }
  }
  sioBaud = fx / (4 * sioPrescaler + 4);
}

void SioBlock::Show(CGridProperty* group) const {
  if (CGridProperty* item = group ? group->GetSubItem(5) : nullptr) {
    item->SetValue(Fmt("%.6lf", sioBaud));
    // With the clock coming from SCK the speed has no effect, so its item is hidden.
    item->Show(!sioSckInput);
  }
}

void SioBlock::Emit(CDev_Parent& dev, int vector) const {
  if (!sioUse) return;
  const FuncHeader h("void SIO_init()");
  OpenInitFunction(h, "initialize SIO interface");
  const char* order = sioLsbFirst ? "LSB 1st" : "MSB 1st";
  AddCodeLine(sioSckInput ? Fmt("%s, SCK", order) : Fmt("%s, %.6lfbps", order, sioBaud), h, nullptr);
  dev.RequirePinFunction("SCK", "SIO");
  dev.RequirePinFunction("Si", "SIO");
  dev.RequirePinFunction("So", "SIO");
  // Mode is shifted up by two bits. Internal clock, MSB first, Si input, mode Both (2) and the
  // first edge give 0x20 | 0x08 = 0x28; with SCK input it is 0xA8.
  int cr = (sioSckInput ? 0xA0 : 0x20) | (sioLsbFirst ? 0x40 : 0) | (sioInputSo ? 0x10 : 0) | (sioMode * 4) |
           (sioEdge ? 0x01 : 0);
  AddCodeLine("Set SIO", h, Fmt("SIOCR = 0x%02X;", cr));
  // The prescaler is written just for the internal clock.
  if (!sioSckInput) AddCodeLine("Set baudrate", h, Fmt("SIOPS = 0x%02X;", sioPrescaler));
  // The enable bit is fixed while the routine's vector comes from the caller, so a part using this
  // block needs its SIO enable at IE1 bit 0x20.
  if (sioInterrupt) {
    AddCodeLine("enable SIO interrupt", h, "IE1 |= 0x20;");
    dev.EmitInterruptRoutine(vector);
  }
  DeclareFunction("void SIO_start()", "start SIO");
  // SIO_init() leaves bit 0x02 clear; the |= sets it without disturbing the mode, clock and edge
  // bits.
  AddCodeLine("start", FuncHeader("void SIO_start()"), "SIOCR |= 0x02;");
}

// ---- UART -----------------------------------------------------------------------------------

namespace {
// Positions 1 and 2 are the even and odd codes that UartFrameBits tests for.
const char* const kParity[] = {"Nothing", "Even", "Odd", ""};
}  // namespace

bool UartBlock::Read(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("UART", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %lf %d %d %d",
               {uartUse, uartRxInterrupt, uartTxInterrupt, uartBaud, uartParity, uartDataBits, uartStopBits});
  });
  // Values outside the grid's choices fall back to 8 data bits and 1 stop bit. The speed is left
  // alone here, because its limits depend on fx and are applied in BestFit.
  uartParity = ClampIndex(uartParity, 3, 0);
  if (uartDataBits < 5 || uartDataBits > 9) uartDataBits = 8;
  if (uartStopBits < 1 || uartStopBits > 2) uartStopBits = 1;
  return true;
}

// The baud code and the double speed flag are left out of the record, as BestFit finds them again
// from the speed.
bool UartBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("UART %d %d %d %lf %d %d %d\n", uartUse, uartRxInterrupt, uartTxInterrupt, uartBaud, uartParity,
              uartDataBits, uartStopBits);
  return true;
}

bool UartBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  // A package without an RXD pin gets no UART group, and false tells the caller so.
  if (dev.FindPinByName("RXD") < 1) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "UART interface");
  if (!g) return false;
  dev.AddUseProperty(g, uartUse);
  dev.AddEnableProperty("Rx interrupt", g, uartRxInterrupt);
  dev.AddEnableProperty("Tx interrupt", g, uartTxInterrupt);
  AddTextProperty(g, "Baudrate", Fmt("%.6lf", uartBaud), "Specifies the communication speed");
  dev.AddComboProperty(g, uartParity, kParity, "Parity", "One of: Nothing, Even, Odd");
  // Typing is switched off for both spin items, yet Store still checks their ranges.
  AddSpinProperty(g, "Data bit count", uartDataBits, 5, 9, "Specifies the data bit length")->AllowEdit(false);
  AddSpinProperty(g, "Stop bit count", uartStopBits, 1, 2, "Specifies the stop bit length")->AllowEdit(false);
  return true;
}

void UartBlock::Store(const CGridProperty* prop) {
  if (IsNamed(prop, kOn)) uartUse = IsSecondChoice(prop);
  else if (IsNamed(prop, "Rx interrupt")) uartRxInterrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Tx interrupt")) uartTxInterrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Baudrate")) ReadItemDouble(prop, uartBaud);
  else if (IsNamed(prop, "Parity")) uartParity = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Data bit count")) {
    // An unreadable or out-of-range number leaves the old count in place.
    int v = uartDataBits;
    if (ReadItemInt(prop, v) && v >= 5 && v <= 9) uartDataBits = v;
  } else if (IsNamed(prop, "Stop bit count")) {
    int v = uartStopBits;
    if (ReadItemInt(prop, v) && v >= 1 && v <= 2) uartStopBits = v;
  }
}

// Searches both speed modes and all 256 codes for the rate fx * (d + 1) / (16 * (n + 1)) nearest
// to the wanted one. The limits are the ends of that range: fx/8 is double speed with code 0,
// fx/4096 is normal speed with code 255.
void UartBlock::BestFit(double fx) {
  if (uartBaud < fx / 4096) uartBaud = fx / 4096;
  if (uartBaud > fx / 8) uartBaud = fx / 8;
  double best = fx / 8;
  // Double speed is tried first, and <= lets a later equal match replace it, so a tie goes to
  // normal speed. With fx = 16000000 and 9600 wanted, double speed with code 207 and normal speed
  // with code 103 both give 9615.38, and the second is kept.
  for (int d = 1; d >= 0; --d) {
    for (int n = 0; n <= 255; ++n) {
      double rate = fx * (d + 1) / (16 * (n + 1));
      double err = std::fabs(uartBaud - rate);
      if (err <= best) {
        best = err;
        uartDoubleSpeed = d;
        uartBaudCode = n;
      }
    }
  }
  // The wanted speed is replaced by the real one, so the grid, the record and the generated
  // comment show 9615.38 in that example.
  uartBaud = fx * (uartDoubleSpeed + 1) / (16 * (uartBaudCode + 1));
}

// Relies on "Baudrate" being the fourth item in Build. The use item is set as well, so the grid
// follows uartUse even when something other than an edit changed it.
void UartBlock::Show(CGridProperty* group) const {
  SetItemText(group, 3, Fmt("%.6lf", uartBaud));
  ShowOption(group ? group->GetSubItem(0) : nullptr, uartUse ? 1 : 0);
}

void UartBlock::Emit(CDev_Parent& dev, int rxVector, int txVector) const {
  if (!uartUse) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  char parity = uartParity == 1 ? 'E' : uartParity == 2 ? 'O' : 'N';
  AddCodeLine(Fmt("UART : %dbps %c %d %d", static_cast<int>(uartBaud), parity, uartDataBits, uartStopBits), h,
              nullptr);
  dev.RequirePinFunction("RxD", "UART");
  dev.RequirePinFunction("TxD", "UART");
  // Has to come before the |= line for the same register, which adds to this 0x02: with both
  // interrupts and normal speed the register ends as 0x02 | 0xEC = 0xEE.
  AddCodeLine("activate UART", h, "UARTCR2 = 0x02;");
  AddCodeLine("bit count, parity", h, Fmt("UARTCR1 = 0x%02X;", UartFrameBits(uartParity, uartDataBits)));
  int cr2 = (uartRxInterrupt || uartTxInterrupt) ? 0x8C : 0x0C;
  if (uartTxInterrupt) cr2 |= 0x40;
  if (uartRxInterrupt) cr2 |= 0x20;
  if (uartDoubleSpeed != 0) cr2 |= 0x01;
  AddCodeLine("interrupt, speed", h, Fmt("UARTCR2 |= 0x%02X;", cr2));
  AddCodeLine("stop bit", h, Fmt("UARTCR3 = 0x%02X;", uartStopBits == 2 ? 0x04 : 0x00));
  if (uartDataBits == 9) {
    AddCodeLine("enable line when you want to set Tx 9th bit", h, "//UARTCR3 |= 0x02;");
    AddCodeLine("enable line when you want to set Rx 9th bit", h, "//UARTCR3 |= 0x01;");
  }
  // Both this code and the double speed bit above come from the last BestFit and belong together;
  // one without the other would halve or double the rate.
  AddCodeLine("baud rate", h, Fmt("UARTBD = 0x%02X;", uartBaudCode));
  // The caller supplies the vectors, but the enable bits are fixed: 0x08 for Rx and 0x10 for Tx in
  // IE1, joined into one line.
  int ie = 0;
  if (uartRxInterrupt) {
    dev.EmitInterruptRoutine(rxVector);
    ie |= 0x08;
  }
  if (uartTxInterrupt) {
    dev.EmitInterruptRoutine(txVector);
    ie |= 0x10;
  }
  if (ie) AddCodeLine("enable UART interrupt", h, Fmt("IE1 |= 0x%02X;", ie));
  DeclareFunction("void UART_write(unsigned char dat)", "write UART");
  DeclareFunction("unsigned char UART_read()", "read UART");
  const FuncHeader rd("unsigned char UART_read()");
  AddCodeLine(nullptr, rd, "unsigned char dat;");
  AddCodeLine(nullptr, rd, nullptr);
  AddCodeLine("wait", rd, "while(!(UARTST & 0x20));");
  AddCodeLine("read", rd, "dat = UARTDR;");
  AddCodeLine(nullptr, rd, "return\tdat;");
  const FuncHeader wr("void UART_write(unsigned char dat)");
  AddCodeLine("wait", wr, "while(!(UARTST & 0x80));");
  AddCodeLine("write", wr, "UARTDR = dat;");
}

}  // namespace common
