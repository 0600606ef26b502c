/*
 * Turns peripheral settings into lines of generated C, each filed under the header text of the
 * function it belongs to. The BIT, buzzer, I2C and UART emitters return at once when nothing is in
 * use, so no empty init function is opened. Otherwise they open their function, append the
 * register writes in execution order and pair an interrupt's enable bit with a request for its
 * routine. The oscillator wait and the SPI channel append to their functions without opening them.
 * No state is kept here between calls; results go out through the code lines and the device.
 */
#include "devices/tavel2/Tavel2Common.h"

#include <map>
#include <string>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace tavel2 {

namespace {

// Takes the statement before the comment, the reverse of AddCodeLine, so the two are easily
// swapped when calls are moved between the helpers.
void Line(const char* header, const std::string& statement, OptText comment) {
  AddCodeLine(comment, FuncHeader(header), statement);
}
void Comment(const char* header, const std::string& comment) { AddCodeLine(comment, FuncHeader(header), nullptr); }
void Empty(const char* header) { AddCodeLine(nullptr, FuncHeader(header), nullptr); }

// ORs the bit in, because several sources can share one enable register and a plain write would
// switch the others off. The routine is requested in the same step so that an enabled vector has a
// handler.
void Enable(CDev_Parent& dev, const char* header, IrqEnable irq, const std::string& comment) {
  Line(header, Fmt("%s |= 0x%02X;", irq.reg, irq.bit & 0xFF), comment);
  dev.EmitInterruptRoutine(irq.vector);
}

}  // namespace

void EmitStabilizingWait(std::string_view comment) {
  const char* h = "void clock_init()";
  // In the layout EmitBITInit uses, 0x09 is multiplier index 1 plus the clear-counter bit 0x08. It
  // also writes bit 7 as 0, so the loop below waits for a fresh flag.
  Line(h, "BITCR = 0x09;", "Set waiting time");
  Line(h, "while((BITCR & 0x80) == 0);", comment);
  Empty(h);
}

void EmitBITInit(CDev_Parent& dev, bool use, bool interrupt, double periodMs, int prescalerIndex,
                 int multiplierIndex, IrqEnable irq) {
  if (!use) return;
  const char* h = "void BIT_init()";
  OpenInitFunction(FuncHeader(h), "initialize Basic interval timer");
  // The prescaler index goes to bits 5-6 and the multiplier index to bits 0-2: indexes 2 and 5
  // give 0x45. The period is printed in the comment and does not affect the value.
  Line(h, Fmt("BITCR = 0x%02X;", ((prescalerIndex & 3) << 5) | (multiplierIndex & 7)),
       Fmt("period = %lfmS", periodMs));
  Line(h, "BITCR |= 0x08;", "clear counter");
  // The flag is cleared before the interrupt is enabled, so an overflow from before the init does
  // not fire at once.
  Line(h, "BITCR &= 0x7F;", "clear BIT interrupt flag");
  if (interrupt) Enable(dev, h, irq, "Enable BIT interrupt");
}

void EmitBUZInit(bool use, double frequency, int prescaler, int count) {
  if (!use) return;
  const char* h = "void BUZ_init()";
  OpenInitFunction(FuncHeader(h), "initialize Buzzer");
  Comment(h, Fmt("Frequency (Hz) = %lf", frequency));
  // A prescaler other than 32, 64 or 128 is coded as 3. The code is then shifted past bit 0, which
  // BUZ_OnOff switches: 128 gives code 2 and BUZCR 0x04, with the buzzer still off.
  int code = prescaler == 32 ? 0 : prescaler == 64 ? 1 : prescaler == 128 ? 2 : 3;
  Line(h, Fmt("BUZCR = 0x%02X;", code * 2), "clock source");
  Line(h, Fmt("BUZDR = 0x%02X;", count & 0xFF), "count value");
  const char* onOff = "void BUZ_OnOff(unsigned char On)";
  DeclareFunction(onOff, "Buzzer ON(On=1) / OFF(On=0)");
  Comment(onOff, "Buzzer ON(On=1) / OFF(On=0)");
  Line(onOff, "BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));", "ON / OFF");
}

void EmitI2CInit(CDev_Parent& dev, std::span<const I2cChannel> channels, std::span<const IrqEnable> irqs) {
  bool any = false;
  for (const I2cChannel& c : channels) any = any || c.use;
  if (!any) return;
  const char* h = "void I2C_init()";
  OpenInitFunction(FuncHeader(h), "initialize I2C interface");
  // Tracks the first channel in use, not index 0, so the blank separator is right even when
  // channel 0 is skipped.
  bool first = true;
  for (size_t i = 0; i < channels.size(); ++i) {
    const I2cChannel& c = channels[i];
    if (!c.use) continue;
    int n = static_cast<int>(i);
    if (!first) Empty(h);
    first = false;
    Line(h, Fmt("USI%dCR2 = 0x02;", n), Fmt("activate USI%d", n));
    if (c.master) {
      Comment(h, Fmt("Master : Frequency(Hz) = %lf", c.sclHz));
      Comment(h, Fmt("High duty = %lf(%%)", c.highDuty));
      Line(h, Fmt("USI%dSCLR = 0x%02X;", n, c.lowCount & 0xFF), "low count");
      Line(h, Fmt("USI%dSCHR = 0x%02X;", n, c.highCount & 0xFF), "high count");
    } else {
      Comment(h, "Slave");
      Line(h, Fmt("USI%dSAR = 0x%02X;", n, c.address & 0xFF), "I2C address");
    }
    Line(h, Fmt("USI%dCR1 = 0x80;", n), "select I2C");
    // A missing SDA or SCL pin raises a warning but does not stop the channel's lines from being
    // generated.
    if (dev.FindPinBySelectedFunction(Fmt("SDA%d", n)) == -1 || dev.FindPinBySelectedFunction(Fmt("SCL%d", n)) == -1)
      AddWarning(Fmt("I2C%d : Select SDA%d and SCL%d", n, n, n), false);
    // `irqs` may be shorter than `channels`; a channel beyond its end gets neither the CR4 line
    // nor a routine.
    if (c.interrupt && i < irqs.size()) {
      Line(h, Fmt("USI%dCR4 = 0x18;", n), "Enable INT and ACK");
      Enable(dev, h, irqs[i], Fmt("Enable I2C%d interrupt", n));
    }
  }
}

void EmitUsiSpiChannel(CDev_Parent& dev, int n, const UsiSpiLines& v, IrqEnable rx, IrqEnable tx) {
  const char* h = "void SPI_init()";
  Line(h, Fmt("USI%dCR2 = 0x02;", n), Fmt("activate USI%d", n));
  // Bit 0 of `interrupt` asks for Rx, and a value above 1 asks for Tx. The results are 0x0C for
  // none, 0xAC for Rx, 0xCC for Tx and 0xEC for both.
  int irq = (v.interrupt & 1) ? 0xAC : 0x0C;
  if (v.interrupt > 1) irq |= 0xC0;
  Line(h, Fmt("USI%dCR2 |= 0x%02X;", n, irq), "interrupt");
  Line(h, Fmt("USI%dCR1 = 0x%02X;", n, (v.msbFirst ? 0xC4 : 0xC0) | (v.edge & 3)), "bit order, edge");
  Line(h, Fmt("USI%dCR3 |= 0x%02X;", n, (v.master ? 0x80 : 0x00) | (v.ssPin ? 0x10 : 0x00)), "SCLK, SS control");
  Line(h, Fmt("USI%dBD = 0x%02X;", n, v.divider & 0xFF), "communication speed");
  if (v.interrupt & 1) Enable(dev, h, rx, Fmt("enable SPI%d Rx interrupt", n));
  if (v.interrupt > 1) Enable(dev, h, tx, Fmt("enable SPI%d Tx interrupt", n));
}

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
    if (!first) Empty(h);
    first = false;
    static const char kParity[] = {'N', 'E', 'O'};
    // An unknown parity prints 'N' and also adds no bits to CR1 below, so comment and register
    // agree.
    char parity = (c.parity >= 0 && c.parity <= 2) ? kParity[c.parity] : 'N';
    Comment(h, Fmt("UART%d : %s %dbps %c %d %d", n, usi && c.sync ? "Sync." : "ASync.", static_cast<int>(c.baud),
                   parity, c.dataBits, c.stopBits));
    dev.RequirePinFunction(Fmt("RxD%d", n), Fmt("UART%d", n));
    dev.RequirePinFunction(Fmt("TxD%d", n), Fmt("UART%d", n));
    Line(h, Fmt("%s%dCR2 = 0x02;", prefix, n), Fmt("activate %s%d", prefix, n));
    // Parity and data bits occupy separate bits: even parity with 8 data bits gives 0x20 | 0x06 =
    // 0x26. An unlisted data length adds nothing.
    int cr1 = c.parity == 1 ? 0x20 : c.parity == 2 ? 0x30 : 0x00;
    switch (c.dataBits) {
      case 6: cr1 |= 0x02; break;
      case 7: cr1 |= 0x04; break;
      case 8: cr1 |= 0x06; break;
      case 9: cr1 |= 0x0E; break;
      default: break;
    }
    if (usi && c.sync) cr1 |= 0x40;
    Line(h, Fmt("%s%dCR1 = 0x%02X;", prefix, n, cr1), usi ? "Async/Sync, bit count, parity" : "bit count, parity");
    // This value is ORed onto the 0x02 written above, which keeps the channel activated. Rx alone
    // at double speed gives 0xAD.
    int cr2 = (c.rxInterrupt || c.txInterrupt) ? 0x8C : 0x0C;
    if (c.txInterrupt) cr2 |= 0x40;
    if (c.rxInterrupt) cr2 |= 0x20;
    if (c.doubleSpeed != 0) cr2 |= 0x01;
    Line(h, Fmt("%s%dCR2 |= 0x%02X;", prefix, n, cr2), "interrupt, speed");
    Line(h, Fmt("%s%dCR3 = 0x%02X;", prefix, n, c.stopBits == 2 ? 0x04 : 0x00), "stop bit");
    if (c.dataBits == 9) {
      Line(h, Fmt("//%s%dCR3 |= 0x02;", prefix, n), "enable line when you want to set Tx 9th bit");
      Line(h, Fmt("//%s%dCR3 |= 0x01;", prefix, n), "enable line when you want to set Rx 9th bit");
    }
    Line(h, Fmt("%s%dBD = 0x%02X;", prefix, n, c.baudValue & 0xFF), "baud rate");
    if (c.rxInterrupt && i < rx.size()) {
      // Bits are collected per register, so channels that share one produce a single enable line
      // after all channels are set up.
      bits[rx[i].reg] |= rx[i].bit;
      dev.EmitInterruptRoutine(rx[i].vector);
    }
    if (c.txInterrupt && i < tx.size()) {
      bits[tx[i].reg] |= tx[i].bit;
      dev.EmitInterruptRoutine(tx[i].vector);
    }
  }
  if (!bits.empty()) {
    Empty(h);
    for (const auto& [reg, b] : bits) Line(h, Fmt("%s |= 0x%02X;", reg.c_str(), b & 0xFF), "enable UART interrupt");
  }

  const char* wr = "void UART_write(unsigned char ch, unsigned char dat)";
  const char* rd = "unsigned char UART_read(unsigned char ch)";
  DeclareFunction(wr, "write UART");
  DeclareFunction(rd, "read UART");
  // The declaration goes in before the loop because the lines form the function body in this
  // order, and the per-channel blocks assign to it.
  Line(rd, "unsigned char dat;", nullptr);
  Line(rd, "", nullptr);
  for (size_t i = 0; i < channels.size(); ++i) {
    if (!channels[i].use) continue;
    int n = static_cast<int>(i);
    bool usi = n < usiChannels;
    const char* prefix = usi ? "USI" : "UART";
    const char* status = usi ? "ST1" : "ST";
    // Both helpers grow in the same loop; the header passed with each line keeps their bodies
    // apart. Each block polls its status bit before touching the data register: 0x80 for sending,
    // 0x20 for receiving.
    Line(wr, Fmt("if (ch == (unsigned char)%d) {", n), Fmt("UART%d", n));
    Line(wr, Fmt("\twhile(!(%s%d%s & 0x80));", prefix, n, status), "wait");
    Line(wr, Fmt("\t%s%dDR = dat;", prefix, n), "write");
    Line(wr, "}", nullptr);
    Line(rd, Fmt("if (ch == (unsigned char)%d) {", n), Fmt("UART%d", n));
    Line(rd, Fmt("\twhile(!(%s%d%s & 0x20));", prefix, n, status), "wait");
    Line(rd, Fmt("\tdat = %s%dDR;", prefix, n), "read");
    Line(rd, "}", nullptr);
  }
  Line(rd, "return\tdat;", nullptr);
}

}  // namespace tavel2
