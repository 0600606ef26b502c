#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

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

// A library file is opened only when it is a regular file: a FIFO in a header's place is not
// waited on. (A helper thread plays the writer a blocking open would wait for, so a reader that
// waits ends too, having read what the writer sent.)
TEST(SourceView, SpecialFilesAreNotOpened) {
  TempDir dir;
  std::string fifo = dir.File("Dev.h");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 200 && !done; ++i) {
      int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        (void)!write(fd, "sfr P0 = 0x80;\n", 15);
        close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  TextFileView view;
  EXPECT_FALSE(view.Open(fifo));
  EXPECT_FALSE(view.Open(dir.path().string()));
  done = true;
  writer.join();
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

// A library file is UTF-8: its letters show as written, and the colours sit on the characters
// they belong to, also after letters of two, three and four bytes (the last two UTF-16 units).
TEST(SourceView, Utf8TextIsShownAndColouredByCharacter) {
  TempDir dir;
  const std::string line =
      "char* s = \"Z\xC3\xBCndung \xE2\x82\xAC \xF0\x9F\x98\x80\"; int x = 0x12; // Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80";
  TextFileView view;
  ASSERT_TRUE(view.Open(WriteFile(dir, "Dev.h", line + "\n")));
  const QString shown = QString::fromUtf8(line);
  ASSERT_EQ(view.Lines(), QStringList({shown}));
  struct Run {
    const char* text;
    uint32_t colour;
  } runs[] = {{"int", kColourKeyword}, {"0x12", kColourNumber}};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.text);
    const int from = static_cast<int>(shown.indexOf(r.text));
    const int to = from + static_cast<int>(strlen(r.text));
    EXPECT_EQ(view.ColourAt(0, from - 1), kColourPlain);
    for (int column = from; column < to; ++column) EXPECT_EQ(view.ColourAt(0, column), r.colour) << column;
    EXPECT_EQ(view.ColourAt(0, to), kColourPlain);
  }
  // The comment runs to the end of the line, the last letter's two units included.
  const int comment = static_cast<int>(shown.indexOf("//"));
  EXPECT_EQ(view.ColourAt(0, comment - 1), kColourPlain);
  for (int column = comment; column < shown.size(); ++column) EXPECT_EQ(view.ColourAt(0, column), kColourComment) << column;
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

// The declarations header shows section 0 as it is: the simplest file to drive by hand.
void SetDeclarations(std::vector<std::string> lines) {
  sourceSections[SECTION_DECLARATIONS].Clear();
  sourceSections[SECTION_DECLARATIONS].lines = std::move(lines);
  SourceChanged[0] = true;
}

TEST(SourceView, PreviewRebuildsOnlyAfterTheRefreshMarkedIt) {
  ResetGlobals();
  SetDeclarations({"void main();", "#define X 1"});
  GeneratedSourceView view("func_def.h");
  EXPECT_TRUE(view.RefreshText());  // a new window always fills itself
  EXPECT_EQ(view.Lines(), QStringList({"void main();", "#define X 1"}));
  EXPECT_EQ(view.ColourAt(0, 0), kColourKeyword);
  EXPECT_FALSE(view.RefreshText());  // repaint without a refresh: nothing to do
  EXPECT_EQ(view.RebuildCount(), 1);
  SetDeclarations({"void main();", "void P0_init();", "#define X 0x01"});
  EXPECT_TRUE(view.RefreshText());
  EXPECT_EQ(view.Lines(), QStringList({"void main();", "void P0_init();", "#define X 0x01"}));
  EXPECT_EQ(view.ColourAt(2, 10), kColourNumber);
  EXPECT_FALSE(SourceChanged[0]);
  ResetGlobals();
}

TEST(SourceView, ShorterTextLeavesNoStaleLines) {
  ResetGlobals();
  std::vector<std::string> lines;
  for (int i = 0; i < 50; ++i) lines.push_back("// line " + std::to_string(i));
  SetDeclarations(lines);
  GeneratedSourceView view("func_def.h");
  view.RefreshText();
  lines.erase(lines.begin() + 10, lines.end() - 5);
  SetDeclarations(lines);
  view.RefreshText();
  ASSERT_EQ(view.Lines().size(), 15);
  EXPECT_EQ(view.Lines().back(), "// line 49");
  EXPECT_EQ(view.Lines()[10], "// line 45");
  ResetGlobals();
}

TEST(SourceView, PreviewKeepsItsScrollPosition) {
  ResetGlobals();
  std::vector<std::string> lines;
  for (int i = 0; i < 400; ++i) lines.push_back("int v" + std::to_string(i) + ";");
  SetDeclarations(lines);
  GeneratedSourceView view("func_def.h");
  view.resize(300, 200);
  view.show();
  view.RefreshText();
  QApplication::processEvents();
  view.verticalScrollBar()->setValue(150);
  lines[3] = "int changed;";
  lines[390] = "int other;";
  SetDeclarations(lines);
  view.RefreshText();
  QApplication::processEvents();
  EXPECT_EQ(view.verticalScrollBar()->value(), 150);
  EXPECT_EQ(view.Lines()[3], "int changed;");
  ResetGlobals();
}

// After a refresh the window shows exactly what a new preview of the same text shows, wherever
// the change lies: the preview repaints only the lines that changed on screen, so a line it
// missed would keep its old pixels.
TEST(SourceView, RefreshedPreviewShowsWhatANewOneShows) {
  ResetGlobals();
  std::vector<std::string> base;
  for (int i = 0; i < 120; ++i) base.push_back("int v" + std::to_string(i) + "; // " + std::string(static_cast<size_t>(i % 7 * 6), 'x'));
  auto shown = [](GeneratedSourceView& v) {
    QApplication::processEvents();
    QImage window = v.screen()->grabWindow(v.winId()).toImage();
    return window.copy(v.viewport()->geometry());
  };
  struct Case {
    const char* what;
    int at, removed, added, scroll;
  } cases[] = {
      {"one line changed in view", 5, 1, 1, 0},   {"lines added in view", 5, 0, 3, 0},
      {"lines removed in view", 5, 4, 0, 0},      {"lines added above the view", 2, 0, 5, 40},
      {"lines removed above the view", 2, 5, 0, 40}, {"change below the view", 110, 1, 2, 0},
      {"last lines shortened", 100, 20, 1, 90},   {"first line longer", 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SetDeclarations(base);
    GeneratedSourceView view("func_def.h");
    view.resize(300, 200);
    view.show();
    view.RefreshText();
    QApplication::processEvents();
    view.verticalScrollBar()->setValue(c.scroll);
    shown(view);
    std::vector<std::string> edited = base;
    edited.erase(edited.begin() + c.at, edited.begin() + c.at + c.removed);
    for (int i = 0; i < c.added; ++i)
      edited.insert(edited.begin() + c.at + i, "long new line " + std::to_string(i) + " " + std::string(40, '='));
    SetDeclarations(edited);
    view.RefreshText();
    QImage refreshed = shown(view);

    GeneratedSourceView fresh("func_def.h");
    fresh.resize(300, 200);
    fresh.show();
    fresh.RefreshText();
    QApplication::processEvents();
    fresh.verticalScrollBar()->setValue(view.verticalScrollBar()->value());
    fresh.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value());
    EXPECT_TRUE(refreshed == shown(fresh)) << c.what;
  }
  ResetGlobals();
}

// A refresh that changes lines in several places rewrites only those: the lines between them
// keep their layout, and the window shows what a new preview of the text shows.
TEST(SourceView, RefreshRewritesOnlyTheLinesThatChanged) {
  ResetGlobals();
  std::vector<std::string> base;
  for (int i = 0; i < 120; ++i) base.push_back("int v" + std::to_string(i) + "; // " + std::string(static_cast<size_t>(i % 5 * 4), 'x'));
  auto shown = [](GeneratedSourceView& v) {
    QApplication::processEvents();
    return v.screen()->grabWindow(v.winId()).toImage().copy(v.viewport()->geometry());
  };
  SetDeclarations(base);
  GeneratedSourceView view("func_def.h");
  view.resize(300, 400);
  view.show();
  view.RefreshText();
  shown(view);
  std::vector<std::string> edited = base;
  edited[3] = "int changed;";
  edited.insert(edited.begin() + 14, {"int added1;", "int added2;"});
  edited.erase(edited.begin() + 60, edited.begin() + 63);
  edited.insert(edited.begin() + 100, "int late;");
  SetDeclarations(edited);
  QTextBlock between = view.document()->findBlockByNumber(8);
  ASSERT_GT(between.layout()->lineCount(), 0);
  view.RefreshText();
  EXPECT_EQ(view.document()->findBlockByNumber(8), between);
  EXPECT_GT(between.layout()->lineCount(), 0);  // not laid out anew
  QStringList expected;
  for (const std::string& l : edited) expected << QString::fromStdString(l);
  EXPECT_EQ(view.Lines(), expected);
  QImage refreshed = shown(view);
  GeneratedSourceView fresh("func_def.h");
  fresh.resize(300, 400);
  fresh.show();
  fresh.RefreshText();
  EXPECT_TRUE(refreshed == shown(fresh));
  ResetGlobals();
}

// Whatever lines a refresh changes, removes or adds, in however many places, the preview then
// holds exactly the new text.
TEST(SourceView, RefreshHoldsTheNewTextForAnyChange) {
  ResetGlobals();
  std::mt19937 random(7);
  std::vector<std::string> lines;
  for (int i = 0; i < 80; ++i) lines.push_back("line " + std::to_string(i % 23));  // repeated lines
  SetDeclarations(lines);
  GeneratedSourceView view("func_def.h");
  view.RefreshText();
  for (int step = 0; step < 60; ++step) {
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = lines.empty() ? 0 : random() % lines.size();
      switch (random() % 3) {
        case 0: if (!lines.empty()) lines[at] = "changed " + std::to_string(random() % 9); break;
        case 1: lines.insert(lines.begin() + static_cast<long>(at), static_cast<size_t>(1 + random() % 6), "new " + std::to_string(step)); break;
        case 2: lines.erase(lines.begin() + static_cast<long>(at), lines.begin() + static_cast<long>(std::min(lines.size(), at + 1 + random() % 6))); break;
      }
    }
    if (step == 30) lines.clear();  // everything goes, then comes back
    SetDeclarations(lines);
    view.RefreshText();
    QStringList expected;
    for (const std::string& l : lines) expected << QString::fromStdString(l);
    ASSERT_EQ(view.Lines(), expected) << "step " << step;
  }
  ResetGlobals();
}

// Lines that come or go change the vertical scroll range: the vertical bar shows the new
// range, the horizontal one is left as it is, and a bar appears or goes when the text starts
// or stops filling the window, leaving the window as a new preview of the text shows it.
TEST(SourceView, ScrollBarsFollowTheLengthOfTheText) {
  ResetGlobals();
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  };
  auto text = [](int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back("int a_name_long_enough_that_the_window_scrolls_sideways_" + std::to_string(i) + ";");
    return lines;
  };
  auto shown = [](GeneratedSourceView& v) {
    QApplication::processEvents();
    QApplication::processEvents();
    return v.screen()->grabWindow(v.winId()).toImage();
  };
  SetDeclarations(text(60));
  GeneratedSourceView view("func_def.h");
  view.resize(300, 200);
  view.show();
  view.RefreshText();
  shown(view);
  shown(view);  // the bars the text needs have come
  ASSERT_TRUE(view.verticalScrollBar()->isVisible());
  ASSERT_TRUE(view.horizontalScrollBar()->isVisible());
  PaintCounter vertical, horizontal;
  view.verticalScrollBar()->installEventFilter(&vertical);
  view.horizontalScrollBar()->installEventFilter(&horizontal);
  int range = view.verticalScrollBar()->maximum();
  for (int count : {64, 58, 63}) {
    SetDeclarations(text(count));
    view.RefreshText();
    shown(view);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), range + count - 60);
  }
  EXPECT_GE(vertical.paints, 3);
  EXPECT_EQ(horizontal.paints, 0);
  view.verticalScrollBar()->removeEventFilter(&vertical);
  view.horizontalScrollBar()->removeEventFilter(&horizontal);

  for (int count : {3, 60, 2}) {
    SetDeclarations(text(count));
    view.RefreshText();
    QImage refreshed = shown(view);
    EXPECT_EQ(view.verticalScrollBar()->isVisible(), count > 10) << count << " lines";
    GeneratedSourceView fresh("func_def.h");
    fresh.resize(300, 200);
    fresh.show();
    fresh.RefreshText();
    EXPECT_TRUE(refreshed == shown(fresh)) << count << " lines";
  }
  ResetGlobals();
}

TEST(SourceView, UnknownFileNameShowsNothing) {
  GeneratedSourceView view("other.c");
  EXPECT_FALSE(view.RefreshText());
  EXPECT_TRUE(view.Lines().isEmpty());
}

}  // namespace
