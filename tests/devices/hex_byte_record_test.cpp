#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "devices/blocks/touch/HexByteRecord.h"
#include "framework/WorkData.h"

namespace {

using common::UnreadByte;

struct HexCase {
  const char* text;
  UnreadByte unread;
  std::array<uint8_t, 4> expected;  // starting from 11 22 33 44
};

TEST(HexByteRecord, ReadsBytesAndTreatsUnreadOnesByMode) {
  const HexCase cases[] = {
      {"Touch 0A ff 1 2\n", UnreadByte::Kept, {0x0A, 0xFF, 0x01, 0x02}},
      {"Touch 0A ff 1 2\n", UnreadByte::Zeroed, {0x0A, 0xFF, 0x01, 0x02}},
      // A short line: the missing bytes stay, or become 0.
      {"Touch 0A\n", UnreadByte::Kept, {0x0A, 0x22, 0x33, 0x44}},
      {"Touch 0A\n", UnreadByte::Zeroed, {0x0A, 0x00, 0x00, 0x00}},
      // A token that is not hexadecimal.
      {"Touch zz 7\n", UnreadByte::Kept, {0x11, 0x07, 0x33, 0x44}},
      {"Touch zz 7\n", UnreadByte::Zeroed, {0x00, 0x07, 0x00, 0x00}},
      // Values are cut to eight bits; the tag's own token is skipped.
      {"TouchX 1FF 100\n", UnreadByte::Kept, {0xFF, 0x00, 0x33, 0x44}},
      // Only the first line counts; without one nothing changes.
      {"Touch 01\nTouch 02 03 04 05\n", UnreadByte::Kept, {0x01, 0x22, 0x33, 0x44}},
      {"Other 01\n", UnreadByte::Zeroed, {0x11, 0x22, 0x33, 0x44}},
  };
  for (const HexCase& c : cases) {
    std::array<uint8_t, 4> bytes{0x11, 0x22, 0x33, 0x44};
    const CDataReader in = CDataReader::FromText(c.text);
    common::ReadHexByteRecord(&in, "Touch", bytes, c.unread);
    EXPECT_EQ(bytes, c.expected) << c.text;
  }
}

TEST(HexByteRecord, WrittenLineReadsBack) {
  const std::array<uint8_t, 3> bytes{0x00, 0x5A, 0xFF};
  CDataWriter out;
  common::WriteHexByteRecord(&out, "Touch", bytes);
  EXPECT_EQ(out.Text(), "Touch 00 5A FF\n");
  std::array<uint8_t, 3> back{};
  const CDataReader in = CDataReader::FromText(out.Text());
  common::ReadHexByteRecord(&in, "Touch", back, UnreadByte::Zeroed);
  EXPECT_EQ(back, bytes);
  common::ReadHexByteRecord(nullptr, "Touch", back, UnreadByte::Zeroed);  // no file: no change
  EXPECT_EQ(back, bytes);
}

}  // namespace
