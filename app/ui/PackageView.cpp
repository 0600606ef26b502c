#include "app/ui/PackageView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QWheelEvent>

#include <algorithm>

#include "framework/Device.h"
#include "framework/DeviceTable.h"

namespace {
QString ToQ(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
QColor ToColour(PkgColour c) { return QColor(c.r, c.g, c.b); }

QFont FixedFont(int pixelHeight) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(std::max(1, pixelHeight));
  return f;
}

QRect Shifted(const PkgRect& r, int offset) {
  return QRect(QPoint(r.left, r.top - offset), QPoint(r.right, r.bottom - offset));
}

// One pin's label: its names from the pin outwards, the selected one in red. Returns the y
// the label ends at.
int DrawLabel(QPainter& p, const PackageLayout& layout, int pin) {
  LabelPlacement at = layout.LabelStart(pin);
  if (!at.valid) return INT_MIN;
  QFontMetrics fm(p.font());
  int x = at.x, y = at.y;
  for (const LabelPiece& piece : layout.LabelPieces(pin)) {
    QString text = ToQ(piece.text);
    int w = fm.horizontalAdvance(text);
    p.setPen(ToColour(piece.selected ? kSelectedNameColour : kTextColour));
    if (at.angleTenths == 900) {
      // Turned to read upwards; the text's start lies at its bottom.
      int baseY = at.dy < 0 ? y : y + w;
      p.save();
      p.translate(x + fm.ascent(), baseY);
      p.rotate(-90);
      p.drawText(0, 0, text);
      p.restore();
      y += at.dy * w;
    } else {
      p.drawText(at.rightAligned ? x - w : x, y + fm.ascent(), text);
      x += at.dx * w;
    }
  }
  return y;
}
}  // namespace

void DrawPackage(QPainter& p, const PackageLayout& layout) {
  const CDev_Parent* d = layout.device();
  if (!d) return;
  const int h = layout.rowHeight();
  const int w = layout.charWidth();
  const int off = layout.printOffset();
  p.save();
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setBackgroundMode(Qt::TransparentMode);

  QFont title = QApplication::font();
  title.setPixelSize(std::max(1, h * 3 / 2));
  title.setBold(true);
  p.setFont(title);
  p.setPen(ToColour(kTextColour));
  p.drawText(4 * w, h - off + QFontMetrics(title).ascent(), ToQ(layout.TitleText()));

  QFont numbers = FixedFont(h * 6 / 10);
  p.setFont(numbers);
  int numberAscent = QFontMetrics(numbers).ascent();
  for (int n = 1; n <= d->pinCount; ++n) {
    PkgRect r = layout.PinRect(n);
    if (r.left == -1 && r.right == -1) continue;
    p.setPen(Qt::black);
    p.setBrush(ToColour(layout.PinColour(n)));
    p.drawRect(Shifted(r, off));
    p.drawText(r.left + 2, r.top - off + 4 + numberAscent, QString::number(n));
  }

  // Labels: 7 x h tenths of a point at the screen's 96 dots per inch, on paper too.
  p.setFont(FixedFont(h * 7 * 4 / 30));
  int lowest = -off;
  for (int n = 1; n <= d->pinCount; ++n) {
    int end = DrawLabel(p, layout, n);
    if (end != INT_MIN) lowest = std::max(lowest, end);
    PkgRect r = layout.PinRect(n);
    if (r.bottom != -1) lowest = std::max(lowest, r.bottom - off);
  }

  p.setPen(Qt::black);
  p.setBrush(ToColour(kBodyFill));
  p.drawRect(Shifted(layout.ChipRect(), off));

  PinTable table = layout.Table();
  if (table.drawn) {
    QFont tf = FixedFont(h);
    p.setFont(tf);
    int asc = QFontMetrics(tf).ascent();
    p.setPen(ToColour(kTableColour));
    int y = lowest + 3 * h;
    std::vector<int> cols = PackageLayout::TableColumns(w);
    p.drawText(40, y + asc, ToQ(table.heading));
    for (size_t c = 0; c < cols.size() && c < table.columns.size(); ++c)
      p.drawText(cols[c], y + 2 * h + asc, ToQ(table.columns[c]));
    p.drawText(40, y + 3 * h + asc, ToQ(table.rule));
    int row = y + 4 * h;
    for (const PinTableRow& r : table.rows) {
      const std::string* cells[4] = {&r.number, &r.function, &r.direction, &r.comment};
      for (int c = 0; c < 4; ++c) p.drawText(cols[static_cast<size_t>(c)], row + asc, ToQ(*cells[c]));
      row += h;
    }
  }
  p.restore();
}

// The canvas paints the current device at the view's zoom; the scroll area moves it.
class PackageCanvas : public QWidget {
 public:
  explicit PackageCanvas(PackageView* view) : QWidget(view), view_(view) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Every paint follows the current device and its pins as the last refresh left them.
    view_->layout_.Sync(CurrentDevice());
    ++view_->paints_;
    QPainter p(this);
    DrawPackage(p, view_->layout_);
  }

 private:
  PackageView* view_;
};

PackageView::PackageView(QWidget* parent) : QScrollArea(parent) {
  canvas_ = new PackageCanvas(this);
  layout_.Sync(CurrentDevice());
  // The scroll range is set once, from the row height the window opens with.
  canvas_->resize(layout_.ScrollWidth(), layout_.ScrollHeight());
  setWidget(canvas_);
  canvas_->installEventFilter(this);
  setFocusPolicy(Qt::StrongFocus);
}

bool PackageView::Wheel(Qt::KeyboardModifiers mods, int delta) {
  bool ctrl = mods & Qt::ControlModifier;
  bool shift = mods & Qt::ShiftModifier;
  bool other = mods & ~(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier);
  bool changed = layout_.Wheel(ctrl, shift, other, delta);
  if (changed) canvas_->update();
  return changed;
}

void PackageView::wheelEvent(QWheelEvent* e) {
  Qt::KeyboardModifiers mods = e->modifiers();
  Wheel(mods, e->angleDelta().y());
  // The wheel scrolls only while neither Ctrl nor Shift is held.
  if (mods & (Qt::ControlModifier | Qt::ShiftModifier)) {
    e->accept();
    return;
  }
  QScrollArea::wheelEvent(e);
}

int PackageView::PinAt(QPoint canvasPoint) {
  layout_.Sync(CurrentDevice());
  return layout_.HitTestPin(canvasPoint.x(), canvasPoint.y());
}

bool PackageView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canvas_ && event->type() == QEvent::MouseButtonDblClick) {
    QPoint pt = static_cast<QMouseEvent*>(event)->position().toPoint();
    int pin = PinAt(pt);
    if (layout_.PinOpensDialog(pin)) emit pinDoubleClicked(pin, canvas_->mapToGlobal(pt) + QPoint(16, 20));
    return true;
  }
  if (watched == canvas_ && event->type() == QEvent::Wheel) {
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  return QScrollArea::eventFilter(watched, event);
}

void PackageView::RepaintDrawing() { canvas_->update(); }

QImage PackageView::Render() {
  layout_.Sync(CurrentDevice());
  QImage img(canvas_->size(), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  DrawPackage(p, layout_);
  return img;
}

int PackageView::Print(QPrinter* printer) {
  layout_.Sync(CurrentDevice());
  if (!layout_.device()) return 0;
  QPainter p;
  if (!p.begin(printer)) return 0;
  int pageHeight = printer->pageLayout().paintRectPixels(printer->resolution()).height();
  int range = canvas_->height();
  // A drawing shorter than one page still prints its one page.
  int pages = std::max(1, PackageLayout::PrintPageCount(range, pageHeight));
  layout_.BeginPrinting();
  for (int i = 0; i < pages; ++i) {
    if (i > 0) printer->newPage();
    layout_.SetPrintOffset(pageHeight * i);
    DrawPackage(p, layout_);
  }
  layout_.EndPrinting();
  p.end();
  return pages;
}
