/*
 * Loads and saves a fixed-length run of bytes as one tagged text line of hexadecimal tokens.
 */
#include "devices/blocks/touch/HexByteRecord.h"

#include <cctype>
#include <string>
#include <string_view>

#include "framework/WorkData.h"
#include "platform/Text.h"

namespace common {

// The span's length decides how many tokens are used; extra ones are ignored. A token that does
// not read still uses up its place, so the bytes after it do not shift.
void ReadHexByteRecord(const CDataReader* in, const char* tag, std::span<uint8_t> bytes, UnreadByte unread) {
  if (!in) return;
  auto rest = in->FindFirst(tag);
  if (!rest) return;
  const std::string_view line = *rest;
  auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t pos = 0;
  while (pos < line.size() && !isBlank(line[pos])) ++pos;
  for (uint8_t& b : bytes) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    // A short line ends the bytes it gives; the rest are treated as unread.
    if (pos >= line.size() && unread == UnreadByte::Kept) return;
    size_t end = pos;
    while (end < line.size() && !isBlank(line[end])) ++end;
    // The token "1FF" is cut to 0xFF. Past the end of a short line end equals pos, so each
    // remaining byte is zeroed.
    unsigned value = 0;
    if (end > pos && ScanRecord(line.substr(pos, end - pos), "%x", {value}) == 1)
      b = static_cast<uint8_t>(value & 0xFF);
    else if (unread == UnreadByte::Zeroed)
      b = 0;
    pos = end;
  }
}

void WriteHexByteRecord(CDataWriter* out, const char* tag, std::span<const uint8_t> bytes) {
  if (!out) return;
  std::string line = tag;
  for (uint8_t b : bytes) line += Fmt(" %02X", b);
  out->Line(line);
}

}  // namespace common
