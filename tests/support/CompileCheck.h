// The 8051 compile check: the current device's generated project, translated from Keil C51
// syntax to SDCC's, must compile with `sdcc -mmcs51 --Werror`.
//
// In a device test, after the configuration under test is set and refreshed:
//
//   DeviceFixture f(std::make_unique<CDev_Tavel01>(), "Tavel01", "LQFP", pins);
//   f.Load();
//   f.Edit({"Timer 0", "Mode"}, "...");
//   ExpectCurrentDeviceCompiles("Tavel01.h");
//
// The header name gives the register header and the library folder (searched in the
// repository's Library when the device has none). Both file modes are written and compiled;
// the file mode and the sections are restored afterwards. Without sdcc the check is skipped.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct CompileOutcome {
  bool skipped = false;  // no sdcc on this machine
  bool ok = false;
  std::string log;       // the translated sources that failed and the compiler's messages
};

// Keil C51 -> SDCC: sfr/sfr16/sbit declarations, interrupt/using, memory-space words. `sfrs`
// collects the register addresses declared so far (sbit X = REG^n needs them).
std::string TranslateKeilToSdcc(std::string_view text, std::map<std::string, int>& sfrs);

// Writes the current device's whole project into a temporary folder in the current file mode,
// translates it and compiles every .c file.
CompileOutcome CompileCurrentDeviceProject();
// The same with SDCC warnings (by number) that the generated code may raise: constructs Keil C51
// accepts as they stand, such as an int constant stored into an 8-bit register.
CompileOutcome CompileCurrentDeviceProject(const std::vector<int>& allowedWarnings);

// Both file modes, as a test assertion. Fills in the device's header name and library folder
// from the sample library when they are empty.
void ExpectCurrentDeviceCompiles(std::string_view headerName);
void ExpectCurrentDeviceCompiles(std::string_view headerName, std::initializer_list<int> allowedWarnings);
