/*
 * Compiles the generated project of each sample library device, and tests the compile check
 * itself. The check works on the current device, so the tests first set up the globals or a
 * fixture that it relies on. Two small device classes generate chosen statements, to show that bad
 * code is rejected and valid byte complements are not.
 */
#include <gtest/gtest.h>

#include "app/Library.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/LibraryFixture.h"

namespace {

// Every device of the sample library, at its defaults, in both file modes.
TEST(CompileCheck, EverySampleDeviceCompilesAtItsDefaults) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  ASSERT_TRUE(lib.Scan().empty());
  // Without this an empty table would let the loop pass having compiled nothing.
  ASSERT_GT(DeviceCount(), 0);
  for (int i = 0; i < DeviceCount(); ++i) {
    CDev_Parent& d = *deviceTable[static_cast<size_t>(i)];
    SCOPED_TRACE(d.headerName + " " + d.deviceName + " " + d.packageName);
    // The check receives only the header name, so the current device, the file paths and the
    // active grid must be set before it runs.
    currentDevice = i;
    workDataFilePath = lib.Path("check.QGW");
    projectFilePath = lib.Path("check.QGX");
    CPropertyGrid grid;
    SetActiveGrid(&grid);
    d.LoadDeviceIntoGrid(&grid);
    ExpectCurrentDeviceCompiles(d.headerName);
    // The grid is local to this pass, so it is detached before the early return or the end of the
    // pass destroys it.
    SetActiveGrid(nullptr);
    if (HasFatalFailure() || IsSkipped()) return;
  }
}

// The check must catch what it is for.
TEST(CompileCheck, TranslationOfKeilDeclarations) {
  std::map<std::string, int> sfrs;
  // P11 = P1^1 becomes 0x90 + 1 = 0x91, which needs the address of P1 from the earlier sfr line.
  // The 16-bit register at 0x82 becomes 0x8382, high byte address first.
  std::string text = TranslateKeilToSdcc(
      "sfr P1 = 0x90;\nsfr16 DPTR = 0x82;\nsbit P11 = P1^1;\nsbit EA = 0xAF;\n"
      "void INT_T0() interrupt 1 using 2\n{\n}\nunsigned char xdata buf; bit flag; code const int k = 1;\n",
      sfrs);
  EXPECT_EQ(text,
            "__sfr __at(0x90) P1;\n__sfr16 __at(0x8382) DPTR;\n__sbit __at(0x91) P11;\n__sbit __at(0xAF) EA;\n"
            "void INT_T0() __interrupt(1) __using(2)\n{\n}\nunsigned char __xdata buf; __bit flag; __code const int k = 1;\n");
  EXPECT_EQ(sfrs.at("P1"), 0x90);
}

}  // namespace

namespace {

class UndeclaredRegisterDevice : public CDev_Parent {
 public:
  bool GenerateCode() override {
    DeclareFunction("void Bad_init()", "writes a register the header lacks");
    AddMainCall("Bad_init();", "bad");
    AddCodeLine("not declared anywhere", FuncHeader("void Bad_init()"), "NOSUCHREG = 0x01;");
    return true;
  }
};

class ComplementDevice : public CDev_Parent {
 public:
  explicit ComplementDevice(const char* statement) : statement_(statement) {}
  bool GenerateCode() override {
    DeclareFunction("void Flag_init()", "writes a complemented flag mask");
    AddMainCall("Flag_init();", "flags");
    AddCodeLine("clear", FuncHeader("void Flag_init()"), statement_);
    return true;
  }

 private:
  // Only the pointer is kept, so the text must outlive the device; the tests pass string literals.
  const char* statement_;
};

// A byte complement stored into an 8-bit register is what Keil accepts as it stands; a constant
// too wide for its register is still an error.
TEST(CompileCheck, ByteComplementsPassAndOverflowsFail) {
  struct Row {
    const char* statement;
    bool ok;
  };
  // With 16-bit int, ~0x40 is 0xFFBF, whose low byte 0xBF is the value meant; 0x1FF has a ninth
  // bit that an 8-bit register cannot hold.
  for (const Row& r : {Row{"P0 = ~0x40;", true}, Row{"if (P0 & 0x40) P0 = ~0x40;", true}, Row{"P0 = 0x1FF;", false}}) {
    DeviceFixture f(std::make_unique<ComplementDevice>(r.statement), "Template", "SOP", {"VDD", "P00", "P01", "VSS"});
    f.dev().headerName = "Template.h";
    f.dev().libraryFolder = std::string(BRENLO_SOURCE_DIR) + "/Library/dev_Base";
    f.Load();
    CompileOutcome out = CompileCurrentDeviceProject();
    if (out.skipped) GTEST_SKIP() << "sdcc is not installed";
    EXPECT_EQ(out.ok, r.ok) << r.statement << "\n" << out.log;
  }
}

TEST(CompileCheck, AnUndeclaredRegisterFails) {
  DeviceFixture f(std::make_unique<UndeclaredRegisterDevice>(), "Template", "SOP", {"VDD", "P00", "P01", "VSS"});
  f.dev().headerName = "Template.h";
  f.dev().libraryFolder = std::string(BRENLO_SOURCE_DIR) + "/Library/dev_Base";
  f.Load();
  CompileOutcome r = CompileCurrentDeviceProject();
  if (r.skipped) GTEST_SKIP() << "sdcc is not installed";
  EXPECT_FALSE(r.ok);
  // Looking for the register's name in the log keeps an unrelated compile error from passing as
  // the expected one.
  EXPECT_NE(r.log.find("NOSUCHREG"), std::string::npos) << r.log;
}

}  // namespace
