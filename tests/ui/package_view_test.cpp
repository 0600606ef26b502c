#include <gtest/gtest.h>

#include <QDockWidget>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTreeWidget>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPrintEngine>
#include <QPainter>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <set>

#include "app/DeviceFactory.h"
#include "app/Project.h"
#include "app/PropertyEdit.h"
#include "app/ui/PropertyGridView.h"
#include "app/ui/DocumentArea.h"
#include "app/ui/PackageView.h"
#include "tests/support/LibraryFixture.h"
#include "tests/ui/UiFixture.h"

namespace {

QColor ToQColour(PkgColour c) { return QColor(c.r, c.g, c.b); }

QPoint Centre(const PkgRect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// Pixels of the colour, or of the colour at least half covering the white beneath it: text in
// a light fixed font (Nimbus Mono PS's strokes are thinner than a pixel) covers few pixels whole.
int CountPixels(const QImage& img, QColor c) {
  auto halfway = [](int pixel, int ink) { return std::abs(pixel - ink) <= std::abs(255 - ink) / 2; };
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (halfway(p.red(), c.red()) && halfway(p.green(), c.green()) && halfway(p.blue(), c.blue())) ++n;
    }
  return n;
}

// Every text and box a drawing draws, as its paint engine receives it: the text and the box it
// covers on the device, measured with the font metrics of the painter that drew it.
struct Drawn {
  QString text;  // empty for a box
  QRectF box;
  int page = 0;
  int pixelSize = 0;  // of a text's font, on the device
  QColor colour;      // of a text's pen
  double narrowestDigit = 0;  // the narrowest digit's advance on the device; 0 without digits
};

class RecordingEngine : public QPaintEngine {
 public:
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  std::vector<Drawn> drawn;
  int page = 0;
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) drawn.push_back({QString(), painter()->combinedTransform().mapRect(rects[i]), page, 0, QColor()});
  }
  void drawRects(const QRect* rects, int count) override {
    for (int i = 0; i < count; ++i) {
      const QRectF r(rects[i]);
      drawRects(&r, 1);
    }
  }
  void drawLines(const QLineF*, int) override {}
  void drawTextItem(const QPointF& at, const QTextItem& item) override {
    QFontMetricsF fm(painter()->font(), painter()->device());
    QRectF box(at.x(), at.y() - fm.ascent(), fm.horizontalAdvance(item.text()), fm.ascent() + fm.descent());
    const QTransform& t = painter()->combinedTransform();
    const double scale = std::sqrt(std::abs(t.determinant()));
    double narrowest = 0;
    for (QChar c : item.text())
      if (c.isDigit()) {
        const double w = fm.horizontalAdvance(c) * scale;
        narrowest = narrowest == 0 ? w : std::min(narrowest, w);
      }
    drawn.push_back({item.text(), t.mapRect(box), page, static_cast<int>(std::lround(QFontInfo(painter()->font()).pixelSize() * scale)),
                     painter()->pen().color(), narrowest});
  }
  Type type() const override { return User; }
};

// The device is an image, as the one the window paints from, so fonts resolve as on screen.
class TextRecorder : public QImage {
 public:
  TextRecorder() : QImage(16, 16, QImage::Format_RGB32) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  const std::vector<Drawn>& drawn() const { return engine_.drawn; }

 private:
  mutable RecordingEngine engine_;
};

// A printer that records what is drawn on it, page by page, instead of making a file: its
// resolution and page come from a PDF printer's, as printing to a file takes them.
class RecordingPrinter : public QPrinter {
 public:
  explicit RecordingPrinter(QPageLayout::Orientation orientation = QPageLayout::Portrait) : QPrinter(QPrinter::HighResolution) {
    pdf_.setOutputFormat(QPrinter::PdfFormat);
    pdf_.setPageOrientation(orientation);
    forward_.target = pdf_.printEngine();
    forward_.engine = &engine_;
    setEngines(&forward_, &engine_);
  }
  const std::vector<Drawn>& drawn() const { return engine_.drawn; }
  // The page another printer has (this one counts as printing all along: it takes no page
  // layout of its own).
  void TakePage(const QPageLayout& page) { pdf_.setPageLayout(page); }
  QRect PageRect() const { return pageLayout().paintRectPixels(resolution()); }

 private:
  class Forward : public QPrintEngine {
   public:
    QPrintEngine* target = nullptr;
    RecordingEngine* engine = nullptr;
    void setProperty(PrintEnginePropertyKey key, const QVariant& value) override { target->setProperty(key, value); }
    QVariant property(PrintEnginePropertyKey key) const override { return target->property(key); }
    bool newPage() override {
      ++engine->page;
      return true;
    }
    bool abort() override { return true; }
    int metric(QPaintDevice::PaintDeviceMetric id) const override { return target->metric(id); }
    QPrinter::PrinterState printerState() const override { return QPrinter::Active; }
  };
  QPrinter pdf_{QPrinter::HighResolution};
  RecordingEngine engine_;
  Forward forward_;
};

// What one drawing of the current device put where, page by page: the title's box, each pin's
// box with its number, each label piece's box with its pin and the pin table's texts.
struct DrawnPackage {
  std::vector<QRectF> title;
  struct Label {
    int pin;
    QString text;
    QRectF box;
    int page = 0;
    int pixelSize = 0;
  };
  std::vector<Label> labels;
  struct Pin {
    int pin;
    QRectF box;      // as the engine got it: the outline's pixels lie on its left and top edges
    Drawn number;
    QRectF chip;     // the chip's outline on the number's page
  };
  std::vector<Pin> pins;
  std::vector<Drawn> textsDrawn;  // every text, with its page
  std::vector<QString> texts;     // everything drawn, in order
  std::string problem;            // a part the drawing did not draw in order
};

DrawnPackage ReadDrawing(const PackageLayout& layout, const std::vector<Drawn>& drawn) {
  DrawnPackage out;
  const QString title = QString::fromStdString(layout.TitleText());
  for (const Drawn& d : drawn) {
    if (d.text.isNull()) continue;
    out.texts.push_back(d.text);
    out.textsDrawn.push_back(d);
    if (d.text == title) out.title.push_back(d.box);
  }
  // On each page the pins' boxes come in pin order, then the chip's outline. Each number follows
  // its box, or (standing beside the boxes) they all follow the chip's outline, in pin order.
  std::vector<int> boxed;
  for (int pin = 1; pin <= layout.device()->pinCount; ++pin)
    if (layout.PinRect(pin).right != -1) boxed.push_back(pin);
  std::vector<QRectF> boxes;
  QRectF chip;
  size_t numbered = 0;
  int page = -1;
  bool lastWasBox = false;
  for (const Drawn& d : drawn) {
    if (d.page != page) {
      for (size_t k = numbered; k < boxes.size(); ++k) out.pins.push_back({boxed[k], boxes[k], Drawn{}, chip});
      page = d.page;
      boxes.clear();
      chip = QRectF();
      numbered = 0;
    }
    if (d.text.isNull()) {
      if (boxes.size() < boxed.size()) boxes.push_back(d.box);
      else if (chip.isNull()) chip = d.box;
      lastWasBox = boxes.size() <= boxed.size() && chip.isNull();
      continue;
    }
    const bool afterBox = lastWasBox && numbered + 1 == boxes.size();
    const bool afterChip = !chip.isNull() && numbered < boxes.size();
    lastWasBox = false;
    if ((afterBox || afterChip) && d.text == QString::number(boxed[numbered])) {
      out.pins.push_back({boxed[numbered], boxes[numbered], d, chip});
      ++numbered;
    }
  }
  for (size_t k = numbered; k < boxes.size(); ++k) out.pins.push_back({boxed[k], boxes[k], Drawn{}, chip});
  // The labels are drawn pin after pin, piece after piece, on every page: find those runs.
  std::vector<std::pair<int, QString>> expected;
  for (int pin = 1; pin <= layout.device()->pinCount; ++pin)
    if (layout.LabelStart(pin).valid)
      for (const LabelPiece& piece : layout.LabelPieces(pin)) expected.emplace_back(pin, QString::fromStdString(piece.text));
  const std::vector<Drawn>& texts = out.textsDrawn;
  for (size_t start = 0; start + expected.size() <= texts.size(); ++start) {
    size_t k = 0;
    while (k < expected.size() && texts[start + k].text == expected[k].second) ++k;
    if (k < expected.size()) continue;
    for (k = 0; k < expected.size(); ++k)
      out.labels.push_back({expected[k].first, expected[k].second, texts[start + k].box, texts[start + k].page, texts[start + k].pixelSize});
    start += expected.size() - 1;
  }
  if (out.labels.empty() || out.pins.empty()) out.problem = "the labels or the pins were not drawn in pin order";
  return out;
}

DrawnPackage RecordDrawing(const PackageLayout& layout) {
  TextRecorder device;
  {
    QPainter p(&device);
    DrawPackage(p, layout);
  }
  return ReadDrawing(layout, device.drawn());
}

// Texts of one page that share a pixel, described (at most a few); empty when none does. Boxes
// that only touch share none.
std::string Overlaps(const std::vector<Drawn>& texts) {
  std::vector<const Drawn*> sorted;
  for (const Drawn& d : texts) sorted.push_back(&d);
  std::sort(sorted.begin(), sorted.end(), [](const Drawn* a, const Drawn* b) {
    return a->page != b->page ? a->page < b->page : a->box.left() < b->box.left();
  });
  std::string found;
  int count = 0;
  for (size_t i = 0; i < sorted.size(); ++i)
    for (size_t j = i + 1; j < sorted.size() && sorted[j]->page == sorted[i]->page && sorted[j]->box.left() < sorted[i]->box.right(); ++j) {
      QRectF shared = sorted[i]->box.intersected(sorted[j]->box);
      if (shared.width() <= 0.01 || shared.height() <= 0.01) continue;
      if (++count <= 4)
        found += Fmt("\"%s\" (%.1f,%.1f %.1fx%.1f) and \"%s\" (%.1f,%.1f %.1fx%.1f); ", sorted[i]->text.toStdString().c_str(), sorted[i]->box.x(),
                     sorted[i]->box.y(), sorted[i]->box.width(), sorted[i]->box.height(), sorted[j]->text.toStdString().c_str(), sorted[j]->box.x(),
                     sorted[j]->box.y(), sorted[j]->box.width(), sorted[j]->box.height());
    }
  if (count > 4) found += Fmt("%d more", count - 4);
  return found;
}

bool Holds(const QRectF& outer, const QRectF& inner) {
  return inner.left() >= outer.left() - 0.01 && inner.right() <= outer.right() + 0.01 && inner.top() >= outer.top() - 0.01 &&
         inner.bottom() <= outer.bottom() + 0.01;
}

// Pin numbers missing or away from their pins, described; empty when none is. A number stands
// inside its pin's box, or beside it where the box is too small for it: for the left and right
// sides inside the chip's outline, level with the box; for the top and bottom outside the box,
// in line with it.
std::string NumbersAwayFromTheirPins(const PackageLayout& layout, const DrawnPackage& drawn) {
  std::string found;
  for (const DrawnPackage::Pin& pin : drawn.pins) {
    const QRectF& n = pin.number.box;
    if (pin.number.text.isNull()) {
      found += Fmt("pin %d: no number; ", pin.pin);
      continue;
    }
    // Inside the outline, whose pixels run along the box's left and top edges and just past
    // its right and bottom edges.
    const QRectF inside = pin.box.adjusted(1, 1, 0, 0);
    if (Holds(inside, n)) continue;
    const int side = static_cast<int>(layout.device()->GetPin(pin.pin)->side);
    const QPointF centre = n.center();
    bool beside = false;
    switch (side) {
      case 1:
      case 3:
        beside = Holds(pin.chip.adjusted(1, 1, 0, 0), n) && centre.y() >= pin.box.top() && centre.y() <= pin.box.bottom();
        break;
      case 0: beside = n.bottom() <= pin.box.top() + 0.01 && centre.x() >= pin.box.left() && centre.x() <= pin.box.right(); break;
      case 2: beside = n.top() >= pin.box.bottom() - 0.01 && centre.x() >= pin.box.left() && centre.x() <= pin.box.right(); break;
    }
    if (beside) continue;
    found += Fmt("pin %d side %d: number over (%.1f,%.1f)-(%.1f,%.1f), its box (%.1f,%.1f)-(%.1f,%.1f); ", pin.pin, side, n.left(), n.top(),
                 n.right(), n.bottom(), inside.left(), inside.top(), inside.right(), inside.bottom());
  }
  return found;
}

// Texts drawn below the least readable size on screen, described (at most a few); empty when
// none is: every text at least 7 device pixels high, every digit at least 3.5 wide. `least` is
// those 7 pixels in the drawing's units (less on a screen scaled up).
std::string UnreadableTexts(const std::vector<Drawn>& texts, double least = 7) {
  std::string found;
  int count = 0;
  for (const Drawn& d : texts) {
    if (d.pixelSize >= least - 1e-6 && (d.narrowestDigit == 0 || d.narrowestDigit >= least / 2 - 1e-6)) continue;
    if (++count <= 4)
      found += Fmt("\"%s\" %d px high, digits %.2f px wide; ", d.text.toStdString().c_str(), d.pixelSize, d.narrowestDigit);
  }
  if (count > 4) found += Fmt("%d more", count - 4);
  return found;
}

// The space between each label and its pin's box, as a share of the box's size: the smallest.
double SmallestLabelGap(const PackageLayout& layout, const DrawnPackage& drawn) {
  double smallest = 1e9;
  for (const DrawnPackage::Label& label : drawn.labels) {
    for (const DrawnPackage::Pin& pin : drawn.pins) {
      if (pin.pin != label.pin || pin.number.page != label.page) continue;
      const QRectF& b = pin.box;
      const QRectF& t = label.box;
      double gap = 0;
      switch (layout.device()->GetPin(label.pin)->side) {
        case 0: gap = b.top() - t.bottom(); break;
        case 1: gap = b.left() - t.right(); break;
        case 2: gap = t.top() - b.bottom(); break;
        case 3: gap = t.left() - b.right(); break;
      }
      smallest = std::min(smallest, gap / b.width());
    }
  }
  return smallest;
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

// The printed drawing, title and labels included, lies on the first page and uses its width or
// its height.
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
    EXPECT_LE(drawn.bottom(), page.height()) << "on the first page";
    EXPECT_GE(pages, 1);
    EXPECT_TRUE(drawn.width() >= page.width() * 0.99 || drawn.height() >= page.height() * 0.99);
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

// The sample library's devices (every part of the factory) in the main window of a desktop's
// first start: 1440 x 900, where the package window gets 436 px beside the header.
struct FirstStart {
  LibraryFixture lib;
  ShellDialogs dialogs;
  std::unique_ptr<MainWindow> window;
  PackageView* view = nullptr;

  FirstStart() {
    {
      QSettings s("Yvor Dozuvevuvorev", "Brenlo");
      s.remove("PaneLayout");
    }
    lib.CopySampleLibrary();
    EXPECT_TRUE(lib.Scan().empty());
    currentDevice = 0;
    dialogs.about = [](QWidget*) {};
    window = std::make_unique<MainWindow>(dialogs);
    window->resize(1440, 900);
    window->show();
    window->FinishStartUp();
    QApplication::processEvents();
    view = window->FindPackageView();
  }
};

// Where the drawing of the current device breaks its rules: texts that share a pixel (title,
// labels, pin numbers, the table), a label outside its pin's label box, a pin number away from
// its pin, a text too small to read; empty when it keeps them all.
std::string DrawingFaults(const PackageLayout& l, const DrawnPackage& drawn) {
  std::string faults = drawn.problem;
  if (drawn.title.size() != 1) faults += "the title not drawn in one piece; ";
  std::string overlaps = Overlaps(drawn.textsDrawn);
  if (!overlaps.empty()) faults += "texts share pixels: " + overlaps;
  for (const DrawnPackage::Label& label : drawn.labels) {
    std::string outside = OutsideItsBox(l, label);
    if (!outside.empty()) faults += outside + "; ";
  }
  faults += NumbersAwayFromTheirPins(l, drawn);
  const std::string small = UnreadableTexts(drawn.textsDrawn, 7 / qApp->devicePixelRatio());
  if (!small.empty()) faults += "too small: " + small;
  return faults;
}

// The right edge of what a drawing drew: its title, labels, pins and pin numbers.
double DrawnRight(const DrawnPackage& drawn) {
  double right = 0;
  for (const QRectF& title : drawn.title) right = std::max(right, title.right());
  for (const DrawnPackage::Label& label : drawn.labels) right = std::max(right, label.box.right());
  for (const DrawnPackage::Pin& pin : drawn.pins) right = std::max(right, std::max(pin.box.right(), pin.number.box.right()));
  return right;
}

// The bottom edge of the same: everything above the pin table.
double DrawnBottom(const DrawnPackage& drawn) {
  double bottom = 0;
  for (const QRectF& title : drawn.title) bottom = std::max(bottom, title.bottom());
  for (const DrawnPackage::Label& label : drawn.labels) bottom = std::max(bottom, label.box.bottom());
  for (const DrawnPackage::Pin& pin : drawn.pins) bottom = std::max(bottom, std::max(pin.box.bottom(), pin.number.box.bottom()));
  return bottom;
}

// Every pin name and the title drawn whole, for every device of the sample library, in package
// windows of several widths. Each label piece, measured with the metrics of the painter that drew
// it, lies in its pin's label box, and each box on the canvas; no two texts share a pixel and
// every pin number lies inside its pin's box. At a fitted size the title and every label lie
// inside a window as wide as the drawing's least width (the room a first start makes); where a
// window is too narrow for the drawing's smallest size, the drawing takes that size and the
// window scrolls to the rest. Every text stays at least 7 px high and every digit 3.5 px wide; a
// pin number its box can't hold so stands beside the box. In the desktop's fixed font, whichever
// it is: the test runs under several (tests/ui/CMakeLists.txt).
TEST(PackageView, FittedDrawingShowsEveryLabelAndTheTitleWhole) {
  FirstStart start;
  // Each factory part has its line in the library.
  for (int row = 0; row < FactoryRowCount(); ++row) {
    bool found = false;
    for (int i = 0; i < DeviceCount(); ++i) found = found || EqualsNoCase(deviceTable[static_cast<size_t>(i)]->headerName, FactoryHeaderName(row));
    EXPECT_TRUE(found || !FactoryRowHasClass(row)) << FactoryHeaderName(row);
  }
  PackageView* v = start.view;
  ASSERT_NE(v, nullptr);
  // Main windows of these widths, then windows whose package pane is 370 px and 436 px wide (as
  // a larger system font and a desktop's screen left it beside the header before a first start
  // made room for the drawing).
  for (int width : {1920, 1300, 1200, 1000, -370, -436}) {
    if (width > 0) {
      start.window->resize(width, 900);
      QApplication::processEvents();
    }
    // The package window's group takes half of what the window gains.
    for (int tries = 0; width < 0 && tries < 8 && v->viewport()->width() != -width; ++tries) {
      start.window->resize(start.window->width() + 2 * (-width - v->viewport()->width()), 900);
      QApplication::processEvents();
    }
    const int shown = v->viewport()->width();
    if (width < 0) {
      ASSERT_EQ(shown, -width);
    }
    SCOPED_TRACE(Fmt("window %d px, drawing %d px", start.window->width(), shown));
    for (int i = 0; i < DeviceCount(); ++i) {
      currentDevice = i;
      const int least = v->LeastWidth();
      v->FitToWindow();
      const PackageLayout& l = v->Layout();
      SCOPED_TRACE(CurrentDevice()->deviceName + " " + CurrentDevice()->packageName + Fmt(" at row height %d", l.rowHeight()));
      DrawnPackage drawn = RecordDrawing(l);
      ASSERT_EQ(drawn.problem, "");
      ASSERT_EQ(drawn.title.size(), 1u) << "the title drawn in one piece";
      EXPECT_EQ(DrawingFaults(l, drawn), "");
      for (const DrawnPackage::Label& label : drawn.labels) {
        PkgRect room = l.PinTextRect(label.pin);
        EXPECT_TRUE(room.left >= 0 && room.top >= 0 && room.right <= v->widget()->width() && room.bottom <= v->widget()->height())
            << "pin " << label.pin << " beyond the canvas";
      }
      const double right = DrawnRight(drawn);
      EXPECT_GE(drawn.title[0].left(), 0);
      EXPECT_EQ(v->horizontalScrollBar()->value(), 0);
      if (right > shown) {
        EXPECT_EQ(l.rowHeight(), l.LeastRowHeight()) << "reaches " << right << " px";
      }
      // What lies beyond the window is reached by scrolling.
      EXPECT_LE(right, v->horizontalScrollBar()->maximum() + shown);
      // A window as wide as the room a first start makes for the drawing shows it whole: nothing
      // to scroll to.
      if (shown >= least) {
        EXPECT_LE(right, shown) << "in a window wider than the least width " << least;
      }
    }
  }
}

// Lets a window take what the window manager and its own steps do with it: done when its frame
// and its package window have kept their sizes for a while (at most two seconds).
void WaitUntilSettled(MainWindow& window) {
  auto state = [&window] {
    PackageView* v = window.FindPackageView();
    return std::make_pair(window.frameGeometry(), v ? v->viewport()->size() : QSize());
  };
  auto last = state();
  for (int same = 0, k = 0; same < 5 && k < 100; ++k) {
    QTest::qWait(window.windowHandle() && QGuiApplication::platformName() == "offscreen" ? 0 : 20);
    const auto now = state();
    same = now == last ? same + 1 : 0;
    last = now;
  }
}

// Where the output list shows part of a line, cut at the pane's edge: the list's height and its
// line's; empty where it shows whole lines or none.
std::string CutOutputLine(MainWindow& window) {
  QListWidget* list = window.WarningList();
  if (!list->isVisible()) return "";
  const int line = list->count() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().lineSpacing();
  const int shown = list->viewport()->isVisible() ? list->viewport()->height() : 0;
  if (line > 0 && shown % line == 0) return "";
  return Fmt("the output list shows %d px of lines %d px high", shown, line);
}

// Whether the output pane shows its folded look: its title beside its tabs, no title bar.
bool OutputFolded(MainWindow& window) {
  auto* tabs = window.findChild<QDockWidget*>("Output")->findChild<QTabWidget*>();
  const QWidget* title = tabs->cornerWidget(Qt::BottomRightCorner);
  return title && title->isVisible();
}

// Where the output pane shows its folded look while it is tall enough for lines of its lists: the
// heights; empty where it is folded or unfolded whole.
std::string HalfFoldedOutput(MainWindow& window) {
  const QListWidget* list = window.WarningList();
  if (!OutputFolded(window) || list->height() < list->fontMetrics().lineSpacing()) return "";
  return Fmt("folded, yet its list is %d px high for lines %d px high", list->height(), list->fontMetrics().lineSpacing());
}

// A first start shows the whole drawing of whichever part opens (title, pins, numbers and labels,
// with nothing to scroll to either way), beside the header and with the side panes as wide as
// they need to be, the window and its frame inside the screen's available area, no text below 7
// device pixels. No window on the plain offscreen screen (800 px square) holds the largest parts'
// drawings: the test runs on the screens of a 1,024 x 768 desktop, of a 1,600 x 1,000 laptop and
// a 1,366 x 768 one at scale 1.5 (with panels at the bottom or at the left and top), and with
// 120 dpi fonts; offscreen and under a real window manager, whose frame takes room, also on the
// 1,024 x 768 one at scale 1.5 with a panel at the bottom (tests/ui/CMakeLists.txt). On a screen
// too narrow for the widest chips at the floor beside the panes, a chip that does not fit opens
// at the floor with the scroll bar of the way it does not fit, and nothing else cut.
TEST(PackageView, FirstStartShowsEveryPartsWholeChip) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize pixels = screen->size() * screen->devicePixelRatio();
  if (pixels.width() < 1024) GTEST_SKIP() << "a screen narrower than 1024 px";
  // The widest chips at the floor take some 320 px across; with the side panes at their usable
  // widths, the header's group at its least and the frames, some 860 px in the window's units.
  // 1,024 x 768 at scale 1.5 leaves 683 of them, with 120 dpi fonts 819: out of reach.
  const bool outOfReach = screen->size().width() < 850;
  LibraryFixture lib;
  lib.CopySampleLibrary();
  ASSERT_TRUE(lib.Scan().empty());
  ShellDialogs dialogs;
  dialogs.about = [](QWidget*) {};
  for (int i = 0; i < DeviceCount(); ++i) {
    {
      QSettings s("Yvor Dozuvevuvorev", "Brenlo");
      s.remove("PaneLayout");
    }
    currentDevice = i;
    SCOPED_TRACE(CurrentDevice()->deviceName + " " + CurrentDevice()->packageName);
    MainWindow window(dialogs);
    // The least height of the output pane unfolded with one line of its lists (it opens with
    // two).
    const int unfoldedLeast = window.findChild<QDockWidget*>("Output")->minimumSizeHint().height() -
                              window.WarningList()->fontMetrics().lineSpacing();
    window.show();
    // Under a window manager the window is framed and placed a moment after it shows.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first tick opens the package window after the window has sized its panes, as it does
    // 100 ms after the start, or (every other part) before.
    if (i % 2) QApplication::processEvents();
    window.FinishStartUp();
    WaitUntilSettled(window);
    PackageView* v = window.FindPackageView();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(window.Documents()->GroupCount(), 2);
    v->PinAt(QPoint(0, 0));  // the layout follows the device, as a paint does
    const PackageLayout& l = v->Layout();
    const DrawnPackage drawn = RecordDrawing(l);
    ASSERT_EQ(drawn.problem, "");
    const QSize shown = v->viewport()->size();
    SCOPED_TRACE(Fmt("row height %d, package window %dx%d, least %dx%d; File View %d, Properties %d, Output %d; window %dx%d",
                     l.rowHeight(), shown.width(), shown.height(), v->LeastSize().width(), v->LeastSize().height(),
                     window.findChild<QDockWidget*>("FileView")->width(), window.findChild<QDockWidget*>("Properties")->width(),
                     window.findChild<QDockWidget*>("Output")->height(), window.width(), window.height()));
    SCOPED_TRACE(Fmt("scroll bars %d %d", v->horizontalScrollBar()->isVisible(), v->verticalScrollBar()->isVisible()));
    EXPECT_EQ(DrawingFaults(l, drawn), "");
    EXPECT_EQ(v->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(v->verticalScrollBar()->value(), 0);
    const int fileView = window.findChild<QDockWidget*>("FileView")->width();
    const int properties = window.findChild<QDockWidget*>("Properties")->width();
    EXPECT_GE(fileView, 150);
    EXPECT_GE(properties, 260);
    const QRect frame = window.frameGeometry(), avail = screen->availableGeometry();
    EXPECT_TRUE(avail.contains(frame)) << Fmt("frame %d,%d %dx%d, available %d,%d %dx%d", frame.x(), frame.y(), frame.width(),
                                              frame.height(), avail.x(), avail.y(), avail.width(), avail.height());
    const double right = DrawnRight(drawn), bottom = DrawnBottom(drawn);
    const bool cutAcross = right > shown.width(), cutDown = bottom > shown.height();
    // A bar only the way the chip does not fit: one that scrolls nothing takes the other way's
    // room (a chip too wide lost its last line under both).
    EXPECT_EQ(v->horizontalScrollBar()->isVisible(), cutAcross);
    EXPECT_EQ(v->verticalScrollBar()->isVisible(), cutDown);
    // The way a chip is cut, every pane gave first what it could that way, whatever the chip's
    // sides: the window as wide (or tall) as the screen's available area, and down, the package
    // window's tab and the output pane's lines.
    if (cutAcross) {
      EXPECT_EQ(frame.width(), avail.width()) << "the window kept room across";
    }
    if (cutDown) {
      EXPECT_EQ(frame.height(), avail.height()) << "the window kept room down";
      EXPECT_GT(window.Documents()->HiddenTabHeight(v), 0) << "the tab kept";
      auto* output = window.findChild<QDockWidget*>("Output");
      EXPECT_LE(output->height(), output->minimumSizeHint().height()) << "the output pane kept lines";
    }
    if (outOfReach && (cutAcross || cutDown)) {
      // Every pane beside it gave what it could, the chip went down to the floor, and what lies
      // beyond the package window is reached by scrolling.
      EXPECT_EQ(l.rowHeight(), l.LeastRowHeight());
      EXPECT_EQ(fileView, 150);
      EXPECT_EQ(properties, 260);
      for (QTabWidget* group : window.Documents()->findChildren<QTabWidget*>())
        if (group->indexOf(v) < 0) {
          EXPECT_EQ(group->width(), group->minimumSizeHint().width()) << "the header's group kept room";
        }
      EXPECT_LE(right, v->horizontalScrollBar()->maximum() + shown.width());
      EXPECT_LE(bottom, v->verticalScrollBar()->maximum() + shown.height());
    } else {
      // Nothing to scroll to either way: the window, the output pane and the package window's tab
      // make the room before any text goes below the floor.
      EXPECT_LE(right, shown.width());
      EXPECT_LE(bottom, shown.height());
    }
    // Only as much as the drawing needs: the tab goes only where the chip does not fit beside it,
    // and the output pane, lowered from its first-start height, keeps what the drawing leaves.
    const int spare = shown.height() - v->LeastSize().height();
    const int tab = window.Documents()->HiddenTabHeight(v);
    if (tab > 0) {
      EXPECT_LT(spare, tab) << "the tab taken without need";
    }
    // Folded, it has its tabs alone and unfolds only where its title and a line fit.
    if (OutputFolded(window)) {
      EXPECT_LT(spare, unfoldedLeast - window.findChild<QDockWidget*>("Output")->height()) << "the output pane left folded";
    } else if (window.findChild<QDockWidget*>("Output")->height() < 140) {
      EXPECT_LE(spare, 1) << "the output pane lowered further than the drawing needs";
    }
    // The output pane, lowered as far as it goes, still shows its tabs whole.
    auto* output = window.findChild<QDockWidget*>("Output");
    auto* tabs = output->findChild<QTabWidget*>();
    const QRect tabBar(tabs->tabBar()->mapTo(output, QPoint(0, 0)), tabs->tabBar()->size());
    EXPECT_TRUE(tabs->tabBar()->isVisible() && output->rect().contains(tabBar) &&
                tabs->tabBar()->height() >= tabs->tabBar()->sizeHint().height())
        << "the output pane's tabs cut: " << tabBar.height() << " of " << tabs->tabBar()->sizeHint().height() << " px shown";
    EXPECT_EQ(CutOutputLine(window), "");
    EXPECT_EQ(HalfFoldedOutput(window), "");
  }
}

// The sample library, scanned, and a profile that keeps no window layout: the next window opens
// as at a first start.
struct FirstStartOfTheSampleLibrary {
  LibraryFixture lib;
  FirstStartOfTheSampleLibrary() {
    lib.CopySampleLibrary();
    EXPECT_TRUE(lib.Scan().empty());
    QSettings("Yvor Dozuvevuvorev", "Brenlo").remove("PaneLayout");
  }
};

// On a screen too short for the tallest chip beside the output pane's lines and the package
// window's tab, a first start takes them for it; a window grown later gives both back, the output
// pane its first-start height, as far as the chip stays whole. The engineer may enlarge the pane
// at any time. Runs on the 1,366 x 768 laptop screen at scale 1.5 (tests/ui/CMakeLists.txt).
TEST(PackageView, RoomTakenForATallChipComesBackAsTheWindowGrows) {
  if (QGuiApplication::primaryScreen()->availableGeometry().height() >= 600) GTEST_SKIP() << "a screen tall enough for every chip";
  const FirstStartOfTheSampleLibrary lib;
  currentDevice = -1;
  for (int i = 0; i < DeviceCount(); ++i)
    if (deviceTable[static_cast<size_t>(i)]->deviceName == "Tavel10") currentDevice = i;
  ASSERT_GE(currentDevice, 0);
  ShellDialogs dialogs;
  dialogs.about = [](QWidget*) {};
  MainWindow window(dialogs);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.FinishStartUp();
  WaitUntilSettled(window);
  PackageView* v = window.FindPackageView();
  ASSERT_NE(v, nullptr);
  auto* output = window.findChild<QDockWidget*>("Output");
  // The tab, or where the output pane folded to its tabs gave room enough for it, the pane's
  // lines.
  EXPECT_TRUE(window.Documents()->HiddenTabHeight(v) > 0 || OutputFolded(window)) << "the tab is taken";
  EXPECT_LT(output->height(), 140) << "the output pane is lowered";
  EXPECT_LE(v->LeastSize().height(), v->viewport()->height());
  // Lowered as far as its title, the pane still shows its tabs whole, and its title tells of
  // the warnings its lists can't show.
  auto* tabs = output->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  const QRect tabBar(tabs->tabBar()->mapTo(output, QPoint(0, 0)), tabs->tabBar()->size());
  EXPECT_TRUE(tabs->tabBar()->isVisible());
  EXPECT_TRUE(output->rect().contains(tabBar)) << "the tabs cut";
  EXPECT_GE(tabs->tabBar()->height(), tabs->tabBar()->sizeHint().height()) << "the tabs cut";
  window.ShowOutput({"> Timer 0 : Select pin function as T0", "> UART : Select pin function as TXD", "", "// Warning count = 2"});
  if (window.WarningList()->height() < window.WarningList()->fontMetrics().lineSpacing()) {
    EXPECT_EQ(output->windowTitle(), "Output (2 warnings)");
  }
  EXPECT_EQ(CutOutputLine(window), "");

  window.resize(window.width(), window.height() + 400);
  WaitUntilSettled(window);
  QApplication::processEvents();
  EXPECT_EQ(output->height(), 140);
  EXPECT_EQ(output->windowTitle(), "Output");
  EXPECT_EQ(window.Documents()->HiddenTabHeight(v), 0) << "the tab comes back";
  EXPECT_LE(v->LeastSize().height(), v->viewport()->height());

  // Lowered again, the pane is the engineer's to enlarge.
  window.resize(window.width(), window.height() - 400);
  WaitUntilSettled(window);
  DragPaneEdge(window, output, 160);
  QApplication::processEvents();
  EXPECT_GE(output->height(), 150);
}

// Only the engineer's own drag sizes a pane for good. Where Folvin05's 108 pins need the output
// pane's lines (a 1,366 x 768 laptop at scale 1.5 with a panel, tests/ui/CMakeLists.txt), a
// project switch to a small chip gives the pane its lines back, and the switch back takes them
// again: the chip opens as it did at the start, and so after a restart. The profile keeps
// no pane size the engineer did not drag.
TEST(PackageView, TheProgramsOwnUnfoldIsNoSizeOfTheEngineers) {
  const FirstStartOfTheSampleLibrary lib;
  for (const auto& project : {std::pair{"Ebrel02", "e2"}, {"Zelbo02", "z2"}, {"Folvin05", "f5"}}) {
    SetStartDialogRunner([project](StartDialogModel& m) { NewProject(m, project.first, project.second); });
    ASSERT_TRUE(RunStartDialog());
  }
  ASSERT_EQ(CurrentDevice()->deviceName, "Folvin05");
  ASSERT_EQ(SaveOpenProject(), "");
  ShellDialogs dialogs;
  dialogs.about = [](QWidget*) {};
  std::unique_ptr<MainWindow> window;
  QDockWidget* output = nullptr;
  // A start; the window before it closes first, and keeps its layout in the profile.
  auto start = [&] {
    if (window) window->close();
    window = std::make_unique<MainWindow>(dialogs);
    output = window->findChild<QDockWidget*>("Output");
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->FinishStartUp();
    WaitUntilSettled(*window);
  };
  auto load = [&](const std::string& file) {
    SetStartDialogRunner([file](StartDialogModel& m) { LoadProject(m, file); });
    window->OnNewOrLoadProject();
    WaitUntilSettled(*window);
  };
  auto whole = [&]() -> std::string {
    PackageView* v = window->FindPackageView();
    if (!v) return "no package window";
    const QSize least = v->LeastSize(), shown = v->viewport()->size();
    if (least.width() <= shown.width() && least.height() <= shown.height()) return "";
    return Fmt("%s needs %dx%d, shown %dx%d; output %d high", CurrentDevice()->deviceName.c_str(), least.width(),
               least.height(), shown.width(), shown.height(), output->height());
  };
  auto sized = [] {
    return QSettings("Yvor Dozuvevuvorev", "Brenlo").value("PaneLayout/Sized").toStringList().join(",").toStdString();
  };
  start();
  const int lowered = output->height();
  // Whole, or where the screen can't hold it, at the floor with scroll bars.
  const std::string atStart = whole();
  if (lowered >= 140) GTEST_SKIP() << "a screen where Folvin05's chip needs nothing of the output pane";
  // A chip that needs some of the pane's height gets it from a folded pane as well: the pane
  // stays folded, or unfolds whole where the lines it gets back make room for its title.
  load("z2.QGX");
  ASSERT_EQ(CurrentDevice()->deviceName, "Zelbo02");
  EXPECT_EQ(HalfFoldedOutput(*window), "");
  EXPECT_EQ(CutOutputLine(*window), "");
  load("e2.QGX");
  ASSERT_EQ(CurrentDevice()->deviceName, "Ebrel02");
  EXPECT_GT(output->height(), lowered) << "the output pane gets its lines back";
  // Given lines back, it unfolds: its title above its tabs again.
  EXPECT_EQ(HalfFoldedOutput(*window), "");
  EXPECT_EQ(CutOutputLine(*window), "");
  load("f5.QGX");
  ASSERT_EQ(CurrentDevice()->deviceName, "Folvin05");
  EXPECT_EQ(whole(), atStart);
  EXPECT_EQ(output->height(), lowered);
  for (int restart = 1; restart <= 2; ++restart) {
    SCOPED_TRACE(Fmt("start %d", restart + 1));
    start();
    EXPECT_EQ(sized(), "");
    EXPECT_EQ(whole(), atStart);
    EXPECT_EQ(output->height(), lowered);
    EXPECT_EQ(HalfFoldedOutput(*window), "");
  }
  // A drag of the engineer's is a size for good.
  DragPaneEdge(*window, output, lowered + 40);
  window->close();
  EXPECT_EQ(sized(), Fmt("Output=%d", lowered + 40));
  SetStartDialogRunner(nullptr);
  QSettings("Yvor Dozuvevuvorev", "Brenlo").remove("PaneLayout");
}

// A window the engineer sized and placed comes back so at the next start, also where the chip
// does not fit it: the room for the chip comes from inside the window (and where that is not
// enough, the chip opens at the floor with scroll bars).
TEST(MainWindow, RestoredWindowKeepsItsSizeAndPlaceWhereTheChipDoesNotFit) {
  const FirstStartOfTheSampleLibrary lib;
  SetStartDialogRunner([](StartDialogModel& m) { NewProject(m, "Quist01", "q1"); });
  ASSERT_TRUE(RunStartDialog());
  SetStartDialogRunner(nullptr);
  ShellDialogs dialogs;
  dialogs.about = [](QWidget*) {};
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize size(std::min(700, avail.width() - 60), std::min(450, avail.height() - 60));
  QRect closed;
  {
    MainWindow window(dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.FinishStartUp();
    WaitUntilSettled(window);
    window.resize(size);
    window.move(avail.left() + 31, avail.top() + 20);
    WaitUntilSettled(window);
    closed = window.frameGeometry();
    ASSERT_TRUE(avail.contains(closed));
    PackageView* v = window.FindPackageView();
    ASSERT_NE(v, nullptr);
    ASSERT_GT(v->LeastSize().width(), v->viewport()->width()) << "the chip fits: the test shows nothing";
    window.close();
  }
  MainWindow window(dialogs);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.FinishStartUp();
  WaitUntilSettled(window);
  const QRect opened = window.frameGeometry();
  EXPECT_EQ(opened, closed) << Fmt("closed at %d,%d %dx%d, opened at %d,%d %dx%d", closed.x(), closed.y(), closed.width(),
                                   closed.height(), opened.x(), opened.y(), opened.width(), opened.height());
  QSettings("Yvor Dozuvevuvorev", "Brenlo").remove("PaneLayout");
}

// Zooming out always comes back to the fitted whole chip: it is a step of its own between the
// zoom levels it lies between, or below the smallest, and there the drawing follows the window
// again. Zooming in and out runs through the levels and the fitted size in order, both ways.
TEST(PackageView, ZoomingOutComesBackToTheWholeChip) {
  FirstStart start;
  PackageView* v = start.view;
  ASSERT_NE(v, nullptr);
  const int levels[] = {12, 15, 18, 21, 24};
  bool belowLevels = false, betweenLevels = false;
  for (int i = 0; i < DeviceCount(); ++i) {
    currentDevice = i;
    for (int width : {1000, 1440}) {
      start.window->resize(width, 900);
      QApplication::processEvents();
      v->FitToWindow();
      const int fitted = v->Layout().rowHeight();
      while (v->Wheel(Qt::ControlModifier, 120)) {
      }
      ASSERT_FALSE(v->Fitting());
      SCOPED_TRACE(CurrentDevice()->deviceName + Fmt(" in %d px, fitted at %d", width, fitted));
      std::set<int> steps(std::begin(levels), std::end(levels));
      steps.insert(fitted);
      belowLevels = belowLevels || fitted < levels[0];
      betweenLevels = betweenLevels || !std::count(std::begin(levels), std::end(levels), fitted);
      // Out from the largest level, step by step, to the smallest step.
      for (auto it = std::next(steps.rbegin()); it != steps.rend(); ++it) {
        ASSERT_TRUE(v->Wheel(Qt::ControlModifier, -120));
        EXPECT_EQ(v->Layout().rowHeight(), *it);
        EXPECT_EQ(v->Fitting(), *it == fitted);
      }
      EXPECT_FALSE(v->Wheel(Qt::ControlModifier, -120));
      // And back in to the fitted size.
      for (auto it = std::next(steps.begin()); v->Layout().rowHeight() != fitted && it != steps.end(); ++it) {
        ASSERT_TRUE(v->Wheel(Qt::ControlModifier, 120));
        EXPECT_EQ(v->Layout().rowHeight(), *it);
      }
      EXPECT_TRUE(v->Fitting());
    }
    if (belowLevels && betweenLevels) break;
  }
  EXPECT_TRUE(belowLevels) << "no part fitted below the smallest level";
  EXPECT_TRUE(betweenLevels) << "no part fitted between two levels";
  // Fitted again, the drawing follows the window's width.
  const int fittedThere = v->Layout().rowHeight();
  start.window->resize(start.window->width() == 1000 ? 1440 : 1000, 900);
  QApplication::processEvents();
  EXPECT_TRUE(v->Fitting());
  const int followed = v->Layout().rowHeight();
  v->FitToWindow();
  EXPECT_EQ(followed, v->Layout().rowHeight());
  EXPECT_NE(followed, fittedThere) << "the other width fits the same size: the test shows nothing";
}

// The drawing is fitted with the fonts in use: when the application's font changes (a larger or
// another system font), the window fits the drawing again for it, as a new window would.
TEST(PackageView, FitFollowsTheFontInUse) {
  FirstStart start;
  PackageView* v = start.view;
  ASSERT_NE(v, nullptr);
  const QFont before = QApplication::font();
  QFont wide("DejaVu Serif");
  wide.setPointSize(before.pointSize() + 3);
  int refitted = 0;
  for (int i = 0; i < DeviceCount(); ++i) {
    currentDevice = i;
    SCOPED_TRACE(CurrentDevice()->deviceName);
    QApplication::setFont(before);
    QApplication::processEvents();
    v->FitToWindow();
    const int title = v->Layout().TitleHeight();
    const int pane = v->viewport()->width();
    QApplication::setFont(wide);
    QApplication::processEvents();
    ASSERT_EQ(v->viewport()->width(), pane);
    const int shownHeight = v->Layout().rowHeight(), shownTitle = v->Layout().TitleHeight();
    v->FitToWindow();
    EXPECT_EQ(shownHeight, v->Layout().rowHeight());
    EXPECT_EQ(shownTitle, v->Layout().TitleHeight());
    refitted += v->Layout().TitleHeight() != title;
  }
  QApplication::setFont(before);
  QApplication::processEvents();
  EXPECT_GT(refitted, 0) << "the other font changes no title's fit";
}

// At every zoom the engineer picks, the drawing keeps its texts apart and inside their boxes.
TEST(PackageView, EveryZoomKeepsTheTextsApart) {
  FirstStart start;
  PackageView* v = start.view;
  ASSERT_NE(v, nullptr);
  for (int i = 0; i < DeviceCount(); ++i) {
    currentDevice = i;
    for (int zoom = 0; zoom <= PackageLayout::kMaxZoom; ++zoom) {
      v->Layout().SetZoom(zoom);
      v->PinAt(QPoint(0, 0));  // the layout follows the device, as a paint does
      SCOPED_TRACE(CurrentDevice()->deviceName + Fmt(" at zoom %d", zoom));
      EXPECT_EQ(DrawingFaults(v->Layout(), RecordDrawing(v->Layout())), "");
    }
  }
}

// On paper every part keeps the default zoom's proportions: each label as far from its pin's box, pin
// numbers inside their boxes, no two texts on a page sharing a pixel, and nothing, a long pin
// comment in the table included, beyond the page's edges.
TEST(PackageView, PrintKeepsTheScreensGapsAndThePage) {
  FirstStart start;
  PackageView* v = start.view;
  ASSERT_NE(v, nullptr);
  // As long as a comment is kept.
  const std::string longComment =
      "Drives the relay of the second pump through the opto-coupler on the lower board; low while the tank's float switch is open";
  for (int i = 0; i < DeviceCount(); ++i) {
    currentDevice = i;
    CDev_Parent* d = CurrentDevice();
    SCOPED_TRACE(d->deviceName + " " + d->packageName);
    v->FitToWindow();
    // A used pin with a long comment: the table is drawn.
    int used = 0;
    for (int pin = 1; pin <= d->pinCount && !used; ++pin)
      if (d->HasAlternativeFunctions(pin)) used = pin;
    ASSERT_NE(used, 0);
    const int selected = d->GetPin(used)->selectedFunction;
    const std::string comment = d->GetPin(used)->comment;
    d->GetPin(used)->selectedFunction = 0;
    d->SetPinComment(used, longComment);
    ASSERT_EQ(d->GetPin(used)->comment, longComment);
    // Paper takes the default zoom's proportions, whatever the screen shows.
    v->Layout().SetZoom(PackageLayout::kDefaultZoom);
    v->PinAt(QPoint(0, 0));
    const double screenGap = SmallestLabelGap(v->Layout(), RecordDrawing(v->Layout()));
    v->FitToWindow();
    for (auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
      SCOPED_TRACE(orientation == QPageLayout::Portrait ? "portrait" : "landscape");
      RecordingPrinter printer(orientation);
      const int pages = v->Print(&printer);
      ASSERT_GE(pages, 1);
      DrawnPackage drawn = ReadDrawing(v->Layout(), printer.drawn());
      ASSERT_EQ(drawn.problem, "");
      EXPECT_EQ(Overlaps(drawn.textsDrawn), "");
      EXPECT_EQ(NumbersAwayFromTheirPins(v->Layout(), drawn), "");
      EXPECT_GE(SmallestLabelGap(v->Layout(), drawn), screenGap * 0.9);
      const QRect page = printer.PageRect();
      std::string wholeText;
      for (const Drawn& text : drawn.textsDrawn) {
        EXPECT_TRUE(text.box.left() >= -0.01 && text.box.right() <= page.width() + 0.01)
            << "\"" << text.text.toStdString() << "\" over " << text.box.left() << ".." << text.box.right() << " on a page " << page.width() << " wide";
        wholeText += text.text.toStdString() + ' ';
      }
      // The comment printed whole, in one line or several.
      std::string words;
      for (char c : longComment) words += c == ' ' ? "" : std::string(1, c);
      std::string printed;
      for (char c : wholeText) printed += c == ' ' ? "" : std::string(1, c);
      EXPECT_NE(printed.find(words), std::string::npos) << "the comment printed whole";
    }
    d->GetPin(used)->selectedFunction = selected;
    d->SetPinComment(used, comment);
  }
}

}  // namespace

namespace {

// Every pin with a choice given its longest name and every pin an output: the longest pin table
// a part shows, with its widest function column.
void ChooseTheLongestNames(CDev_Parent& d) {
  for (int pin = 1; pin <= d.pinCount; ++pin) {
    if (!d.HasAlternativeFunctions(pin)) continue;
    int longest = 0;
    size_t size = 0;
    for (int k = 0;; ++k) {
      const std::string name = d.GetPinFunctionName(NameIndex(k), pin);
      if (name.empty()) break;
      if (name.size() > size) {
        size = name.size();
        longest = k;
      }
    }
    d.GetPin(pin)->selectedFunction = longest;
    d.GetPin(pin)->direction = 1;
  }
}

bool InTable(const Drawn& d) { return !d.text.isNull() && d.colour == ToQColour(kTableColour); }

// What a print put on its pages, as text: every text and box with its page and place, in whole
// page pixels.
std::string PagesAsText(const std::vector<Drawn>& drawn) {
  std::string out;
  for (const Drawn& d : drawn)
    out += Fmt("%d \"%s\" %ld,%ld %ldx%ld\n", d.page, d.text.toStdString().c_str(), std::lround(d.box.x()), std::lround(d.box.y()),
               std::lround(d.box.width()), std::lround(d.box.height()));
  return out;
}

// Where a print of the current device breaks the rules of paper, described; empty when it keeps
// them: the chip drawing (title, pins, numbers, labels, body) whole on the first page and filling
// its printable area in width or height, every text and box inside the printable area of its
// page (so no text is cut by a page break), no two texts of a page sharing a pixel, pin numbers
// in their boxes, every row of the pin table printed once, and no page left empty.
std::string PrintFaults(const PackageLayout& l, const std::vector<Drawn>& all, QSize pageSize, int pages) {
  const QRectF inside = QRectF(QPointF(0, 0), QSizeF(pageSize)).adjusted(-0.5, -0.5, 0.5, 0.5);
  DrawnPackage drawn = ReadDrawing(l, all);
  std::string faults = drawn.problem;
  if (drawn.title.size() != 1) faults += "the title not printed once; ";
  QRectF chip;
  std::set<int> used;
  int outside = 0;
  for (const Drawn& d : all) {
    used.insert(d.page);
    if (!inside.contains(d.box) && ++outside <= 4)
      faults += Fmt("\"%s\" on page %d over (%.1f,%.1f)-(%.1f,%.1f), the printable area %dx%d; ", d.text.toStdString().c_str(), d.page + 1,
                    d.box.left(), d.box.top(), d.box.right(), d.box.bottom(), pageSize.width(), pageSize.height());
    if (InTable(d)) continue;
    if (d.page != 0) faults += Fmt("\"%s\" of the chip drawing on page %d; ", d.text.toStdString().c_str(), d.page + 1);
    chip |= d.box;
  }
  if (outside > 4) faults += Fmt("%d more outside the printable area; ", outside - 4);
  if (chip.width() < pageSize.width() * 0.9 && chip.height() < pageSize.height() * 0.9)
    faults += Fmt("the chip drawing %.0fx%.0f does not fill the printable area %dx%d; ", chip.width(), chip.height(), pageSize.width(),
                  pageSize.height());
  if (static_cast<int>(used.size()) != pages || (!used.empty() && *used.rbegin() != pages - 1))
    faults += Fmt("%d pages printed, %zu with something on them; ", pages, used.size());
  std::string overlaps = Overlaps(drawn.textsDrawn);
  if (!overlaps.empty()) faults += "texts share pixels: " + overlaps;
  faults += NumbersAwayFromTheirPins(l, drawn);
  const PinTable table = l.Table();
  for (const PinTableRow& row : table.rows) {
    const long n = std::count_if(all.begin(), all.end(), [&](const Drawn& d) { return InTable(d) && d.text == QString::fromStdString(row.number); });
    if (n != 1) faults += Fmt("table row%s printed %ld times; ", row.number.c_str(), n);
  }
  return faults;
}

// Every part, in both orientations, printed from the fitted window and from every row height the
// engineer can zoom to, down to the smallest a window fits the drawing to: the same pages each
// time, the chip drawing whole on the first one scaled to its printable area, the pin table after
// it broken only between rows, every text inside its page's printable area and apart from every
// other.
TEST(PackageView, PrintPutsTheWholeChipOnPageOneAndBreaksTheTableBetweenRows) {
  FirstStart start;
  PackageView* v = start.view;
  ASSERT_NE(v, nullptr);
  for (int i = 0; i < DeviceCount(); ++i) {
    currentDevice = i;
    CDev_Parent* d = CurrentDevice();
    SCOPED_TRACE(d->deviceName + " " + d->packageName);
    ChooseTheLongestNames(*d);
    for (auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
      SCOPED_TRACE(orientation == QPageLayout::Portrait ? "portrait" : "landscape");
      std::string first;
      for (int height : {0, PackageLayout::kMinFitRowHeight, PackageLayout::RowHeightAt(0), PackageLayout::RowHeightAt(PackageLayout::kDefaultZoom),
                         PackageLayout::RowHeightAt(PackageLayout::kMaxZoom)}) {
        if (height == 0) {
          v->FitToWindow();
        } else {
          v->Layout().SetRowHeight(height);
        }
        v->PinAt(QPoint(0, 0));
        SCOPED_TRACE(Fmt("printed at the screen's row height %d", v->Layout().rowHeight()));
        RecordingPrinter printer(orientation);
        const int pages = v->Print(&printer);
        ASSERT_GE(pages, 1);
        EXPECT_EQ(PrintFaults(v->Layout(), printer.drawn(), printer.PageRect().size(), pages), "");
        const std::string text = PagesAsText(printer.drawn());
        if (first.empty()) first = text;
        EXPECT_TRUE(text == first) << "other pages than those printed from the fitted window";
      }
    }
  }
}

// Texts of one line of the pin table (one page, one top) closer together than a character of
// the table font, described; `lines` counts the lines with more than one text.
std::string ColumnsTooClose(const std::vector<Drawn>& drawn, int* lines) {
  double charWidth = 0;
  std::map<std::pair<int, long>, std::vector<const Drawn*>> byLine;
  for (const Drawn& d : drawn) {
    if (!InTable(d) || d.text.trimmed().isEmpty()) continue;
    if (d.text == "Pin#") charWidth = d.box.width() / 4;
    byLine[{d.page, std::lround(d.box.top())}].push_back(&d);
  }
  if (charWidth <= 0) return "no column titles drawn";
  std::string found;
  for (auto& [at, texts] : byLine) {
    if (texts.size() < 2) continue;
    ++*lines;
    std::sort(texts.begin(), texts.end(), [](const Drawn* a, const Drawn* b) { return a->box.left() < b->box.left(); });
    for (size_t k = 0; k + 1 < texts.size(); ++k) {
      const double gap = texts[k + 1]->box.left() - texts[k]->box.right();
      if (gap < charWidth - 0.01)
        found += Fmt("\"%s\" and \"%s\" %.1f apart (a character %.1f); ", texts[k]->text.toStdString().c_str(),
                     texts[k + 1]->text.toStdString().c_str(), gap, charWidth);
    }
  }
  return found;
}

// The pin table's columns stay apart, on screen at every row height and on paper, with the
// longest function name each pin of each part can take (Orvan01's pin 18 as SPI_MA_SDO, an
// output, among them): at least a character between every entry and the next column.
TEST(PackageView, PinTableColumnsStayApart) {
  FirstStart start;
  PackageView* v = start.view;
  ASSERT_NE(v, nullptr);
  bool orvan = false;
  for (int i = 0; i < DeviceCount(); ++i) {
    currentDevice = i;
    CDev_Parent* d = CurrentDevice();
    SCOPED_TRACE(d->deviceName + " " + d->packageName);
    ChooseTheLongestNames(*d);
    if (d->deviceName == "Orvan01") {
      orvan = true;
      ASSERT_EQ(d->GetSelectedFunctionName(18), "SPI_MA_SDO");
    }
    for (int height : {PackageLayout::kMinFitRowHeight, 9, 12, 15, 18, 21, 24}) {
      v->Layout().SetRowHeight(height);
      v->PinAt(QPoint(0, 0));
      SCOPED_TRACE(Fmt("on screen at row height %d", height));
      int lines = 0;
      EXPECT_EQ(ColumnsTooClose(RecordDrawing(v->Layout()).textsDrawn, &lines), "");
      EXPECT_GT(lines, 1);
    }
    RecordingPrinter printer;
    ASSERT_GE(v->Print(&printer), 1);
    int lines = 0;
    EXPECT_EQ(ColumnsTooClose(printer.drawn(), &lines), "") << "on paper";
    EXPECT_GT(lines, 1);
  }
  EXPECT_TRUE(orvan);
}

// Print preview shows the pages the printer gets, in either orientation.
TEST(PackageView, PrintPreviewShowsThePrintedPages) {
  FirstStart start;
  PackageView* v = start.view;
  ASSERT_NE(v, nullptr);
  // The part with the most pins, every pin in the table: a table of several pages.
  int most = 0;
  for (int i = 0; i < DeviceCount(); ++i)
    if (deviceTable[static_cast<size_t>(i)]->pinCount > deviceTable[static_cast<size_t>(most)]->pinCount) most = i;
  currentDevice = most;
  ChooseTheLongestNames(*CurrentDevice());
  start.window->Documents()->Activate(v);
  QApplication::processEvents();
  QAction* preview = nullptr;
  for (QAction* a : start.window->findChildren<QAction*>())
    if (a->text() == "Print Pre&view") preview = a;
  ASSERT_NE(preview, nullptr);
  std::vector<std::pair<int, int>> counts;  // previewed, printed
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    auto* pages = dialog->findChild<QPrintPreviewWidget*>();
    if (pages) {
      for (bool landscape : {false, true}) {
        if (landscape) {
          pages->setLandscapeOrientation();
        } else {
          pages->setPortraitOrientation();
        }
        pages->updatePreview();
        RecordingPrinter printer;
        printer.TakePage(dialog->printer()->pageLayout());
        ASSERT_EQ(printer.PageRect(), dialog->printer()->pageLayout().paintRectPixels(dialog->printer()->resolution()));
        counts.emplace_back(pages->pageCount(), v->Print(&printer));
      }
    }
    dialog->reject();
  });
  preview->trigger();
  ASSERT_EQ(counts.size(), 2u);
  for (auto [previewed, printed] : counts) {
    EXPECT_GE(printed, 2);
    EXPECT_EQ(previewed, printed);
  }
}

}  // namespace

// A value emptied in its editor and taken with Enter is told in the status bar, as any other text
// an item does not take, and the item shows its value again: a count item of a real device and a
// pin's comment (which only the pin dialog clears).
TEST(MainWindow, EmptiedValueIsToldAndTheValueKept) {
  FirstStart start;
  MainWindow& w = *start.window;
  auto find = [&](auto&& self, CGridProperty* p, bool spin) -> CGridProperty* {
    if (!p->IsGroup() && (spin ? p->HasSpinControl() : p->GetName() == "Comment")) return p;
    for (int k = 0; k < p->GetSubItemsCount(); ++k)
      if (CGridProperty* found = self(self, p->GetSubItem(k), spin)) return found;
    return nullptr;
  };
  auto first = [&](bool spin) -> CGridProperty* {
    for (int k = 0; k < w.GridModel()->GetPropertyCount(); ++k)
      if (CGridProperty* found = find(find, w.GridModel()->GetProperty(k), spin)) return found;
    return nullptr;
  };
  for (int i = 0; i < DeviceCount() && !first(true); ++i) {
    currentDevice = i;
    w.GridModel()->RemoveAll();
    CurrentDevice()->LoadDeviceIntoGrid(w.GridModel());
    w.Grid()->Sync();
  }
  for (bool spin : {true, false}) {
    CGridProperty* item = first(spin);
    ASSERT_NE(item, nullptr);
    if (!spin) {
      CurrentDevice()->SetPinComment(1, "kept words");
      RefreshAll();
      item = first(spin);
    }
    const std::string before = item->GetValue();
    SCOPED_TRACE(item->GetName() + " " + before);
    ASSERT_FALSE(before.empty());
    w.ShowNote("An earlier word");
    QTreeWidget* tree = w.Grid()->Tree();
    tree->setCurrentItem(w.Grid()->RowOf(item), 1);
    tree->editItem(w.Grid()->RowOf(item), 1);
    QWidget* editor = tree->indexWidget(tree->currentIndex());
    ASSERT_NE(editor, nullptr);
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) line = editor->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Return);
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    item = first(spin);
    EXPECT_EQ(item->GetValue(), before);
    EXPECT_EQ(w.statusBar()->currentMessage().toStdString(),
              spin ? RefusedNumberMessage(ItemPlace(*item), "", before) : ItemPlace(*item) + " is empty; " + before + " was kept.");
  }
}
