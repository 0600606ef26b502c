/*
 * Builds a read-only table pairing the function-select registers of ports 4 to 8 with pin function
 * names and register bits. It is a function-local static, so the returned span stays valid after
 * the call.
 */
#include "devices/tavel2/LcdPortSelects.h"

namespace tavel2 {

std::span<const common::PortFunctionSelect> LcdPortSelects() {
  // Functions may share one bit, as COM1 and SEG0 do with 0x80.
  static const common::PortFunctionSelect kSelects[] = {
      {"P4FSR = 0x%02X;", "P47~40",
       {"COM1", "SEG0", "COM0", "CAPL", "CAPH", "VLC3", "VLC2", "VLC1", "VLC0"},
       {0x80, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
      {"P5FSR = 0x%02X;", "P57~50", {"SEG32", "SEG31", "SEG30", "SEG29", "SEG28", "SEG27", "SEG26", "SEG25"}, {}},
      {"P6FSR = 0x%02X;", "P67~60", {"SEG24", "SEG23", "SEG22", "SEG21", "SEG20", "SEG19", "SEG18", "SEG17"}, {}},
      {"P7FSR = 0x%02X;", "P77~70", {"SEG16", "SEG15", "SEG14", "SEG13", "SEG12", "SEG11", "SEG10", "SEG9"}, {}},
      {"P8FSR = 0x%02X;", "P87~80",
       {"SEG8", "SEG7", "COM7", "SEG6", "COM6", "SEG5", "COM5", "SEG4", "COM4", "SEG3", "COM3", "SEG2", "COM2", "SEG1"},
       {0x80, 0x40, 0x20, 0x20, 0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x02, 0x01, 0x01}},
  };
  return kSelects;
}

}  // namespace tavel2
