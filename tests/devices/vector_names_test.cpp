// Vector tables written as short routine names: the routine and description each name stands for,
// the unused entries, and a table that replaces what was there.
#include <gtest/gtest.h>

#include <string>

#include "devices/blocks/vectors/VectorNames.h"
#include "framework/Device.h"

namespace {

struct NameCase {
  const char* name;
  const char* routine;
  const char* description;
};

TEST(VectorNames, EachNameGivesItsRoutineAndDescription) {
  const NameCase kCases[] = {
      {"Ext0", "INT_Ext0()", "External interrupt 0"},
      {"Ext12", "INT_Ext12()", "External interrupt 12"},
      {"PCI1", "INT_PCI1()", "Pin change interrupt (P1)"},
      {"WDT", "INT_WDT()", "Watch-dog timer interrupt"},
      {"WT", "INT_WT()", "Watch timer interrupt"},
      {"BIT", "INT_BIT()", "BIT interrupt"},
      {"USART0_Rx", "INT_USART0_Rx()", "USART0 Rx interrupt"},
      // Only digits after "Ext" make an external interrupt; anything else reads as written.
      {"Ext0to7", "INT_Ext0to7()", "Ext0to7 interrupt"},
      {"Ext", "INT_Ext()", "Ext interrupt"},
      // A text of its own after the bar, bars within it kept.
      {"TouchSync|TSYNC interrupt", "INT_TouchSync()", "TSYNC interrupt"},
      {"WT_SP|Watch timer / SP | overflow", "INT_WT_SP()", "Watch timer / SP | overflow"},
  };
  for (const NameCase& c : kCases) {
    CDev_Parent dev;
    common::SetVectorsByName(dev, {c.name});
    ASSERT_EQ(dev.vectors.size(), 1u) << c.name;
    EXPECT_EQ(std::string(dev.vectors[0].routineName), c.routine) << c.name;
    EXPECT_EQ(std::string(dev.vectors[0].description), c.description) << c.name;
  }
}

TEST(VectorNames, TableReplacesTheOldOneWithEmptyEntriesInPlace) {
  CDev_Parent dev;
  dev.AddVector("INT_Old()", "Old interrupt");
  common::SetVectorsByName(dev, {"", "Timer1", ""});
  ASSERT_EQ(dev.vectors.size(), 3u);
  EXPECT_STREQ(dev.vectors[0].routineName, "");
  EXPECT_STREQ(dev.vectors[0].description, "");
  EXPECT_STREQ(dev.vectors[1].routineName, "INT_Timer1()");
  EXPECT_STREQ(dev.vectors[1].description, "Timer1 interrupt");
  EXPECT_STREQ(dev.vectors[2].routineName, "");
  EXPECT_EQ(dev.GetInterruptRoutineHeader(1), "void INT_Timer1() interrupt 1");
}

}  // namespace
