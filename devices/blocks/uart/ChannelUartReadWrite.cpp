/*
 * Writes the C text for UART channels: the setup lines of a channel, and one read and one write
 * function that serve all used channels by number. The setup lines join "void UART_init()" without
 * opening it, so calls for several channels add up in one function. The infix is the part of a
 * register name that tells the channels apart.
 */
#include "devices/blocks/uart/ChannelUartReadWrite.h"

#include <string>

#include "framework/Device.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitUctrlChannelLines(CDev_Parent& dev, int n, const UctrlUart& u) {
  const FuncHeader h("void UART_init()");
  AddCodeLine(Fmt("UART%d : %s %dbps %c %d %d", n, u.sync ? "Sync." : "ASync.", static_cast<int>(u.baud),
                  UartParityLetter(u.parity), u.dataBits, u.stopBits),
              h, nullptr);
  dev.RequirePinFunction(Fmt("RxD%d", n), Fmt("UART%d", n));
  dev.RequirePinFunction(Fmt("TxD%d", n), Fmt("UART%d", n));
  EmitUctrlRegisterLines(h, u, Fmt("UART%d", n), Fmt("%d", n).c_str());
}

void EmitUctrlRegisterLines(const FuncHeader& h, const UctrlUart& u, const std::string& name, const char* infix) {
  // Has to come first, because it assigns the whole register; the speed and interrupt bits are
  // ORed in below and would otherwise be lost.
  AddCodeLine(Fmt("activate %s", name.c_str()), h, Fmt("UCTRL%s2 = 0x02;", infix));
  AddCodeLine("Async/Sync, bit count, parity", h, Fmt("UCTRL%s1 = 0x%02X;", infix, u.Control1()));
  AddCodeLine("interrupt, speed", h, Fmt("UCTRL%s2 |= 0x%02X;", infix, u.Control2()));
  AddCodeLine("enable line when you want to use wake up in STOP mode", h, Fmt("//UCTRL%s2 |= 0x10;", infix));
  AddCodeLine("stop bit", h, Fmt("UCTRL%s3 = 0x%02X;", infix, u.Control3()));
  // The ninth bit does not fit the data byte, so its lines appear only for 9 data bits, and
  // commented out for the user to enable.
  if (u.dataBits == 9) {
    AddCodeLine("enable line when you want to set Tx 9th bit", h, Fmt("//UCTRL%s3 |= 0x02;", infix));
    AddCodeLine("enable line when you want to set Rx 9th bit", h, Fmt("//UCTRL%s3 |= 0x01;", infix));
  }
  AddCodeLine("baud rate", h, Fmt("UBAUD%s = 0x%02X;", infix, u.baudValue & 0xFF));
}

void EmitChannelUartReadWrite(int usedMask, std::span<const char* const> infixes) {
  EmitChannelUartReadWrite(usedMask, infixes, "unsigned char dat;");
}

// Bit n of usedMask selects channel n and infixes[n] its registers: mask 0x05 gives branches for
// channels 0 and 2. The caller's readDeclaration has to declare `dat`, which the read branches
// assign and the last line returns.
void EmitChannelUartReadWrite(int usedMask, std::span<const char* const> infixes, const char* readDeclaration) {
  const FuncHeader write("void UART_write(unsigned char ch, unsigned char dat)");
  const FuncHeader read("unsigned char UART_read(unsigned char ch)");
  DeclareFunction(write.text(), "write UART");
  DeclareFunction(read.text(), "read UART");
  AddCodeLine(nullptr, read, readDeclaration);
  AddCodeLine(nullptr, read, "");
  // A branch per used channel: wait for its status bit (0x80 transmit empty, 0x20 received),
  // then move the byte. One function's lines after the other's: a line for the same function
  // as the line before is placed without searching the section (the text is the same in
  // either order).
  const int count = static_cast<int>(infixes.size());
  // Shared by both functions, which differ only in the status bit waited for and the line that
  // moves the byte.
  auto addBranches = [&](const FuncHeader& f, int readyBit, const char* comment, auto moveLine) {
    for (int n = 0; n < count; ++n) {
      if (!(usedMask & (1 << n))) continue;
      const char* infix = infixes[static_cast<size_t>(n)];
      AddCodeLine(Fmt("UART%d", n), f, Fmt("if (ch == (unsigned char)%d) {", n));
      AddCodeLine("wait", f, Fmt("\twhile(!(USTAT%s & 0x%02X));", infix, readyBit));
      AddCodeLine(comment, f, moveLine(infix));
      AddCodeLine(nullptr, f, "}");
    }
  };
  addBranches(write, 0x80, "write", [](const char* infix) { return Fmt("\tUDATA%s = dat;", infix); });
  addBranches(read, 0x20, "read", [](const char* infix) { return Fmt("\tdat = UDATA%s;", infix); });
  // Added after the branches, since lines are placed in the order they are added and the return
  // must close the function.
  AddCodeLine(nullptr, read, "return\tdat;");
}

}  // namespace common
