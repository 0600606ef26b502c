// The package window: the chip drawing with its pins and the table of pins in use. One
// drawing function serves the screen, the printer and test images.
#pragma once

#include <QPoint>
#include <QScrollArea>

class QPainter;
class QPrinter;
class CDev_Parent;

// Draws the device at a zoom's row height and character width; `printOffset` moves every y
// up (one printed page after another).
void DrawPackage(QPainter& painter, const CDev_Parent& device, int rowHeight, int charWidth, int printOffset);

class PackageView : public QScrollArea {
  Q_OBJECT
 public:
  explicit PackageView(QWidget* parent = nullptr);

  int ZoomLevel() const { return zoom_; }
  int RowHeight() const { return 3 * zoom_ + 12; }
  int CharWidth() const { return RowHeight() / 2; }
  // Ctrl+wheel: a negative step lowers the zoom, a positive one raises it, within 0..4.
  void StepZoom(int direction);
  // The pin whose label contains the point of the canvas (1-based), 0 for none.
  int PinAt(QPoint canvasPoint) const;
  // Prints page after page; the number of pages printed.
  int Print(QPrinter* printer);
  // The drawing as an image, for tests and the clipboard.
  QImage Render() const;

 signals:
  void pinDoubleClicked(int pin, QPoint screenPoint);

 protected:
  void wheelEvent(QWheelEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int zoom_ = 2;
  QWidget* canvas_;
};
