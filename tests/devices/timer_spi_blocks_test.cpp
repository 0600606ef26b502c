// The 16-bit timer emitter (Tavel05's Timer1/Timer2, Tavel08's Timer4, Tavel12's and Tavel13's
// Timer2/Timer3) and the pin-enable SPI block's record on their own, without a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/blocks/spi/PinEnableSpi.h"
#include "devices/blocks/timer/SixteenBitTimerLines.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

class TimerSpiBlocks : public ::testing::Test {
 protected:
  TimerSpiBlocks() {
    ResetGlobals();
    ResetSourceSections();
  }
  ~TimerSpiBlocks() override { ResetGlobals(); }
  static Lines Body(const char* header) { return sourceSections[SECTION_PERIPHERALS].FunctionBody(header); }
  static bool HasLine(const Lines& body, const std::string& part) {
    return std::any_of(body.begin(), body.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  CDev_Parent dev;
};

// What the mode, the input and the polarity put into the function; `absent` must not show.
struct Timer16Case {
  int n, function;
  bool external;
  const char* pin;
  bool highFirst;
  const char* present[3];
  const char* absent;
};

TEST_F(TimerSpiBlocks, SixteenBitTimerLines) {
  const Timer16Case cases[] = {
      {1, 0, false, "EC1", true, {"16bit timer, period = 2.000000mS", "T1CRL = 0x60;", "T1ADRH = 0x12;"}, "rising"},
      {1, 0, true, "EC1", true, {"use external input EC1", "T1CRL = 0xE0;", "//T1CRL |= 0x02;"}, "period ="},
      // No pin: the timer counts the matches of the timer below it and needs no pin.
      {2, 1, true, nullptr, true, {"16bit capture, period = 2.000000mS use Timer1 match", "T2CRH = 0x10;", "T2CRL = 0xE0;"},
       "rising"},
      {4, 2, false, "EC4", false, {"T4CRH = 0x20;", "T4CRL = 0x64;", "T4BDRL = 0x34;"}, "use external"},
      {4, 2, false, "EC4", true, {"T4CRL = 0x60;", "T4BDRH = 0x12;", "IE2 |= 0x20;"}, "repeat"},
  };
  for (const Timer16Case& c : cases) {
    ResetSourceSections();
    common::WideTimerLines t;
    t.n = c.n;
    t.use = true;
    t.interrupt = true;
    t.function = c.function;
    t.extInput = c.external;
    t.periodMs = 2.0;
    t.dutyPercent = 25.0;
    t.polarityHigh = c.highFirst;
    t.clockSelect = 3;
    t.count = 0x1234;
    t.dutyCount = 0x1234;
    t.captureReady = true;
    const common::SixteenBitTimerPart part = {
        .captureInt = 12, .irq = {"IE2", 0x20, 17}, .inputPin = c.pin, .countsMatches = c.pin == nullptr};
    common::EmitSixteenBitTimer(dev, t, part);
    const std::string header = "void Timer" + std::to_string(c.n) + "_init()";
    const Lines body = Body(header.c_str());
    for (const char* p : c.present) EXPECT_TRUE(HasLine(body, p)) << header << ": " << p;
    EXPECT_FALSE(HasLine(body, c.absent)) << header << ": " << c.absent;
    // The period always ends the mode lines and the counter starts last.
    ASSERT_FALSE(body.empty());
    EXPECT_NE(body.back().find("CRH |= 0x80;"), std::string::npos) << header;
  }
  ResetSourceSections();
  common::WideTimerLines unused;
  unused.n = 1;
  common::EmitSixteenBitTimer(dev, unused, {});
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void Timer1_init()"));
}

TEST_F(TimerSpiBlocks, PinEnableSpiRecord) {
  common::PinEnableSpi s;
  // No file to read or write: nothing changes and nothing is written.
  common::ReadPinEnableSpi(s, nullptr);
  common::WritePinEnableSpi(s, nullptr);
  EXPECT_FALSE(s.use);
  CDataReader in = CDataReader::FromText("SPI 1 1 1 1 3 6 1 1 1 1\n");
  common::ReadPinEnableSpi(s, &in);
  EXPECT_TRUE(s.use && s.interrupt && s.master && s.msbFirst && s.twoPin && s.ssPin && s.tx && s.rx);
  EXPECT_EQ(s.edge, 3);
  EXPECT_EQ(s.speed, 6);
  // An edge or speed outside its list becomes the first; a short line changes only what it holds.
  const char* const bad[] = {"SPI 0 0 0 0 4 7\n", "SPI 0 0 0 0 -1 -3\n"};
  for (const char* line : bad) {
    CDataReader r = CDataReader::FromText(line);
    common::ReadPinEnableSpi(s, &r);
    EXPECT_EQ(s.edge, 0) << line;
    EXPECT_EQ(s.speed, 0) << line;
    EXPECT_TRUE(s.rx) << line;
  }
  CDataWriter out;
  common::WritePinEnableSpi(s, &out);
  EXPECT_EQ(out.Text(), "SPI 0 0 0 0 0 0 1 1 1 1\n");
}

}  // namespace
