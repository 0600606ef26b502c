// The package window: the chip drawing with its pins and the table of pins in use. One
// drawing function serves the screen, the printer and test images.
#pragma once

#include <QPoint>
#include <QRectF>
#include <QScrollArea>

#include <utility>

#include "app/PackageView.h"

class QPaintDevice;
class QPainter;
class QPrinter;

// Draws what the layout describes (device, zoom, print offset) with the painter. With an area
// given, only what reaches into it is drawn (a screen paint exposes a small part of the canvas);
// the result inside the area is the same as drawing everything. Without the table, the chip
// drawing alone (printing lays the table out on its pages itself).
void DrawPackage(QPainter& painter, const PackageLayout& layout, const QRect* area = nullptr, bool withTable = true);

class PackageView : public QScrollArea {
  Q_OBJECT
 public:
  explicit PackageView(QWidget* parent = nullptr);

  PackageLayout& Layout() { return layout_; }
  int ZoomLevel() const { return layout_.zoom(); }
  // The wheel as the view takes it; true when the zoom changed. A zoom of the engineer's own
  // ends the fitting to the window; zooming back to the fitted size (a step of its own) resumes it.
  bool Wheel(Qt::KeyboardModifiers mods, int delta);
  // Until the engineer zooms, the chip and its labels take the largest size up to the default
  // zoom that fits the window across and down, at every change of its size.
  bool Fitting() const { return fitting_; }
  void FitToWindow();
  // The row height FitToWindow chooses for the window as it is.
  int FittedRowHeight();
  // The viewport size that shows the current device's drawing whole (title, pins, numbers and
  // labels) at the smallest size the fonts allow: what a first start makes room for.
  QSize LeastSize();
  // The room the drawing has: the viewport as it is without scroll bars. While the fitted chip
  // shows whole there is nothing to scroll to, and the bars give their room to the drawing; where
  // it does not fit, the drawing is at its smallest and both bars are there.
  QSize Room() const { return contentsRect().size(); }
  // The room the drawing needs in a package window of `room`: its least size, and where that does
  // not fit one way, the room of the scroll bar that reaches the rest of it (a chip too wide for
  // the room needs the horizontal bar's height below it as well, or the bar hides its last line).
  QSize RoomWanted(QSize room);
  QSize RoomWanted() { return RoomWanted(Room()); }
  int LeastWidth() { return LeastSize().width(); }
  // The pin under a point of the drawing (1-based), 0 for none.
  int PinAt(QPoint canvasPoint);
  // Prints the chip drawing on the first page, fitted to its printable area, and the pin table
  // after it, broken between lines only; the number of pages printed. Print preview pages through
  // it as well.
  int Print(QPrinter* printer);
  // The area the chip drawing (title, pins, labels, body) covers in the layout's current units,
  // measured on `device`.
  QRect DrawingBounds(QPaintDevice* device) const;
  // Where the last print put the chip drawing on its first page, in page pixels from the
  // printable area's corner.
  QRectF LastPrintBounds() const { return lastPrint_; }
  // The drawing at the screen zoom, as an image.
  QImage Render();
  // Schedules a repaint of the drawing itself (the scroll area's own update leaves it as it was).
  void RepaintDrawing();
  // How often the drawing has been painted on screen.
  int PaintCount() const { return paints_; }

 signals:
  void pinDoubleClicked(int pin, QPoint screenPoint);

 protected:
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class PackageCanvas;
  PackageLayout layout_;
  // Follows the current device, with label widths measured on the device drawn on.
  void SyncLayout(QPaintDevice* device);
  // The device and fonts the layout's label measure was made for.
  struct MeasuredOn {
    QPaintDevice* device = nullptr;
    int devType = 0, dpiX = 0, dpiY = 0, fonts = 0, least = 0;
    bool operator==(const MeasuredOn&) const = default;
  };
  MeasuredOn measuredOn_;
  // The largest title height from one and a half row heights down to one (a line of the least
  // readable size at least) at which the title fits across `room` and the drawing below it fits
  // down; false (and the smallest kept) when none does.
  bool FitTitle(QSize room);
  // Whether the drawing at the layout's row height fits a viewport of `room`, the title narrowed
  // as far as it goes.
  bool FitsRoom(QSize room);
  // Scroll bars while the engineer's own zoom is on, or the one way the fitted chip does not show
  // whole without it: a bar that scrolls nothing would only take the drawing's room.
  void ShowScrollBars(bool across, bool down);
  // Which ways a drawing of `least` needs a bar in a package window of `room`, the bars' own
  // room counted.
  std::pair<bool, bool> BarsNeeded(QSize least, QSize room) const;
  // Just below the lowest text or box of the chip drawing.
  int DrawingBottom() const;
  QWidget* canvas_;
  int paints_ = 0;
  bool fitting_ = true;
  QRectF lastPrint_;
};
