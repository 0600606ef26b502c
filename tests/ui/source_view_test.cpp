#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include <fstream>

#include "app/ui/SourceView.h"
#include "framework/Colour.h"
#include "framework/Refresh.h"
#include "tests/support/DeviceFixture.h"

namespace {

std::string WriteFile(const TempDir& dir, const std::string& name, const std::string& text) {
  std::string path = dir.File(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(SourceView, LibraryFileColouringFollowsTheExtension) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* text;
    int column;
    uint32_t colour;
  } cases[] = {
      {"Dev.H", "void f(void);\n", 0, kColourKeyword},         // upper-case H is C
      {"main.c", "int x = 0x12;\n", 8, kColourNumber},
      {"startup.a51", "\tMOV A,#0\n", 1, kColourKeyword},      // instruction
      {"startup.A51", "\tCSEG AT 0\n", 1, kColourExtension},   // directive
      {"notes.txt", "void f(void);\n", 0, kColourPlain},       // no colouring
  };
  for (const Case& c : cases) {
    TextFileView view;
    ASSERT_TRUE(view.Open(WriteFile(dir, c.name, c.text))) << c.name;
    EXPECT_EQ(view.ColourAt(0, c.column), c.colour) << c.name;
    EXPECT_TRUE(view.isReadOnly());
  }
}

TEST(SourceView, LibraryFileWithCrLfShowsPlainLines) {
  TempDir dir;
  TextFileView view;
  ASSERT_TRUE(view.Open(WriteFile(dir, "a.h", "#define A 1\r\nsfr P0 = 0x80;\r\n")));
  EXPECT_EQ(view.Lines(), QStringList({"#define A 1", "sfr P0 = 0x80;"}));
  EXPECT_EQ(view.ColourAt(1, 0), kColourExtension);
}

TEST(SourceView, MissingLibraryFileOpensNothing) {
  TextFileView view;
  EXPECT_FALSE(view.Open("/nonexistent/dir/x.h"));
}

struct ProviderFixture {
  std::vector<std::string> lines;
  int calls = 0;
  GeneratedSourceView::Provider provider() {
    return [this](const std::string&) {
      ++calls;
      return lines;
    };
  }
};

TEST(SourceView, PreviewRebuildsOnlyAfterTheRefreshMarkedIt) {
  ResetGlobals();
  ProviderFixture p;
  p.lines = {"void main()", "{", "}"};
  GeneratedSourceView view("main.c", p.provider());
  EXPECT_TRUE(view.RefreshText());  // a new window always fills itself
  EXPECT_EQ(view.Lines(), QStringList({"void main()", "{", "}"}));
  EXPECT_EQ(view.ColourAt(0, 0), kColourKeyword);
  EXPECT_FALSE(view.RefreshText());  // repaint without a refresh: nothing to do
  EXPECT_EQ(p.calls, 1);
  SourceChanged[1] = true;
  p.lines = {"void main()", "{", "\tP0 = 0x01;", "}"};
  EXPECT_TRUE(view.RefreshText());
  EXPECT_EQ(view.Lines(), QStringList({"void main()", "{", "\tP0 = 0x01;", "}"}));
  EXPECT_EQ(view.ColourAt(2, 6), kColourNumber);
  EXPECT_FALSE(SourceChanged[1]);
}

TEST(SourceView, ShorterTextLeavesNoStaleLines) {
  ResetGlobals();
  ProviderFixture p;
  for (int i = 0; i < 50; ++i) p.lines.push_back("// line " + std::to_string(i));
  GeneratedSourceView view("peripheral.c", p.provider());
  view.RefreshText();
  p.lines.erase(p.lines.begin() + 10, p.lines.end() - 5);
  SourceChanged[3] = true;
  view.RefreshText();
  ASSERT_EQ(view.Lines().size(), 15);
  EXPECT_EQ(view.Lines().back(), "// line 49");
  EXPECT_EQ(view.Lines()[10], "// line 45");
}

TEST(SourceView, PreviewKeepsItsScrollPosition) {
  ResetGlobals();
  ProviderFixture p;
  for (int i = 0; i < 400; ++i) p.lines.push_back("int v" + std::to_string(i) + ";");
  GeneratedSourceView view("main.c", p.provider());
  view.resize(300, 200);
  view.show();
  view.RefreshText();
  QApplication::processEvents();
  view.verticalScrollBar()->setValue(150);
  p.lines[3] = "int changed;";
  p.lines[390] = "int other;";
  SourceChanged[1] = true;
  view.RefreshText();
  QApplication::processEvents();
  EXPECT_EQ(view.verticalScrollBar()->value(), 150);
  EXPECT_EQ(view.Lines()[3], "int changed;");
}

TEST(SourceView, UnknownFileNameShowsNothing) {
  ProviderFixture p;
  p.lines = {"x"};
  GeneratedSourceView view("other.c", p.provider());
  EXPECT_FALSE(view.RefreshText());
  EXPECT_EQ(p.calls, 0);
  EXPECT_EQ(GeneratedFileKind("Func_Def.H"), 0);
}

}  // namespace
