/*
 * Writes the C text of UART_write and UART_read, each a row of if blocks that pick the registers
 * by channel number. Both functions are declared up front, then filled in two separate passes over
 * the used channels.
 */
#include "devices/common/ChannelUartReadWrite.h"

#include <string>

#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitChannelUartReadWrite(int usedMask, std::span<const char* const> infixes) {
  EmitChannelUartReadWrite(usedMask, infixes, "unsigned char dat;");
}

void EmitChannelUartReadWrite(int usedMask, std::span<const char* const> infixes, const char* readDeclaration) {
  const FuncHeader write("void UART_write(unsigned char ch, unsigned char dat)");
  const FuncHeader read("unsigned char UART_read(unsigned char ch)");
  DeclareFunction(write.text(), "write UART");
  DeclareFunction(read.text(), "read UART");
  AddCodeLine(nullptr, read, readDeclaration);
  AddCodeLine(nullptr, read, "");
  // One function's lines after the other's: a line for the same function as the line before
  // is placed without searching the section (the text is the same in either order).
  const int count = static_cast<int>(infixes.size());
  for (int n = 0; n < count; ++n) {
    // Unused channels get no branch, yet the others keep their own number: mask 0x05 gives
    // branches for 0 and 2. Mask bits beyond the infix list are ignored.
    if (!(usedMask & (1 << n))) continue;
    const char* infix = infixes[static_cast<size_t>(n)];
    AddCodeLine(Fmt("UART%d", n), write, Fmt("if (ch == (unsigned char)%d) {", n));
    // The write branch polls bit 0x80 before loading the data register; the read branch polls bit
    // 0x20 before taking from it.
    AddCodeLine("wait", write, Fmt("\twhile(!(USTAT%s & 0x80));", infix));
    AddCodeLine("write", write, Fmt("\tUDATA%s = dat;", infix));
    AddCodeLine(nullptr, write, "}");
  }
  for (int n = 0; n < count; ++n) {
    if (!(usedMask & (1 << n))) continue;
    const char* infix = infixes[static_cast<size_t>(n)];
    AddCodeLine(Fmt("UART%d", n), read, Fmt("if (ch == (unsigned char)%d) {", n));
    AddCodeLine("wait", read, Fmt("\twhile(!(USTAT%s & 0x20));", infix));
    AddCodeLine("read", read, Fmt("\tdat = UDATA%s;", infix));
    AddCodeLine(nullptr, read, "}");
  }
  // Stands after all the branches, so a channel that matches none returns dat as its declaration
  // left it.
  AddCodeLine(nullptr, read, "return\tdat;");
}

}  // namespace common
