// The application look reaching every window from the first one on, scroll bars painted by the
// window's own thread, and printing on paper whatever the look.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QDockWidget>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSemaphore>
#include <QStyleOptionSlider>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QThreadPool>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <cmath>
#include <fstream>

#include "app/StartDialog.h"
#include "app/ui/Look.h"
#include "app/ui/PinDialog.h"
#include "app/ui/SourceView.h"
#include "app/ui/StartDialog.h"
#include "framework/Colour.h"
#include "tests/support/LibraryFixture.h"
#include "tests/ui/UiFixture.h"

namespace {

constexpr int kBlackStyle = 216;

// Puts the default look back in the profile and on the application after a test.
struct LookScope {
  explicit LookScope(int saved) { SaveApplicationLook(saved); }
  ~LookScope() {
    SaveApplicationLook(kDefaultApplicationLook);
    ApplyApplicationLook(kDefaultApplicationLook);
  }
};

TEST(Look, SavedLookDressesTheProjectSelectionDialog) {
  LookScope look(kBlackStyle);
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  // What the program does before its first window.
  ApplySavedApplicationLook();
  StartDialogModel model;
  model.Init();
  StartDialog dlg(model);
  dlg.show();
  EXPECT_LT(dlg.palette().color(QPalette::Window).lightness(), 128);
  EXPECT_TRUE(IsDarkBackground(dlg.projects->palette()));
  EXPECT_GT(dlg.lastName->palette().color(QPalette::WindowText).lightness(), 128);
}

// The brightest colour of a widget as painted, by lightness.
int LightestPixel(QWidget* w) {
  QImage image = w->grab().toImage();
  int lightest = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) lightest = std::max(lightest, QColor(image.pixel(x, y)).lightness());
  return lightest;
}

// The disabled labels of the Properties pane's bar are painted dimmer than enabled text, on the
// dark look as on the light ones.
TEST(Look, DisabledItemsOfThePropertiesBarUseTheDisabledColours) {
  LookScope look(kDefaultApplicationLook);
  UiFixture f;
  auto* dock = f.window->findChild<QDockWidget*>("Properties");
  ASSERT_NE(dock, nullptr);
  auto* bar = dock->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  std::vector<QToolButton*> disabled;
  for (QToolButton* b : bar->findChildren<QToolButton*>())
    if (b->defaultAction() && !b->defaultAction()->isEnabled() && b->isVisible()) disabled.push_back(b);
  ASSERT_FALSE(disabled.empty());
  for (int id : {205, 208, 210, 215, kBlackStyle, 217, 218}) {
    f.window->OnApplicationLook(id);
    QApplication::processEvents();
    QPalette p = QApplication::palette();
    QColor window = p.color(QPalette::Window);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      QColor on = p.color(QPalette::Active, role), off = p.color(QPalette::Disabled, role);
      EXPECT_NE(on, off) << "look " << id << " role " << role;
      // Disabled text lies between enabled text and the background.
      EXPECT_LT(std::abs(off.lightness() - window.lightness()), std::abs(on.lightness() - window.lightness()))
          << "look " << id << " role " << role;
    }
  }
  f.window->OnApplicationLook(kBlackStyle);
  QApplication::processEvents();
  const int enabledText = QApplication::palette().color(QPalette::Active, QPalette::ButtonText).lightness();
  for (QToolButton* b : disabled) EXPECT_LT(LightestPixel(b), enabledText - 48) << b->text().toStdString();
}

// A focused list is seen to be focused in every look, empty (the project list at a first start)
// or with rows: its frame changes, as a text field's does when the focus reaches it.
TEST(Look, FocusedListShowsItsFrameInEveryLook) {
  LookScope look(kDefaultApplicationLook);
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  for (int id : {205, 206, 207, 208, 209, 210, 215, kBlackStyle, 217, 218}) {
    ApplyApplicationLook(id);
    StartDialogModel model;
    model.Init();
    StartDialog dlg(model);
    auto* rows = new QListWidget(&dlg);
    rows->addItems({"first.QGX", "second.QGX"});
    rows->setCurrentRow(0);
    dlg.layout()->addWidget(rows);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    for (QListWidget* list : {dlg.projects, rows}) {
      SCOPED_TRACE("look " + std::to_string(id) + (list == rows ? ", with rows" : ", empty"));
      // Tab onto the list, as the engineer reaches it.
      list->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), list);
      const QImage focused = list->grab().toImage();
      list->clearFocus();
      const QImage plain = list->grab().toImage();
      const int w = focused.width(), h = focused.height();
      const QPoint edges[] = {{0, h / 2}, {w / 2, 0}, {w - 1, h / 2}, {w / 2, h - 1}};
      for (const QPoint& at : edges)
        EXPECT_GE(Contrast(QColor(focused.pixel(at)), QColor(plain.pixel(at))), 1.5) << at.x() << "," << at.y();
    }
  }
}

// How well an unchecked check box of the pin dialog stands out: the strongest contrast of any
// pixel of its box with the dialog's background.
double UncheckedBoxContrast(CDev_Parent& device) {
  PinDialog dlg(device, 2);  // a port pin: its check boxes show
  dlg.show();
  QApplication::processEvents();
  QCheckBox* box = dlg.Check(1);
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isChecked());
  QStyleOptionButton option;
  option.initFrom(box);
  const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  const QImage image = box->grab().toImage();
  const QColor background = dlg.palette().color(QPalette::Window);
  double most = 1;
  for (int y = indicator.top(); y <= indicator.bottom(); ++y)
    for (int x = indicator.left(); x <= indicator.right(); ++x)
      most = std::max(most, Contrast(QColor(image.pixel(x, y)), background));
  return most;
}

// The check boxes of the pin dialog stand out from the dialog in "Black Style" as well as they
// do in the light looks.
TEST(Look, UncheckedBoxesStandOutInEveryLook) {
  LookScope look(kDefaultApplicationLook);
  UiFixture f(false);
  double lightest = 100;
  for (int id : {205, 206, 207, 208, 209, 210, 215, 217, 218}) {
    ApplyApplicationLook(id);
    double c = UncheckedBoxContrast(f.dev());
    lightest = std::min(lightest, c);
    EXPECT_GE(c, 1.5) << "look " << id;
  }
  ApplyApplicationLook(kBlackStyle);
  EXPECT_GE(UncheckedBoxContrast(f.dev()), lightest);
}

constexpr int kLooks[] = {205, 206, 207, 208, 209, 210, 215, kBlackStyle, 217, 218};

// A scroll bar that hands out the option it paints with.
class ShownBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;
  using QScrollBar::initStyleOption;
};

// Holds every thread of Qt's global pool, so that work handed to the pool meanwhile waits in its
// queue: a paint that hands work over cannot finish before the holders give up, after a
// patience far longer than any paint, and then they say so.
class PoolHold {
 public:
  PoolHold() {
    QThreadPool* pool = QThreadPool::globalInstance();
    threads_ = pool->maxThreadCount();
    for (int i = 0; i < threads_; ++i)
      pool->start([this] {
        started_.release();
        if (!free_.tryAcquire(1, kPatienceMs)) gaveUp_ = true;
      });
    held_ = started_.tryAcquire(threads_, kPatienceMs);
  }
  ~PoolHold() { Release(); }
  bool Held() const { return held_; }
  // Lets the holders go; true when one of them had given up, that is, when the pool was waited for.
  bool Release() {
    if (threads_ > 0) free_.release(threads_);
    threads_ = 0;
    QThreadPool::globalInstance()->waitForDone();
    return gaveUp_;
  }

 private:
  static constexpr int kPatienceMs = 2000;
  int threads_ = 0;
  bool held_ = false;
  QSemaphore started_, free_;
  std::atomic<bool> gaveUp_ = false;
};

// Scroll bars as long as a pane beside a window's full height, across and down, in every look:
// their repaint (the preview's after every refresh that adds or removes lines) runs on the
// window's thread alone, without handing work to Qt's thread pool and waiting for another core
// to take it.
TEST(Look, LongScrollBarsPaintWithoutWaitingForThePool) {
  LookScope look(kDefaultApplicationLook);
  for (int id : kLooks) {
    ApplyApplicationLook(id);
    for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
      SCOPED_TRACE("look " + std::to_string(id) + (orientation == Qt::Vertical ? ", down" : ", across"));
      QScrollBar bar(orientation);
      bar.setRange(0, 500);
      bar.setPageStep(120);
      bar.setValue(200);
      bar.resize(orientation == Qt::Vertical ? QSize(16, 720) : QSize(720, 16));
      QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      PoolHold hold;
      ASSERT_TRUE(hold.Held());
      bar.render(&image);
      EXPECT_FALSE(hold.Release()) << "the paint waited for the thread pool";
    }
  }
}

// Every look draws a scroll bar pixel for pixel as its own style does, long or short, across or
// down, at either end, in the middle, disabled, and on a screen of two device pixels to one.
TEST(Look, ScrollBarsLookAsTheirStyleDrawsThem) {
  LookScope look(kDefaultApplicationLook);
  for (int id : kLooks) {
    ApplyApplicationLook(id);
    auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_TRUE(proxy && proxy->baseStyle());
    for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal})
      for (int length : {60, 200, 719})
        for (int value : {0, 237, 500})
          for (bool enabled : {true, false})
            for (qreal ratio : {1.0, 2.0}) {
              SCOPED_TRACE("look " + std::to_string(id) + (orientation == Qt::Vertical ? ", down " : ", across ") +
                           std::to_string(length) + " at " + std::to_string(value) + (enabled ? "" : ", disabled") +
                           ", device pixels " + std::to_string(ratio));
              ShownBar bar(orientation);
              bar.setRange(0, 500);
              bar.setPageStep(90);
              bar.setValue(value);
              bar.setEnabled(enabled);
              bar.resize(orientation == Qt::Vertical ? QSize(16, length) : QSize(length, 16));
              QStyleOptionSlider option;
              bar.initStyleOption(&option);
              option.subControls = QStyle::SC_All;  // as the bar's own paint asks
              auto paint = [&](const QStyle* style) {
                // A translucent background, so whatever the bar blends over shows too.
                QImage image(bar.size() * ratio + QSize(6, 6), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(QColor(40, 160, 90, 128));
                QPainter p(&image);
                p.translate(3 / ratio, 3 / ratio);
                style->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, &bar);
                return image;
              };
              EXPECT_TRUE(paint(proxy) == paint(proxy->baseStyle()));
            }
  }
}

// The same through a window's own painting: a bar placed inside its parent, painted whole or
// only in part (a region of the window being repainted), on a window image with and without an
// alpha channel, comes out as the bar painted by the look's underlying style.
TEST(Look, ScrollBarWidgetsPaintAsTheirStyleDoes) {
  LookScope look(kDefaultApplicationLook);
  for (int id : kLooks) {
    ApplyApplicationLook(id);
    auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_TRUE(proxy && proxy->baseStyle());
    for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal})
      for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
        for (bool part : {false, true}) {
          SCOPED_TRACE("look " + std::to_string(id) + (orientation == Qt::Vertical ? ", down" : ", across") +
                       (format == QImage::Format_RGB32 ? ", no alpha" : ", alpha") + (part ? ", in part" : ""));
          QWidget parent;
          parent.resize(orientation == Qt::Vertical ? QSize(30, 740) : QSize(740, 30));
          auto* bar = new QScrollBar(orientation, &parent);
          bar->setRange(0, 500);
          bar->setPageStep(90);
          bar->setValue(237);
          bar->setGeometry(orientation == Qt::Vertical ? QRect(5, 7, 16, 719) : QRect(7, 5, 719, 16));
          const QRegion region = part ? QRegion(orientation == Qt::Vertical ? QRect(0, 150, 30, 333) : QRect(150, 0, 333, 30))
                                      : QRegion(QRect(QPoint(0, 0), parent.size()));
          auto paint = [&] {
            QImage image(parent.size() + QSize(4, 4), format);
            image.fill(QColor(40, 160, 90, 128));
            parent.render(&image, QPoint(2, 2), region);
            return image;
          };
          const QImage viaLook = paint();
          bar->setStyle(proxy->baseStyle());
          EXPECT_TRUE(viaLook == paint());
        }
  }
}

std::string WriteSource(const TempDir& dir, const std::string& longLine) {
  std::string path = dir.File("main.c");
  std::ofstream(path, std::ios::binary) << "void f(void); // note\n"
                                        << "int x = 0x12;\n"
                                        << longLine << "\n";
  return path;
}

// Printing a source in the dark look: the colour classes as on paper, plain text black, and a
// line longer than the page wrapped inside it instead of running off the paper.
TEST(Print, SourcePrintsInPaperColoursAndWrapsLongLines) {
  LookScope look(kBlackStyle);
  ApplyApplicationLook(kBlackStyle);
  TempDir dir;
  std::string longLine = "int y = 1;";
  while (longLine.size() < 400) longLine += " /* a comment that runs on and on */";
  TextFileView view;
  ASSERT_TRUE(view.Open(WriteSource(dir, longLine)));
  view.resize(600, 300);
  view.show();
  QApplication::processEvents();
  // The view itself shows the dark look's colours.
  ASSERT_EQ(view.ShownColourAt(0, 0), ShownColour(kColourKeyword, true));

  std::unique_ptr<QTextDocument> doc = view.PrintDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->toPlainText(), view.toPlainText());
  auto formatAt = [&](int line, int column) {
    QTextCursor c(doc.get());
    c.setPosition(doc->findBlockByNumber(line).position() + column + 1);
    return c.charFormat();
  };
  struct Case {
    int line, column;
    uint32_t colour;
  } cases[] = {{0, 0, kColourKeyword}, {0, 17, kColourComment}, {1, 8, kColourNumber}};
  for (const Case& c : cases) {
    EXPECT_EQ(view.ColourAt(c.line, c.column), c.colour);
    EXPECT_EQ(formatAt(c.line, c.column).foreground().color(), ShownColour(c.colour, false)) << c.line << ":" << c.column;
  }
  // Plain text carries no colour of its own: the printer draws it black.
  EXPECT_EQ(formatAt(1, 4).foreground().style(), Qt::NoBrush);

  // Laid out on a page narrower than the long line, every line stays inside it.
  const qreal pageWidth = 300;
  doc->setPageSize(QSizeF(pageWidth, 400));
  doc->documentLayout()->documentSize();
  int lines = 0;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    QTextLayout* layout = b.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      EXPECT_LE(layout->lineAt(i).naturalTextWidth(), pageWidth) << "block " << b.blockNumber();
      ++lines;
    }
  }
  EXPECT_GT(doc->findBlockByNumber(2).layout()->lineCount(), 1);
  EXPECT_GT(lines, 4);

  // And the printer takes it: a PDF with the text.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir.File("out.pdf")));
  view.Print(&printer);
  EXPECT_GT(QFileInfo(QString::fromStdString(dir.File("out.pdf"))).size(), 500);
}

}  // namespace
