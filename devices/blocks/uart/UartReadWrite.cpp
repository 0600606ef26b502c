/*
 * Generates a polled write and read function for a UART, given the names of its data and status
 * registers. The two public forms differ only in the order in which the bodies are begun; both
 * build the headers from the channel number and pass them to EmitUartAccess.
 */
#include "devices/blocks/uart/UartReadWrite.h"

#include <string>

#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitUartAccess(const char* writeHeader, const char* readHeader, const char* name, const char* data,
                    const char* status, bool writeFirst) {
  const FuncHeader write(writeHeader);
  const FuncHeader read(readHeader);
  DeclareFunction(write.text(), Fmt("write %s", name));
  DeclareFunction(read.text(), Fmt("read %s", name));
  // Kept as one block so that the same two lines can go in before or after the start of the read
  // function.
  auto writeBody = [&] {
    AddCodeLine("wait", write, Fmt("while(!(%s & 0x80));", status));
    AddCodeLine("write", write, Fmt("%s = dat;", data));
  };
  if (writeFirst) writeBody();
  AddCodeLine(nullptr, read, "unsigned char dat;");
  AddCodeLine(nullptr, read, "");
  if (!writeFirst) writeBody();
  AddCodeLine("wait", read, Fmt("while(!(%s & 0x20));", status));
  AddCodeLine("read", read, Fmt("dat = %s;", data));
  AddCodeLine(nullptr, read, "return\tdat;");
}

namespace {

void EmitUartFunctions(int channel, const char* data, const char* status, bool writeFirst) {
  // Channel 0 gives UART0_write and UART0_read, while a negative channel such as -1 gives
  // UART_write and UART_read.
  const std::string name = channel < 0 ? std::string("UART") : Fmt("UART%d", channel);
  const std::string writeHeader = Fmt("void %s_write(unsigned char dat)", name.c_str());
  const std::string readHeader = Fmt("unsigned char %s_read()", name.c_str());
  EmitUartAccess(writeHeader.c_str(), readHeader.c_str(), name.c_str(), data, status, writeFirst);
}

}  // namespace

void EmitUartReadWrite(int channel, const char* data, const char* status) {
  EmitUartFunctions(channel, data, status, false);
}

void EmitUartWriteFirst(int channel, const char* data, const char* status) {
  EmitUartFunctions(channel, data, status, true);
}

}  // namespace common
