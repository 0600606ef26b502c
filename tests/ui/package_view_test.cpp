#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <set>

#include "app/DeviceFactory.h"
#include "app/ui/DocumentArea.h"
#include "app/ui/PackageView.h"
#include "tests/support/LibraryFixture.h"
#include "tests/ui/UiFixture.h"

namespace {

QPoint Centre(const PkgRect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

int CountPixels(const QImage& img, QColor c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == c) ++n;
  return n;
}

// Every text a drawing draws, as its paint engine receives it: the text and the box it covers
// on the device, measured with the font metrics of the painter that drew it. The device is an
// image, as the one the window paints from, so fonts resolve as they do on screen.
class TextRecorder : public QImage {
 public:
  struct Drawn {
    QString text;
    QRectF box;
  };
  TextRecorder() : QImage(16, 16, QImage::Format_RGB32) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  const std::vector<Drawn>& drawn() const { return engine_.drawn; }

 private:
  class Engine : public QPaintEngine {
   public:
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    std::vector<Drawn> drawn;
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
      QFontMetricsF fm(painter()->font(), painter()->device());
      QRectF box(at.x(), at.y() - fm.ascent(), fm.horizontalAdvance(item.text()), fm.ascent() + fm.descent());
      drawn.push_back({item.text(), painter()->combinedTransform().mapRect(box)});
    }
    Type type() const override { return User; }
  };
  mutable Engine engine_;
};

// What one drawing of the current device put where: the title's box and each label piece's box
// with its pin.
struct DrawnPackage {
  std::vector<QRectF> title;
  struct Label {
    int pin;
    QString text;
    QRectF box;
  };
  std::vector<Label> labels;
  std::vector<QString> texts;  // everything drawn, in order
  std::string problem;  // a label piece the drawing did not draw in order
};

DrawnPackage RecordDrawing(const PackageLayout& layout) {
  TextRecorder device;
  {
    QPainter p(&device);
    DrawPackage(p, layout);
  }
  DrawnPackage out;
  const std::vector<TextRecorder::Drawn>& drawn = device.drawn();
  const QString title = QString::fromStdString(layout.TitleText());
  for (const TextRecorder::Drawn& d : drawn) {
    out.texts.push_back(d.text);
    if (d.text == title) out.title.push_back(d.box);
  }
  // The labels are drawn pin after pin, piece after piece: find that run among the texts.
  std::vector<std::pair<int, QString>> expected;
  for (int pin = 1; pin <= layout.device()->pinCount; ++pin)
    if (layout.LabelStart(pin).valid)
      for (const LabelPiece& piece : layout.LabelPieces(pin)) expected.emplace_back(pin, QString::fromStdString(piece.text));
  for (size_t start = 0; start + expected.size() <= drawn.size(); ++start) {
    size_t k = 0;
    while (k < expected.size() && drawn[start + k].text == expected[k].second) ++k;
    if (k < expected.size()) continue;
    for (k = 0; k < expected.size(); ++k) out.labels.push_back({expected[k].first, expected[k].second, drawn[start + k].box});
    return out;
  }
  out.problem = "the labels were not drawn piece by piece in pin order";
  return out;
}

// Where a drawn label piece leaves its pin's label box, described; empty when it lies inside.
// The box counts along the label's direction only: across it a label takes its font's height.
std::string OutsideItsBox(const PackageLayout& layout, const DrawnPackage::Label& label) {
  PkgRect room = layout.PinTextRect(label.pin);
  const int side = static_cast<int>(layout.device()->GetPin(label.pin)->side);
  const bool across = side == 1 || side == 3;
  const double from = across ? label.box.left() : label.box.top(), to = across ? label.box.right() : label.box.bottom();
  const int low = across ? room.left : room.top, high = across ? room.right : room.bottom;
  if (from >= low && to <= high) return std::string();
  return Fmt("pin %d side %d: \"%s\" drawn over %.1f..%.1f, its box %d..%d", label.pin, side,
             label.text.toStdString().c_str(), from, to, low, high);
}

TEST(PackageView, CtrlWheelZoomsWithinItsLevels) {
  UiFixture f;
  // Wide enough for the drawing at the default zoom, which a new window then takes.
  f.window->resize(1600, 800);
  QApplication::processEvents();
  PackageView* v = f.window->FindPackageView();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ZoomLevel(), 2);
  struct Step {
    Qt::KeyboardModifiers mods;
    int delta;
    int level;
  } steps[] = {
      {Qt::ControlModifier, 120, 3},  {Qt::ControlModifier, 120, 4},   {Qt::ControlModifier, 120, 4},
      {Qt::ControlModifier | Qt::ShiftModifier, -120, 4},              {Qt::NoModifier, -120, 4},
      {Qt::ControlModifier, -120, 3}, {Qt::ControlModifier, -120, 2},  {Qt::ControlModifier, -120, 1},
      {Qt::ControlModifier, -120, 0}, {Qt::ControlModifier, -120, 0},
  };
  for (const Step& s : steps) {
    v->Wheel(s.mods, s.delta);
    EXPECT_EQ(v->ZoomLevel(), s.level);
  }
  EXPECT_EQ(v->Layout().rowHeight(), 12);
}

TEST(PackageView, DoubleClickOnALabelAsksForThePinDialog) {
  UiFixture f;
  PackageView* v = f.window->FindPackageView();
  f.window->Documents()->Activate(v);
  QApplication::processEvents();
  QSignalSpy spy(v, &PackageView::pinDoubleClicked);
  PackageLayout& layout = v->Layout();
  // Pin 2 "P00/T0": on its label text, away from its square.
  PkgRect text = layout.PinTextRect(2);
  PkgRect square = layout.PinRect(2);
  QPoint onLabel = text.left < square.left ? QPoint(text.left + 2, Centre(text).y()) : QPoint(text.right - 2, Centre(text).y());
  QTest::mouseDClick(v->widget(), Qt::LeftButton, Qt::NoModifier, onLabel);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
  // Pin 1 "VDD" has nothing to choose; empty space hits nothing.
  QTest::mouseDClick(v->widget(), Qt::LeftButton, Qt::NoModifier, Centre(layout.PinRect(1)));
  QTest::mouseDClick(v->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  EXPECT_EQ(spy.count(), 1);
}

TEST(PackageView, DrawingShowsTheSelectionInRedAndYellow) {
  UiFixture f;
  f.window->resize(1600, 800);  // the drawing at the default zoom
  QApplication::processEvents();
  PackageView* v = f.window->FindPackageView();
  for (int pin = 1; pin <= 8; ++pin) f.dev().GetPin(pin)->selectedFunction = f.dev().HasAlternativeFunctions(pin) ? -1 : 0;
  // Single-name pins always count as chosen; pin 2 "P00/T0" adds its square and its red name.
  QImage none = v->Render();
  f.dev().GetPin(2)->selectedFunction = 1;
  QImage chosen = v->Render();
  EXPECT_GT(CountPixels(chosen, QColor(255, 255, 0)), CountPixels(none, QColor(255, 255, 0)) + 50);
  EXPECT_GT(CountPixels(chosen, QColor(255, 0, 0)), CountPixels(none, QColor(255, 0, 0)) + 5);
  EXPECT_GT(CountPixels(chosen, QColor(0, 0, 255)), 5);     // the pin table
}

// A paint of part of the canvas draws there exactly what the whole drawing has there, however
// the parts cut through pins, labels and the pin table.
TEST(PackageView, PartsOfTheCanvasDrawAsTheWhole) {
  UiFixture f;
  PackageView* v = f.window->FindPackageView();
  f.dev().GetPin(2)->selectedFunction = 1;  // a used pin: the table is drawn too
  QImage whole = v->Render();
  for (int step : {23, 97, 250}) {
    QImage tiled(whole.size(), whole.format());
    tiled.fill(Qt::white);
    for (int y = 0; y < whole.height(); y += step)
      for (int x = 0; x < whole.width(); x += step) {
        QRect area(x, y, step, step);
        QPainter p(&tiled);
        p.setClipRect(area);
        DrawPackage(p, v->Layout(), &area);
      }
    EXPECT_TRUE(tiled == whole) << "tiles of " << step << " px";
  }
}

// The window shows what the drawing draws, after a pin change too: what it keeps of the last
// paint never outlives a change.
TEST(PackageView, ScreenFollowsEveryPinChange) {
  UiFixture f;
  PackageView* v = f.window->FindPackageView();
  f.window->Documents()->Activate(v);
  QApplication::processEvents();
  auto screen = [&] {
    v->RepaintDrawing();
    QApplication::processEvents();
    return v->widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  QImage before = screen();
  EXPECT_TRUE(before == v->Render());
  int chosen = f.dev().GetPin(2)->selectedFunction;
  f.dev().GetPin(2)->selectedFunction = chosen == 1 ? 0 : 1;
  RefreshAll();
  QImage after = screen();
  EXPECT_FALSE(after == before);
  EXPECT_TRUE(after == v->Render());
  f.dev().GetPin(2)->selectedFunction = chosen;
  RefreshAll();
  EXPECT_TRUE(screen() == before);
  // New names (a library read again): the label is measured anew, its room follows them both
  // ways, and so does the screen.
  const int reach = v->Layout().LabelReach(2);
  ASSERT_TRUE(f.dev().SetPinNames(2, "P00/T0/A_MUCH_LONGER_NAME"));
  RefreshAll();
  QImage renamed = screen();
  EXPECT_FALSE(renamed == before);
  EXPECT_TRUE(renamed == v->Render());
  EXPECT_GT(v->Layout().LabelReach(2), reach);
  ASSERT_TRUE(f.dev().SetPinNames(2, "P00/T0"));
  RefreshAll();
  EXPECT_TRUE(screen() == before);
  EXPECT_EQ(v->Layout().LabelReach(2), reach);
  // A zoom changes the drawing as well.
  v->Wheel(Qt::ControlModifier, 120);
  EXPECT_TRUE(screen() == v->Render());
}

// Every label, measured with the metrics of the painter that draws it, lies inside the room the
// layout gave it and so inside the canvas, at every zoom.
TEST(PackageView, LabelsFitTheRoomMeasuredForThem) {
  UiFixture f;
  PackageView* v = f.window->FindPackageView();
  for (int zoom = 0; zoom <= PackageLayout::kMaxZoom; ++zoom) {
    SCOPED_TRACE(zoom);
    v->Layout().SetZoom(zoom);
    v->Render();
    const PackageLayout& l = v->Layout();
    DrawnPackage drawn = RecordDrawing(l);
    ASSERT_EQ(drawn.problem, "");
    ASSERT_FALSE(drawn.labels.empty());
    for (const DrawnPackage::Label& label : drawn.labels) {
      EXPECT_EQ(OutsideItsBox(l, label), "");
      PkgRect room = l.PinTextRect(label.pin);
      EXPECT_GE(room.left, 0) << "pin " << label.pin;
      EXPECT_GE(room.top, 0) << "pin " << label.pin;
    }
  }
}

// The engineer's comments and the library's names are UTF-8 texts: the drawing shows them as
// written.
TEST(PackageView, TextsAreDrawnAsWritten) {
  UiFixture f;
  PackageView* v = f.window->FindPackageView();
  f.dev().GetPin(2)->selectedFunction = 1;  // a used pin: the table is drawn
  f.dev().SetPinComment(2, "Taster für 5 µs");
  v->Render();
  DrawnPackage drawn = RecordDrawing(v->Layout());
  EXPECT_NE(std::find(drawn.texts.begin(), drawn.texts.end(), QString::fromUtf8("Taster für 5 µs")), drawn.texts.end());
}

// The printed drawing, title and labels included, lies on the page and uses its width.
TEST(PackageView, PrintFitsTheDrawingToThePage) {
  UiFixture f;
  TempDir out;
  for (auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(orientation);
    printer.setOutputFileName(QString::fromStdString(out.File("p.pdf")));
    PackageView* v = f.window->FindPackageView();
    int pages = v->Print(&printer);
    QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    QRectF drawn = v->LastPrintBounds();
    EXPECT_GE(drawn.left(), 0);
    EXPECT_GE(drawn.top(), 0);
    EXPECT_LE(drawn.right(), page.width());
    EXPECT_LE(drawn.bottom(), static_cast<double>(page.height()) * pages);
    EXPECT_GE(drawn.width(), page.width() * 0.8);
  }
}

TEST(PackageView, PrintsPagesToPdf) {
  UiFixture f;
  f.window->resize(1600, 800);  // the drawing at the default zoom
  QApplication::processEvents();
  TempDir out;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(out.File("p.pdf")));
  int pages = f.window->FindPackageView()->Print(&printer);
  EXPECT_GE(pages, 1);
  EXPECT_GT(std::filesystem::file_size(out.File("p.pdf")), 1000u);
  // Printing leaves the screen's units as they were.
  EXPECT_EQ(f.window->FindPackageView()->Layout().rowHeight(), 18);
}

// Every pin name and the title drawn whole, for every device of the sample library (every part
// of the factory), in the package window of a desktop's first start (1440 x 900: the window
// gets 440 px beside the header) and of narrower and wider main windows. Each label piece,
// measured with the metrics of the painter that drew it, lies in its pin's label box, and each
// box on the canvas. At a fitted size the title and every label lie inside the window; where
// the window is too narrow for the drawing's smallest size, the drawing takes that size and the
// window scrolls to the rest.
TEST(PackageView, FittedDrawingShowsEveryLabelAndTheTitleWhole) {
  {
    QSettings s("Yvor Dozuvevuvorev", "Brenlo");
    s.remove("PaneLayout");
  }
  LibraryFixture lib;
  lib.CopySampleLibrary();
  ASSERT_TRUE(lib.Scan().empty());
  // Each factory part has its line in the library.
  for (int row = 0; row < FactoryRowCount(); ++row) {
    bool found = false;
    for (int i = 0; i < DeviceCount(); ++i) found = found || EqualsNoCase(deviceTable[static_cast<size_t>(i)]->headerName, FactoryHeaderName(row));
    EXPECT_TRUE(found || !FactoryRowHasClass(row)) << FactoryHeaderName(row);
  }
  currentDevice = 0;
  ShellDialogs dialogs;
  dialogs.about = [](QWidget*) {};
  MainWindow window(dialogs);
  window.resize(1440, 900);
  window.show();
  window.FinishStartUp();
  QApplication::processEvents();
  PackageView* v = window.FindPackageView();
  ASSERT_NE(v, nullptr);
  for (int width : {1440, 1920, 1200, 1000}) {
    window.resize(width, 900);
    QApplication::processEvents();
    const int shown = v->viewport()->width();
    SCOPED_TRACE(Fmt("window %d px, drawing %d px", width, shown));
    for (int i = 0; i < DeviceCount(); ++i) {
      currentDevice = i;
      v->FitToWindow();
      const PackageLayout& l = v->Layout();
      SCOPED_TRACE(CurrentDevice()->deviceName + " " + CurrentDevice()->packageName + Fmt(" at row height %d", l.rowHeight()));
      DrawnPackage drawn = RecordDrawing(l);
      ASSERT_EQ(drawn.problem, "");
      ASSERT_EQ(drawn.title.size(), 1u) << "the title drawn in one piece";
      double right = drawn.title[0].right();
      for (const DrawnPackage::Label& label : drawn.labels) {
        EXPECT_EQ(OutsideItsBox(l, label), "");
        PkgRect room = l.PinTextRect(label.pin);
        EXPECT_TRUE(room.left >= 0 && room.top >= 0 && room.right <= v->widget()->width() && room.bottom <= v->widget()->height())
            << "pin " << label.pin << " beyond the canvas";
        right = std::max(right, label.box.right());
      }
      EXPECT_GE(drawn.title[0].left(), 0);
      EXPECT_EQ(v->horizontalScrollBar()->value(), 0);
      if (right > shown) {
        EXPECT_EQ(l.rowHeight(), PackageLayout::kMinFitRowHeight) << "reaches " << right << " px";
      }
      // Parts whose right-hand labels or title lost their ends at the first start.
      static const std::set<std::string> kFitAtFirstStart = {"Tavel10", "Folvin05", "Dravik05", "Ebrel02",
                                                             "Cumbar01", "Cumbar03", "Folvin01"};
      if (width == 1440 && kFitAtFirstStart.count(CurrentDevice()->deviceName)) {
        EXPECT_LE(right, shown);
      }
    }
  }
}

}  // namespace
