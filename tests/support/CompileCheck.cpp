#include "tests/support/CompileCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "app/Generate.h"
#include "app/Library.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "framework/WorkData.h"
#include "tests/support/DeviceFixture.h"

namespace fs = std::filesystem;

namespace {

// Keil's intrinsics in SDCC terms; included ahead of every translated .c file.
const char* const kCompatHeader =
    "/* Keil C51 intrinsics for the SDCC compile check. */\n"
    "#ifndef BRENLO_SDCC_COMPAT_H\n"
    "#define BRENLO_SDCC_COMPAT_H\n"
    "#define _nop_() __asm__(\"nop\")\n"
    "#endif\n";
const char* const kIntrinsStub = "/* Keil's intrinsics come from the compile check's compatibility header. */\n";

// Base 0 follows C's prefixes: "0x90" gives 144, and "010" is octal and gives 8.
int ParseNumber(const std::string& s) { return static_cast<int>(std::stol(s, nullptr, 0)); }

// rc is the wait status from pclose, not the exit code: a command that exits with 1 gives 256 on
// Linux. Callers should only compare it with 0. The appended redirection applies to the last
// command of an && chain.
std::string RunCapture(const std::string& command, int& rc) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    rc = -1;
    return "cannot run: " + command;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  rc = pclose(p);
  return out;
}

bool HaveSdcc() {
  int rc = 0;
  RunCapture("command -v sdcc", rc);
  return rc == 0;
}

// Returns the group's folder, not the header's path. The first group that has the header wins, and
// an empty string means none has.
std::string FindInSampleLibrary(std::string_view headerName) {
  fs::path lib = fs::path(BRENLO_SOURCE_DIR) / "Library";
  for (const std::string& group : ListFolders(lib.string())) {
    std::string path = FindLibraryFile((lib / group).string(), headerName);
    if (fs::exists(path)) return (lib / group).string();
  }
  return std::string();
}

}  // namespace

// Works line by line and rewrites at most one register or bit declaration in each. sfrs is both
// read and extended, so a bit can refer to a register declared in an earlier line or an earlier
// call with the same map.
std::string TranslateKeilToSdcc(std::string_view input, std::map<std::string, int>& sfrs) {
  static const std::regex kSfr16(R"(\bsfr16\s+(\w+)\s*=\s*(0[xX][0-9A-Fa-f]+|\d+)\s*;)");
  static const std::regex kSfr(R"(\bsfr\s+(\w+)\s*=\s*(0[xX][0-9A-Fa-f]+|\d+)\s*;)");
  static const std::regex kSbitOf(R"(\bsbit\s+(\w+)\s*=\s*(\w+)\s*\^\s*(\d+)\s*;)");
  static const std::regex kSbitAt(R"(\bsbit\s+(\w+)\s*=\s*(0[xX][0-9A-Fa-f]+|\d+)\s*;)");
  static const std::regex kInterrupt(R"(\binterrupt\s+(\d+))");
  static const std::regex kUsing(R"(\busing\s+(\d+))");
  static const std::regex kWords(R"(\b(bit|code|data|idata|xdata|pdata|reentrant)\b)");
  // "REG = ~0x40;" stores the low byte of an int complement, as Keil does without a word; SDCC
  // calls it an overflow. Cast to the register's width; any other constant too wide for its
  // register still fails.
  static const std::regex kByteComplement(R"((\b\w+\s*=\s*)~\s*(0[xX][0-9A-Fa-f]{1,2})\s*;)");

  std::string out;
  for (const std::string& line : SplitLines(input)) {
    std::smatch m;
    std::string l = line;
    if (std::regex_search(l, m, kSfr16)) {
      // SDCC wants both byte addresses, the high byte's first, and the high byte sits one above
      // the low one: 0xCA becomes 0xCBCA.
      int a = ParseNumber(m[2]);
      l = m.prefix().str() + Fmt("__sfr16 __at(0x%04X) %s;", ((a + 1) << 8) | a, m[1].str().c_str()) + m.suffix().str();
    } else if (std::regex_search(l, m, kSfr)) {
      int a = ParseNumber(m[2]);
      sfrs[m[1]] = a;
      l = m.prefix().str() + Fmt("__sfr __at(0x%02X) %s;", a, m[1].str().c_str()) + m.suffix().str();
    } else if (std::regex_search(l, m, kSbitOf)) {
      std::string base = m[2];
      // The base may be a known register or a plain number. With P1 at 0x90, "P1^3" becomes 0x93,
      // and so does "0x90^3".
      int a = sfrs.count(base) ? sfrs[base] : (std::isdigit(static_cast<unsigned char>(base[0])) ? ParseNumber(base) : -1);
      // An unknown register stays as written, so SDCC reports it.
      if (a >= 0)
        l = m.prefix().str() + Fmt("__sbit __at(0x%02X) %s;", a + ParseNumber(m[3]), m[1].str().c_str()) + m.suffix().str();
    } else if (std::regex_search(l, m, kSbitAt)) {
      l = m.prefix().str() + Fmt("__sbit __at(0x%02X) %s;", ParseNumber(m[2]), m[1].str().c_str()) + m.suffix().str();
    }
    l = std::regex_replace(l, kInterrupt, "__interrupt($1)");
    l = std::regex_replace(l, kUsing, "__using($1)");
    // Replaces whole words anywhere in the line, comments and strings included. A word already
    // written as __data is left alone, because the underscore counts as part of the word.
    l = std::regex_replace(l, kWords, "__$1");
    // Here ~0x40 becomes 0xBF instead of the 16-bit 0xFFBF.
    l = std::regex_replace(l, kByteComplement, "$1(unsigned char)~$2;");
    out += l;
    out += '\n';
  }
  return out;
}

CompileOutcome CompileCurrentDeviceProject() { return CompileCurrentDeviceProject(std::vector<int>{}); }

CompileOutcome CompileCurrentDeviceProject(const std::vector<int>& allowedWarnings) {
  CompileOutcome result;
  if (!HaveSdcc()) {
    result.skipped = true;
    return result;
  }
  TempDir dir;
  fs::path gen = dir.path() / "gen", sdcc = dir.path() / "sdcc";
  fs::create_directories(gen);
  fs::create_directories(sdcc);
  std::vector<std::string> failed = WriteWholeProject(gen.string(), "check");
  if (!failed.empty()) {
    for (const auto& f : failed) result.log += "could not write " + f + "\n";
    return result;
  }
  CDev_Parent* d = CurrentDevice();
  // One map for the whole project, filled as the files are translated in turn.
  std::map<std::string, int> sfrs;
  // The register header first: sbit declarations elsewhere refer to its registers.
  std::vector<std::string> files = {d->headerName};
  for (const std::string& f : ListFiles(gen.string()))
    if (f != d->headerName) files.push_back(f);
  std::vector<std::string> cFiles;
  for (const std::string& f : files) {
    std::string ext = fs::path(f).extension().string();
    if (ext != ".c" && ext != ".h") continue;
    // A file that cannot be read is translated as an empty one.
    std::string text = TranslateKeilToSdcc(ReadWholeFile((gen / f).string()).value_or(""), sfrs);
    if (ext == ".c") {
      // Added after the translation, so the rewriting does not touch it. Headers go without it, as
      // the C file including them has already brought it in.
      text = "#include \"brenlo_sdcc.h\"\n" + text;
      cFiles.push_back(f);
    }
    WriteFileAtomically((sdcc / f).string(), text);
  }
  WriteFileAtomically((sdcc / "brenlo_sdcc.h").string(), kCompatHeader);
  WriteFileAtomically((sdcc / "intrins.h").string(), kIntrinsStub);
  // A project without a C file counts as a failure, since the loop below would otherwise have
  // nothing to fail on.
  result.ok = !cFiles.empty();
  if (cFiles.empty()) result.log = "no C file was generated\n";
  // Each file is compiled by itself from inside the translated folder, where -I. finds the
  // headers. Nothing is linked, so a function that is declared but defined nowhere goes unnoticed.
  for (const std::string& c : cFiles) {
    int rc = 0;
    // Warning 84 ("may be used before initialization") is SDCC's flow guess, not a fault the
    // check is for: a generated UART_read whose channel test can fall through keeps its
    // uninitialised result by design.
    std::string cmd = "cd '" + sdcc.string() + "' && sdcc -mmcs51 --Werror --disable-warning 84 --disable-warning 85";
    for (int w : allowedWarnings) cmd += " --disable-warning " + std::to_string(w);
    // Compiling to assembly finds every fault of the C; assembling the result would only test
    // SDCC itself, at a third more time per file.
    cmd += " -I. -S '" + c + "'";
    std::string output = RunCapture(cmd, rc);
    if (rc != 0) {
      // The loop goes on after a failure, so the log covers every file that failed.
      result.ok = false;
      result.log += "---- " + c + " (translated) ----\n" + ReadWholeFile((sdcc / c).string()).value_or("") +
                    "---- sdcc ----\n" + output + "\n";
    }
  }
  return result;
}

void ExpectCurrentDeviceCompiles(std::string_view headerName) { ExpectCurrentDeviceCompiles(headerName, {}); }

// The header name passed in counts only when the device has none, and what is filled in stays with
// the device afterwards.
void ExpectCurrentDeviceCompiles(std::string_view headerName, std::initializer_list<int> allowedWarnings) {
  const std::vector<int> allowed(allowedWarnings);
  CDev_Parent* d = CurrentDevice();
  ASSERT_NE(d, nullptr) << "no current device";
  if (d->headerName.empty()) d->headerName = std::string(headerName);
  if (d->libraryFolder.empty()) d->libraryFolder = FindInSampleLibrary(d->headerName);
  ASSERT_FALSE(d->libraryFolder.empty()) << d->headerName << " is not in the sample library";
  bool single = B_isSingle;
  for (bool mode : {true, false}) {
    B_isSingle = mode;
    // The sections are refreshed after each change of mode, so that the project is written from
    // text made for that mode.
    RefreshAll();
    CompileOutcome r = CompileCurrentDeviceProject(allowed);
    if (r.skipped) {
      // GTEST_SKIP returns from this function, so the mode has to be restored before it.
      B_isSingle = single;
      RefreshAll();
      GTEST_SKIP() << "sdcc is not installed";
    }
    // EXPECT rather than ASSERT: a failure in one mode still lets the other run and the restoring
    // code below be reached.
    EXPECT_TRUE(r.ok) << d->headerName << (mode ? " single-file" : " multi-file") << "\n" << r.log;
  }
  B_isSingle = single;
  RefreshAll();
}
