#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>

#include "app/ui/DocumentArea.h"
#include "app/ui/PackageView.h"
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

// Every label, measured in the font it is drawn with, lies inside the room the layout gave it
// and so inside the canvas, at every zoom.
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
  // A zoom changes the drawing as well.
  v->Wheel(Qt::ControlModifier, 120);
  EXPECT_TRUE(screen() == v->Render());
}

TEST(PackageView, LabelsFitTheRoomMeasuredForThem) {
  UiFixture f;
  PackageView* v = f.window->FindPackageView();
  for (int zoom = 0; zoom <= PackageLayout::kMaxZoom; ++zoom) {
    SCOPED_TRACE(zoom);
    v->Layout().SetZoom(zoom);
    v->Render();
    PackageLayout& l = v->Layout();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(std::max(1, l.rowHeight() * 7 * 4 / 30));
    QFontMetrics fm(font, v->widget());
    for (int pin = 1; pin <= f.dev().pinCount; ++pin) {
      int width = 0;
      for (const LabelPiece& piece : l.LabelPieces(pin)) width += fm.horizontalAdvance(QString::fromStdString(piece.text));
      PkgRect room = l.PinTextRect(pin), square = l.PinRect(pin);
      int roomWidth = std::max(room.right - room.left, room.bottom - room.top) - (square.right - square.left);
      EXPECT_GE(roomWidth, width) << "pin " << pin;
      EXPECT_GE(room.left, 0) << "pin " << pin;
      EXPECT_GE(room.top, 0) << "pin " << pin;
    }
  }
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

}  // namespace
