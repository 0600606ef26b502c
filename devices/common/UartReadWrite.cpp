/*
 * Builds both functions from one name and adds each body line under its function's header, so the
 * calls for one header must stay in the order of the generated statements.
 */
#include "devices/common/UartReadWrite.h"

#include <string>

#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitUartReadWrite(int channel, const char* data, const char* status) {
  const std::string name = channel < 0 ? std::string("UART") : Fmt("UART%d", channel);
  const std::string writeHeader = Fmt("void %s_write(unsigned char dat)", name.c_str());
  const std::string readHeader = Fmt("unsigned char %s_read()", name.c_str());
  const FuncHeader write(writeHeader);
  const FuncHeader read(readHeader);
  DeclareFunction(write.text(), Fmt("write %s", name.c_str()));
  DeclareFunction(read.text(), Fmt("read %s", name.c_str()));
  AddCodeLine(nullptr, read, "unsigned char dat;");
  AddCodeLine(nullptr, read, "");
  // The generated loops have no timeout: write blocks until the status bit shows room, and read
  // blocks until a byte has arrived.
  AddCodeLine("wait", write, Fmt("while(!(%s & 0x80));", status));
  AddCodeLine("write", write, Fmt("%s = dat;", data));
  AddCodeLine("wait", read, Fmt("while(!(%s & 0x20));", status));
  AddCodeLine("read", read, Fmt("dat = %s;", data));
  AddCodeLine(nullptr, read, "return\tdat;");
}

}  // namespace common
