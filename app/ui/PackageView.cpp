#include "app/ui/PackageView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>

#include "app/ui/ShellModels.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"

namespace {
QString ToQ(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
QColor FromColourRef(unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QFont FixedFont(int pixelHeight, bool bold = false) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(std::max(1, pixelHeight));
  f.setBold(bold);
  return f;
}

QRect ToRect(const ShellRect& r, int offset) { return QRect(QPoint(r.left, r.top - offset), QPoint(r.right, r.bottom - offset)); }

// One pin's label: its names from the pin outwards, the selected one in red. Returns the y
// the label ends at.
int DrawLabel(QPainter& p, const CDev_Parent& d, int pin, int x, int y, int side) {
  const pinStruct* rec = d.GetPin(pin);
  std::string_view names(rec->functionNames);
  bool turned = side == 0 || side == 2;
  QFontMetrics fm(p.font());
  int k = 0;
  size_t start = 0;
  auto advance = [&](const QString& text, const QColor& colour) {
    int w = fm.horizontalAdvance(text);
    p.setPen(colour);
    if (turned) {
      // Reading upwards: the text runs towards smaller y.
      p.save();
      int baseY = side == 0 ? y : y + w;
      p.translate(x + fm.ascent(), baseY);
      p.rotate(-90);
      p.drawText(0, 0, text);
      p.restore();
      y += side == 0 ? -w : w;
    } else if (side == 1) {
      p.drawText(x - w, y + fm.ascent(), text);
      x -= w;
    } else {
      p.drawText(x, y + fm.ascent(), text);
      x += w;
    }
  };
  while (start <= names.size()) {
    size_t slash = names.find('/', start);
    std::string_view name = names.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (k > 0) advance("/", Qt::black);
    advance(ToQ(std::string(name)), k == rec->selectedFunction ? QColor(255, 0, 0) : QColor(0, 0, 0));
    ++k;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return y;
}
}  // namespace

void DrawPackage(QPainter& p, const CDev_Parent& d, int h, int w, int printOffset) {
  ShellPackageGeometry g = ShellPackageLayout(d, h, w);
  p.save();
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont title = QApplication::font();
  title.setPixelSize(h * 3 / 2);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::black);
  p.drawText(4 * w, h - printOffset + QFontMetrics(title).ascent(),
             QString::asprintf("Device : %s,   Package : %d%s", d.deviceName.c_str(), d.pinCount, d.packageName.c_str()));

  p.setFont(FixedFont(h * 6 / 10));
  for (int n = 1; n <= d.pinCount; ++n) {
    QRect r = ToRect(ShellPinRect(d, g, n), printOffset);
    if (r.left() < 0 && r.top() < 0 - printOffset) continue;
    p.setPen(Qt::black);
    p.setBrush(FromColourRef(ShellPinColour(d, n)));
    p.drawRect(r);
    p.drawText(r.left() + 2, r.top() + 4 + QFontMetrics(p.font()).ascent(), QString::number(n));
  }

    // 7 x h tenths of a point at the screen's 96 dots per inch, on paper too.
  p.setFont(FixedFont(h * 7 * 4 / 30));
  int lowest = -printOffset;
  for (int n = 1; n <= d.pinCount; ++n) {
    const pinStruct* rec = d.GetPin(n);
    QRect r = ToRect(ShellPinRect(d, g, n), printOffset);
    int endY = lowest;
    switch (rec->side) {
      case 0: endY = DrawLabel(p, d, n, r.left(), r.top() - 4, 0); break;
      case 1: endY = DrawLabel(p, d, n, r.left() - 4, r.top(), 1); break;
      case 2: endY = DrawLabel(p, d, n, r.left(), r.bottom() + 4, 2); break;
      case 3: endY = DrawLabel(p, d, n, r.right() + 4, r.top(), 3); break;
      default: continue;
    }
    lowest = std::max({lowest, endY, r.bottom() + h});
  }

  p.setPen(Qt::black);
  p.setBrush(QColor(230, 230, 230));
  p.drawRect(ToRect(ShellChipRect(d, g), printOffset));

  ShellPinTable table = ShellPinTableRows(d);
  if (table.shown) {
    QFont tf = FixedFont(h);
    p.setFont(tf);
    int asc = QFontMetrics(tf).ascent();
    p.setPen(QColor(0, 0, 255));
    int y = lowest + 3 * h;
    const int cols[4] = {40, 6 * w + 40, 16 * w + 40, 25 * w + 40};
    p.drawText(40, y + asc, ToQ(table.heading));
    const char* titles[4] = {"Pin#", "Function", "in/out", "Comment"};
    for (int c = 0; c < 4; ++c) p.drawText(cols[c], y + 2 * h + asc, titles[c]);
    p.drawText(40, y + 3 * h + asc, QString(100, '-'));
    int row = y + 4 * h;
    for (const ShellPinRow& r : table.rows) {
      const std::string* cells[4] = {&r.number, &r.function, &r.direction, &r.comment};
      for (int c = 0; c < 4; ++c) p.drawText(cols[c], row + asc, ToQ(*cells[c]));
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
    CDev_Parent* d = CurrentDevice();
    if (!d) return;
    QPainter p(this);
    DrawPackage(p, *d, view_->RowHeight(), view_->CharWidth(), 0);
  }

 private:
  PackageView* view_;
};

PackageView::PackageView(QWidget* parent) : QScrollArea(parent) {
  canvas_ = new PackageCanvas(this);
  CDev_Parent* d = CurrentDevice();
  int pins = d ? d->pinCount : 0;
  // The scroll range is set once, from the row height the window opens with.
  canvas_->resize(1600, pins * RowHeight() + 1600);
  setWidget(canvas_);
  setBackgroundRole(QPalette::Base);
  canvas_->installEventFilter(this);
  setFocusPolicy(Qt::StrongFocus);
}

void PackageView::StepZoom(int direction) {
  int next = std::clamp(zoom_ + (direction < 0 ? -1 : 1), 0, 4);
  if (next == zoom_) return;
  zoom_ = next;
  canvas_->update();
}

int PackageView::PinAt(QPoint canvasPoint) const {
  CDev_Parent* d = CurrentDevice();
  if (!d) return 0;
  return ShellHitTestPin(*d, ShellPackageLayout(*d, RowHeight(), CharWidth()), canvasPoint.x(), canvasPoint.y());
}

void PackageView::wheelEvent(QWheelEvent* e) {
  Qt::KeyboardModifiers mods = e->modifiers();
  if (mods == Qt::ControlModifier) {
    int delta = e->angleDelta().y();
    if (delta != 0) StepZoom(delta);
    e->accept();
    return;
  }
  // Ctrl with any other key neither zooms nor scrolls; Shift alone scrolls sideways.
  if (mods & Qt::ControlModifier) {
    e->accept();
    return;
  }
  QScrollArea::wheelEvent(e);
}

bool PackageView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canvas_ && event->type() == QEvent::MouseButtonDblClick) {
    auto* me = static_cast<QMouseEvent*>(event);
    QPoint pt = me->position().toPoint();
    int pin = PinAt(pt);
    if (pin > 0) emit pinDoubleClicked(pin, canvas_->mapToGlobal(pt) + QPoint(16, 20));
    return true;
  }
  if (watched == canvas_ && event->type() == QEvent::Wheel) {
    wheelEvent(static_cast<QWheelEvent*>(event));
    return event->isAccepted();
  }
  return QScrollArea::eventFilter(watched, event);
}

QImage PackageView::Render() const {
  QImage img(canvas_->size(), QImage::Format_RGB32);
  img.fill(Qt::white);
  if (CDev_Parent* d = CurrentDevice()) {
    QPainter p(&img);
    DrawPackage(p, *d, RowHeight(), CharWidth(), 0);
  }
  return img;
}

int PackageView::Print(QPrinter* printer) {
  CDev_Parent* d = CurrentDevice();
  if (!d) return 0;
  QPainter p;
  if (!p.begin(printer)) return 0;
  QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
  // The drawing is scaled up five times on paper, as the screen's pixels are far coarser.
  int h = RowHeight() * 5;
  int w = CharWidth() * 5;
  int total = (d->pinCount * RowHeight() + 1600) * 5;
  int pages = std::max(1, total / std::max(1, page.height()));
  for (int i = 0; i < pages; ++i) {
    if (i > 0) printer->newPage();
    DrawPackage(p, *d, h, w, page.height() * i);
  }
  p.end();
  return pages;
}
