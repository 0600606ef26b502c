/*
 * Checks how generated source text is built in the global sourceSections buffers. The tests push
 * free lines and function lines into a buffer, directly or through the emitters, then compare the
 * stored entries or the joined text with exact expected lines. A slow, simple model of line
 * placement serves as the reference for the block store, and the formatter as the reference for
 * column padding. Later tests run a whole device through load and refresh to see the sections fill
 * together. Since the sections outlive a test, each test has to start from reset globals.
 */
#include <gtest/gtest.h>

#include "framework/Device.h"
#include "framework/Source.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The emitters write to global sections, so the reset runs before and after each test: lines left
// by one would show up in the exact comparisons of another.
class SourceTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  void TearDown() override { ResetGlobals(); }
};

TEST_F(SourceTest, FreeLinesKeepTheLastLineLastAndSkipDuplicates) {
  CVirtualSrcBuf b;
  for (const char* l : {"a", "b", "c", "d", "e", "f"}) b.AddLine(l);
  // The first five lines are appended. From the sixth on, a new line goes in front of the last
  // one, so f lands before e and e stays at the end.
  EXPECT_EQ(b.lines, (Lines{"a", "b", "c", "d", "f", "e"}));
  b.AddLine("a");
  b.AddLine("// x");
  b.AddLine("// x");
  b.AddLine("");
  // The second "a" is dropped as a duplicate, but the comment line "// x" is kept both times. All
  // the new lines again land before e.
  EXPECT_EQ(b.lines, (Lines{"a", "b", "c", "d", "f", "// x", "// x", "", "e"}));
  // A negative start still finds the first match, at index 5, and a line that is absent gives -1.
  EXPECT_EQ(b.FindLine("// x", -3), 5);
  EXPECT_EQ(b.FindLine("zz", 0), -1);
}

TEST_F(SourceTest, BlocksSortByHeaderAndInterruptsByVector) {
  CVirtualSrcBuf& per = sourceSections[SECTION_PERIPHERALS];
  for (const char* h : {"void port_init()", "void ADC_init()", "void clock_init()"}) per.AddFunctionLine(h, "\tx;");
  Lines headers;
  // A block's opening entry is the one whose line equals its function, so this filter yields one
  // header per block in stored order.
  for (const auto& e : per.funcLines)
    if (e.line == e.function) headers.push_back(e.line);
  // The comparison is by character code, so the capital A sorts before the lower-case c and p.
  EXPECT_EQ(headers, (Lines{"void ADC_init()", "void clock_init()", "void port_init()"}));

  CVirtualSrcBuf& intr = sourceSections[SECTION_INTERRUPTS];
  for (const char* h : {"void INT_Timer0() interrupt 12", "void INT_ADC() interrupt 5", "void INT_X() interrupt 20"})
    intr.AddFunctionLine(h, "\t// y");
  headers.clear();
  for (const auto& e : intr.funcLines)
    if (e.line == e.function) headers.push_back(e.line);
  // The expected order follows the last two characters of the headers: " 5", "12", "20". A blank
  // sorts before any digit, which puts one-digit vectors first.
  EXPECT_EQ(headers, (Lines{"void INT_ADC() interrupt 5", "void INT_Timer0() interrupt 12", "void INT_X() interrupt 20"}));
}

// Passing the header as the line is the way to make an empty block. Body lines, unlike free lines,
// are not checked for duplicates, so the same statement may stand twice.
TEST_F(SourceTest, FunctionLineEqualToItsHeaderOnlyCreatesTheBlock) {
  CVirtualSrcBuf b;
  b.AddFunctionLine("void f()", "void f()");
  EXPECT_EQ(b.AllLines(), (Lines{"void f()", "{", "}", ""}));
  b.AddFunctionLine("void f()", "\ta;");
  b.AddFunctionLine("void f()", "\ta;");
  EXPECT_EQ(b.FunctionBody("void f()"), (Lines{"\ta;", "\ta;"}));
}

// The section as one list of (header, line) entries, each line walking the whole list: the
// plain reading of how lines are placed, against which the block store is checked.
struct FlatSection {
  // Entries of one block are contiguous and all carry the block's header, so a block's place can
  // be found from any entry.
  std::vector<srcStrt> entries;

  // Finds the block's first "}" and inserts the line in front of it. If there is no such block, a
  // four-entry frame is first inserted at its sorted place.
  void Add(const std::string& header, const std::string& line) {
    size_t close = entries.size();
    bool found = false;
    // The search stops at the first "}", not the last. Once a bare "}" has been added as a line,
    // later lines go above it: a, }, } plus e becomes a, e, }, }.
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].function == header && entries[i].line == "}") {
        close = i;
        found = true;
        break;
      }
    if (!found) {
      // Needs at least two characters, because size() - 2 would wrap below that. It is called only
      // for headers that contain "interrupt", which are long enough.
      auto last2 = [](const std::string& s) { return s.substr(s.size() - 2); };
      bool intr = header.find("interrupt") != std::string::npos;
      size_t at = entries.size();
      for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& other = entries[i].function;
        // Vectors are compared only if both headers are interrupts; a mixed pair falls back to the
        // whole text. As a block's entries share one header, the first hit is a block's first
        // entry, so a new block never splits another.
        bool before = intr && other.find("interrupt") != std::string::npos ? last2(header) < last2(other)
                                                                            : header < other;
        if (before) {
          at = i;
          break;
        }
      }
      entries.insert(entries.begin() + static_cast<long>(at),
                     {srcStrt{header, header}, srcStrt{header, "{"}, srcStrt{header, "}"}, srcStrt{header, ""}});
      // The frame is header, "{", "}", blank, so the closing brace sits two entries after the
      // start.
      close = at + 2;
    }
    if (line != header) entries.insert(entries.begin() + static_cast<long>(close), srcStrt{header, line});
  }
};

// Blocks keep their own lines and remember the block the last line went to; both must place every
// line as the plain reading does, also when blocks take turns, a line is a bare "}" or the header
// itself, and blocks are made between the lines of another.
TEST_F(SourceTest, SectionsPlaceLinesAsTheFlatReadingDoes) {
  CVirtualSrcBuf& section = sourceSections[SECTION_PERIPHERALS];
  FlatSection flat;
  struct Step {
    const char* header;
    const char* line;
  };
  const Step steps[] = {
      {"void port_init()", "\ta;"},
      {"void port_init()", "\tb;"},
      {"void ADC_init()", "\tc;"},
      {"void port_init()", "\td;"},
      {"void port_init()", "}"},
      {"void port_init()", "\te;"},
      {"void port_init()", "\tf;"},
      {"void ADC_init()", "void ADC_init()"},
      {"void ADC_init()", "\tg;"},
      {"void INT_X() interrupt 3", "\th;"},
      {"void ADC_init()", "\ti;"},
      {"void ADC_init()", "\ti;"},
      {"void INT_Y() interrupt 12", "\tj;"},
      {"void INT_X() interrupt 3", "}"},
      {"void INT_X() interrupt 3", "\tk;"},
      {"void BIT_init()", "{"},
      {"void BIT_init()", ""},
      {"void port_init()", "\tl;"},
  };
  // The comparison runs after every step, not just at the end, so a failure points at the step
  // that first misplaced a line.
  for (const Step& s : steps) {
    section.AddFunctionLine(s.header, s.line);
    flat.Add(s.header, s.line);
    std::vector<std::string> want;
    for (const srcStrt& e : flat.entries) want.push_back(e.line);
    ASSERT_EQ(section.AllLines(), want) << s.header << " / " << s.line;
    ASSERT_EQ(section.funcLines.size(), flat.entries.size());
    for (size_t i = 0; i < flat.entries.size(); ++i) {
      ASSERT_EQ(section.funcLines[i].function, flat.entries[i].function) << i;
      ASSERT_EQ(section.funcLines[i].line, flat.entries[i].line) << i;
    }
    // The block exists by now, so the call only looks it up. Its result must be the index of the
    // block's first "}", which is where the next line would go.
    ASSERT_EQ(section.FindOrAddFunction(s.header), [&] {
      for (size_t i = 0; i < flat.entries.size(); ++i)
        if (flat.entries[i].function == s.header && flat.entries[i].line == "}") return static_cast<int>(i);
      return -1;
    }());
  }
  // The body ends at the first "}". The bare "}" added after d was pushed down by e, f and l, so
  // it does not appear here.
  EXPECT_EQ(section.FunctionBody("void port_init()"), (Lines{"\ta;", "\tb;", "\td;", "\te;", "\tf;", "\tl;"}));
  EXPECT_EQ(section.FunctionBody("void INT_X() interrupt 3"), (Lines{"\th;", "\tk;"}));
  // After clearing, the same header must open a new frame; a remembered position from before would
  // point at a block that is gone.
  section.Clear();
  EXPECT_TRUE(section.funcLines.empty());
  EXPECT_EQ(section.funcLines.size(), 0u);
  section.AddFunctionLine("void port_init()", "\tz;");
  EXPECT_EQ(section.AllLines(), (Lines{"void port_init()", "{", "\tz;", "}", ""}));
}

TEST_F(SourceTest, EmitterLayouts) {
  // A missing semicolon is added and an existing one is not doubled. The repeated f declaration is
  // dropped, a null comment leaves out the padding, and an empty declaration adds nothing.
  DeclareFunction("void port_init()", "initialize ports");
  DeclareFunction("void f();", "c");
  DeclareFunction("void f();", "c");
  DeclareFunction("void g()", nullptr);
  DeclareFunction("", "nothing");
  EXPECT_EQ(sourceSections[SECTION_DECLARATIONS].lines,
            (Lines{"void port_init();             \t// initialize ports", "void f();                     \t// c",
                   "void g();"}));

  // Five calls give four lines: null for both arguments adds nothing, while an empty statement
  // adds a line holding just a tab.
  AddMainCall("port_init()", "initialize ports");
  AddMainCall("", nullptr);
  AddMainCall(nullptr, "note");
  AddMainCall(nullptr, nullptr);
  AddMainCall("x = 1;", nullptr);
  EXPECT_EQ(sourceSections[SECTION_MAIN].FunctionBody("void main()"),
            (Lines{"\tport_init();    \t// initialize ports", "\t", "\t// note", "\tx = 1;"}));

  AddCodeLine("initialize ports", FuncHeader("void port_init()"), nullptr);
  AddCodeLine("direction", FuncHeader("void port_init()"), "P0IO = 0x3F;");
  AddCodeLine(nullptr, FuncHeader("void port_init()"), "P1IO = 0;");
  AddCodeLine(nullptr, FuncHeader("void port_init()"), "");
  // With both texts null the block is still made and gets one empty line, whereas the empty
  // statement above gives a tab.
  AddCodeLine(nullptr, FuncHeader("void X_init()"), nullptr);
  EXPECT_EQ(sourceSections[SECTION_PERIPHERALS].FunctionBody("void port_init()"),
            (Lines{"\t// initialize ports", "\tP0IO = 0x3F;    \t// direction", "\tP1IO = 0;", "\t"}));
  EXPECT_EQ(sourceSections[SECTION_PERIPHERALS].FunctionBody("void X_init()"), (Lines{""}));

  // Without a comment not even the interrupt's block is created.
  AddInterruptComment(FuncHeader("void INT_A() interrupt 1"), nullptr);
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].funcLines.empty());
}

class VectorDevice : public CDev_Parent {
 public:
  void InitVectorTable() override {
    // The position in the table is the vector number: the four empty entries put INT_ADC at 5.
    // Clearing first keeps a second call from shifting later entries.
    vectors.clear();
    AddVector("INT_Ext0()", "External interrupt 0");
    AddVector("", "");
    AddVector("", "");
    AddVector("", "");
    AddVector("", "");
    AddVector("INT_ADC()", "ADC interrupt");
  }
  bool GenerateCode() override {
    // Emitted twice and ahead of vector 0, yet the expected text has one routine for 5, placed
    // after 0.
    EmitInterruptRoutine(5);
    EmitInterruptRoutine(5);
    EmitInterruptRoutine(0);
    EmitPortInitComments();
    return true;
  }
};

TEST_F(SourceTest, RefreshBuildsTheWholeFrame) {
  auto dev = std::make_unique<VectorDevice>();
  dev->InitVectorTable();
  DeviceFixture f(std::move(dev), "Tavel99", "LQFP", {"P00/AN0", "P01/AN1", "P02", "VDD"});
  f.dev().headerName = "Tavel99.h";
  // The selection is an index into the pin's names, so 1 picks AN1 from "P01/AN1".
  f.dev().GetPin(2)->selectedFunction = 1;
  f.dev().SetPinComment(2, "sensor");
  f.Load();

  EXPECT_EQ(f.Text(SECTION_DECLARATIONS),
            std::string(kRuleLine) + "\n// Function and global variables definition\n" + kRuleLine + "\n\n\n");
  EXPECT_EQ(f.Text(SECTION_INCLUDES), "#include\t\"Tavel99.h\"\n#include\t\"func_def.h\"\n\n");
  EXPECT_EQ(sourceSections[SECTION_MAIN].lines,
            (Lines{kRuleLine, "// Main program routine", "// - Device name  : Tavel99", "// - Package type : 4LQFP",
                   kRuleLine, "// For XDATA variable : V1.041.00 ~", "#define\t\tMAIN\t1", "",
                   "// Generated    : Tue, Mar 05, 2013 (14:07:09)"}));
  EXPECT_EQ(f.Body("void main()", SECTION_MAIN),
            (Lines{"\tcli();          \t// disable INT. during peripheral setting", "\tsei();          \t// enable INT.",
                   "\t", "\t// TODO: add your main code here", "\t", "\twhile(1);"}));
  EXPECT_EQ(sourceSections[SECTION_INTERRUPTS].AllLines(),
            (Lines{kRuleLine, "// interrupt routines", kRuleLine, "", "void INT_Ext0() interrupt 0", "{",
                   "\t// External interrupt 0", "\t// TODO: add your code here", "}", "",
                   "void INT_ADC() interrupt 5", "{", "\t// ADC interrupt", "\t// TODO: add your code here", "}", ""}));
  // Pin 1 has alternatives but nothing selected: no comment line.
  EXPECT_EQ(f.Body("void port_init()"), (Lines{"\t//   2 : AN1      out sensor", "\t//   3 : P02      out "}));
  // Vector 1 has an empty name and 6 is past the six entries; both give an empty header.
  EXPECT_EQ(f.dev().GetInterruptRoutineHeader(1), "");
  EXPECT_EQ(f.dev().GetInterruptRoutineHeader(6), "");

  // A refresh has to rebuild the sections rather than add to them, so a second one must leave the
  // text unchanged.
  std::string before = f.AllText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), before);
}

TEST_F(SourceTest, NoCurrentDeviceLeavesSectionsEmptyButClosesMain) {
  ResetSourceSections();
  for (const auto& s : sourceSections) EXPECT_TRUE(s.lines.empty() && s.funcLines.empty());
  // Only the closing part of main is written here; the cli() line of the full frame is absent.
  FinishMainFunction();
  EXPECT_EQ(sourceSections[SECTION_MAIN].FunctionBody("void main()"),
            (Lines{"\tsei();          \t// enable INT.", "\t", "\t// TODO: add your main code here", "\t", "\twhile(1);"}));
}

TEST_F(SourceTest, BareDeviceOnlyFrames) {
  DeviceFixture f(std::make_unique<CDev_Parent>(), "Bare", "DIP", {"P00", "P01/AN1", "VDD", "VSS"});
  f.Load();
  EXPECT_DOUBLE_EQ(f.dev().GetSystemClock(), 1.0);
  ASSERT_EQ(f.grid().GetPropertyCount(), 1);
  EXPECT_EQ(f.grid().GetProperty(0)->GetName(), "I/O ports");
  EXPECT_TRUE(sourceSections[SECTION_PERIPHERALS].funcLines.empty());
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].funcLines.empty());
  EXPECT_FALSE(std::filesystem::exists(f.workFile()));  // loads and saves nothing
  f.dev().SaveProject();
  EXPECT_FALSE(std::filesystem::exists(f.workFile()));
}

}  // namespace

namespace {

// A comment ending in a backslash (or its trigraph) would splice the next line into it.
TEST(SourceLines, UserTextCannotSpliceTheNextLine) {
  ResetGlobals();
  ResetSourceSections();
  const FuncHeader h("void Port_init()");
  AddCodeLine("pin x\\", h, "P0IO = 0xFF;");
  AddCodeLine("pin y \\\\  ", h, "P1IO = 0x00;");
  // The escaped question mark keeps the trigraph out of this test's own source while the string
  // still holds it.
  AddCodeLine("pin z?\?/", h, "P2IO = 0x00;");
  AddCodeLine("keeps a\\b inside", h, "P3IO = 0x00;");
  AddSectionLine(SECTION_MAIN, "//  80 : P97      out x\\");
  for (const std::string& line : sourceSections[SECTION_PERIPHERALS].FunctionBody("void Port_init()")) {
    EXPECT_NE(line.back(), '\\') << line;
    EXPECT_EQ(line.find("?\?/"), std::string::npos) << line;
  }
  const std::string body = sourceSections[SECTION_PERIPHERALS].Text();
  EXPECT_NE(body.find("keeps a\\b inside"), std::string::npos);
  EXPECT_NE(sourceSections[SECTION_MAIN].Text().find("//  80 : P97      out x\n"), std::string::npos);
}

}  // namespace

namespace {

// The emitters pad a statement to its column without the formatter; every length around the
// column, an empty comment and an embedded NUL must give what "%-16s\t// %s" and "%-30s\t// %s" give.
TEST_F(SourceTest, PaddedLinesMatchTheFormatterAtEveryLength) {
  // The range crosses both columns: the statement reaches 16 at n = 16, the main call with its
  // semicolon at 15, and the declaration, nine characters longer than n, reaches 30 at 21.
  for (size_t n = 0; n <= 40; ++n) {
    const std::string st(n, 'x');
    for (const char* c : {"", "comment", "a % sign"}) {
      // Cleared on each pass so that the body of f holds exactly the one line compared.
      ResetGlobals();
      AddCodeLine(c, FuncHeader("void f()"), st);
      AddMainCall(st + ";", c);
      DeclareFunction("void g" + st + "()", c);
      ASSERT_EQ(sourceSections[SECTION_PERIPHERALS].FunctionBody("void f()"),
                (Lines{Fmt("\t%-16s\t// %s", st.c_str(), c)}))
          << n;
      ASSERT_EQ(sourceSections[SECTION_MAIN].FunctionBody("void main()").back(),
                Fmt("\t%-16s\t// %s", (st + ";").c_str(), c))
          << n;
      ASSERT_EQ(sourceSections[SECTION_DECLARATIONS].lines.back(),
                Fmt("%-30s\t// %s", ("void g" + st + "();").c_str(), c))
          << n;
    }
  }
  ResetGlobals();
  // The explicit lengths carry the NUL into the strings. Both texts must end there, as %s would
  // end them, so "a;" is padded with 14 blanks.
  AddCodeLine(std::string("note\0hidden", 11), FuncHeader("void f()"), std::string("a;\0b", 4));
  EXPECT_EQ(sourceSections[SECTION_PERIPHERALS].FunctionBody("void f()"), (Lines{"\ta;              \t// note"}));
}

}  // namespace
