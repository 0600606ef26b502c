// A register image kept as one line of bytes in hexadecimal: the tag, then " %02X" per byte
// ("Touch 00 1F ..."). The touch-sensing parts keep their touch registers this way.
#pragma once

#include <cstdint>
#include <span>

class CDataReader;
class CDataWriter;

namespace common {

// What becomes of a byte whose token is missing or does not read as hexadecimal.
enum class UnreadByte {
  Kept,    // the byte stays as it was
  Zeroed,  // the byte becomes 0
};

// The first line beginning with `tag`: its first token (the tag and whatever follows it up to
// the first blank) is skipped, each later token is one byte, cut to eight bits. Without such a
// line nothing changes.
void ReadHexByteRecord(const CDataReader* in, const char* tag, std::span<uint8_t> bytes, UnreadByte unread);
void WriteHexByteRecord(CDataWriter* out, const char* tag, std::span<const uint8_t> bytes);

}  // namespace common
