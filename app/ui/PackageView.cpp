#include "app/ui/PackageView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "app/ui/Utf8Text.h"

namespace {
QColor ToColour(PkgColour c) { return QColor(c.r, c.g, c.b); }

// No digit is drawn narrower than half the least text size (PackageLayout::LeastTextSize).
qreal LeastDigitWidth(int leastText) { return leastText / 2.0; }

QFontMetricsF MetricsOn(const QFont& font, QPaintDevice* device) {
  return device ? QFontMetricsF(font, device) : QFontMetricsF(font);
}

// The height a line of the font takes on the device: no two lines may come closer than this.
qreal LineOf(const QFont& font, QPaintDevice* device) {
  const QFontMetricsF fm = MetricsOn(font, device);
  return fm.ascent() + fm.descent();
}

QFont FixedFont(int pixelHeight) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(std::max(1, pixelHeight));
  return f;
}

// The labels' font of a row height, in the desktop's fixed font, whichever that is. Its size is
// 7 x h tenths of a point at the screen's 96 dots per inch (on paper too), or less where a line
// of it, as measured on the device, would be taller than the pitch: the next pin's label starts
// a pitch further on. Fixed fonts differ a good deal there (a line of DejaVu Sans Mono is 1.16
// times its size, of Noto Sans Mono 1.36, of Nimbus Mono PS up to 1.43). Never below the least
// readable size `least`: the view's least row height keeps the pitch at least as tall as that
// line. Its characters are nine tenths of a half row height wide: a fixed font's own characters
// are wider than that, and labels in them would take a quarter more room than the drawing gives
// its pins' names. No digit is narrowed below the least readable width.
QFont LabelFont(int rowHeight, int least, QPaintDevice* device) {
  const qreal room = PackageLayout::PitchAt(rowHeight);
  int size = std::max(least, rowHeight * 7 * 4 / 30);
  QFont font = FixedFont(size);
  while (size > least && LineOf(font, device) > room) font.setPixelSize(--size);
  const qreal natural = MetricsOn(font, device).horizontalAdvance(QLatin1Char('0'));
  const qreal leastDigit = LeastDigitWidth(least);
  const qreal wanted = std::max(rowHeight / 2 * 9 / 10.0, leastDigit);
  if (natural <= wanted || natural <= 0) return font;
  int stretch = std::max(50, static_cast<int>(100 * wanted / natural));
  font.setStretch(stretch);
  // The stretch is a whole percentage: a digit rounded below the least width gets one more.
  while (stretch < 100 && MetricsOn(font, device).horizontalAdvance(QLatin1Char('0')) < leastDigit)
    font.setStretch(++stretch);
  return font;
}

// The label font of one row height and least text size on devices of one resolution, with what has been
// measured in it. A paint asks for the widths of every label piece, several times: found by
// integers, as a font's key() (a string made of all its attributes) cost more than the measuring.
class LabelMetrics {
 public:
  LabelMetrics(int rowHeight, int least, QPaintDevice* device)
      : rowHeight_(rowHeight), least_(least), devType_(DevType(device)), dpiX_(DpiX(device)), dpiY_(DpiY(device)),
        font_(LabelFont(rowHeight, least, device)), metrics_(MetricsOn(font_, device)) {}

  static int DevType(const QPaintDevice* device) { return device ? device->devType() : -1; }
  static int DpiX(const QPaintDevice* device) { return device ? device->logicalDpiX() : 0; }
  static int DpiY(const QPaintDevice* device) { return device ? device->logicalDpiY() : 0; }
  bool Serves(int rowHeight, int least, int devType, int dpiX, int dpiY) const {
    return rowHeight == rowHeight_ && least == least_ && devType == devType_ && dpiX == dpiX_ && dpiY == dpiY_;
  }

  const QFont& Font() const { return font_; }

  // A piece's width in whole pixels, rounded up: a width rounded down leaves the last glyph
  // reaching past the room measured for it.
  int Width(const std::string& text) {
    auto it = widths_.find(text);
    if (it != widths_.end()) return it->second;
    if (widths_.size() > 8192) widths_.clear();
    const int w = static_cast<int>(std::ceil(metrics_.horizontalAdvance(ToQ(text))));
    widths_.emplace(text, w);
    return w;
  }

  // The widest character a label may hold: a "fixed" font may still fall back to one with
  // unequal widths.
  int CharWidth() {
    if (charWidth_ == 0) {
      qreal widest = 1;
      for (char c = '!'; c <= '~'; ++c) widest = std::max(widest, metrics_.horizontalAdvance(QLatin1Char(c)));
      charWidth_ = static_cast<int>(std::ceil(widest));
    }
    return charWidth_;
  }

 private:
  int rowHeight_, least_, devType_, dpiX_, dpiY_;
  QFont font_;
  QFontMetricsF metrics_;
  int charWidth_ = 0;
  std::unordered_map<std::string, int> widths_;
};

struct LabelFonts {
  QFont fixed;  // the system's fixed font the entries were made from
  int generation = 0;
  std::deque<LabelMetrics> entries;
};

LabelFonts& Fonts() {
  static LabelFonts fonts;
  return fonts;
}

// Asked once a layout sync and once a drawing: a new system fixed font starts the measuring
// over. Returns a number that changes when it does.
int CheckLabelFonts() {
  LabelFonts& f = Fonts();
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (f.generation == 0 || !(fixed == f.fixed)) {
    f.fixed = fixed;
    f.entries.clear();
    ++f.generation;
  }
  return f.generation;
}

// The few row heights and devices in use (a window tries a dozen heights when it fits the
// drawing, printing takes two more) are searched one by one.
LabelMetrics& MetricsFor(int rowHeight, int least, QPaintDevice* device) {
  std::deque<LabelMetrics>& entries = Fonts().entries;
  const int type = LabelMetrics::DevType(device), dpiX = LabelMetrics::DpiX(device), dpiY = LabelMetrics::DpiY(device);
  for (LabelMetrics& m : entries)
    if (m.Serves(rowHeight, least, type, dpiX, dpiY)) return m;
  if (entries.size() >= 64) entries.clear();
  return entries.emplace_back(rowHeight, least, device);
}

LabelMetrics& LabelMetricsOf(const PackageLayout& layout, QPaintDevice* device) {
  return MetricsFor(layout.rowHeight(), layout.LeastTextSize(), device);
}

// The font whose line (ascent and descent, as measured on the device) is at most `cell` pixels
// high: rows of the table and the title are given a height for their whole line, and a font
// of that pixel size would reach into the next row with its descent.
QFont CellFont(QFont font, int cell, QPaintDevice* device) {
  cell = std::max(1, cell);
  // Asked a few times a paint; the answer depends on the font, the cell and the resolution.
  static QHash<QString, int> sizes;
  const QString key = font.family() + QLatin1Char(font.bold() ? 'b' : ' ') + QString::number(cell) + QLatin1Char(' ') +
                      QString::number(device ? device->logicalDpiY() : 0);
  auto it = sizes.constFind(key);
  if (it == sizes.constEnd()) {
    int size = cell;
    for (; size > 1; --size) {
      font.setPixelSize(size);
      const QFontMetricsF fm = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
      if (fm.ascent() + fm.descent() <= cell) break;
    }
    if (sizes.size() > 1024) sizes.clear();
    it = sizes.insert(key, size);
  }
  font.setPixelSize(*it);
  return font;
}

QFont TableFont(int rowHeight, QPaintDevice* device) {
  return CellFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), rowHeight, device);
}

QFont TitleBaseFont() {
  QFont title = QApplication::font();
  title.setBold(true);
  return title;
}

QFont TitleFont(const PackageLayout& layout, QPaintDevice* device) { return CellFont(TitleBaseFont(), layout.TitleHeight(), device); }

// What the fonts in use take at their least readable size `least` on a device: rows whose pitch holds a line of the fixed font (labels and pin numbers), and
// the lines of the fixed font (the table's) and of the title's font. `fonts` is
// CheckLabelFonts()'s answer of the caller. Asked at every layout sync: kept for the few devices.
PackageLayout::LeastSizes LeastSizesOn(QPaintDevice* device, int least, int fonts) {
  struct Entry {
    int devType, dpiY, least, fonts;
    QString title;
    PackageLayout::LeastSizes sizes;
  };
  static std::deque<Entry> entries;
  const int devType = LabelMetrics::DevType(device), dpiY = LabelMetrics::DpiY(device);
  const QFont title = TitleBaseFont();
  for (const Entry& e : entries)
    if (e.devType == devType && e.dpiY == dpiY && e.least == least && e.fonts == fonts && e.title == title.family()) return e.sizes;
  const int pixels = least;
  const qreal fixedLine = LineOf(FixedFont(pixels), device);
  QFont leastTitle = title;
  leastTitle.setPixelSize(pixels);
  PackageLayout::LeastSizes sizes;
  sizes.rowHeight = PackageLayout::kMinFitRowHeight;
  while (PackageLayout::PitchAt(sizes.rowHeight) < fixedLine) ++sizes.rowHeight;
  sizes.tableLine = static_cast<int>(std::ceil(fixedLine));
  sizes.titleLine = static_cast<int>(std::ceil(LineOf(leastTitle, device)));
  if (entries.size() >= 16) entries.clear();
  entries.push_back({devType, dpiY, least, fonts, title.family(), sizes});
  return sizes;
}

// Pin numbers stand in their pin's box, two units in and four down where the box has the room;
// a font of their line height whose widest number would reach past the box is narrowed, but
// never below the least height and digit width. Where the box can't hold them so, they stand
// beside it (PackageLayout::PinNumberRect) in that least font at its own width.
struct NumberStyle {
  QFont font;
  int dx = 0, dy = 0;
  bool inBox = true;
  int length = 0, line = 0;  // the widest number's room beside a box
};

NumberStyle MakeNumberStyle(const PackageLayout& layout, QPaintDevice* device) {
  NumberStyle style;
  const int cell = layout.rowHeight() * 6 / 10, size = layout.PinSize(), unit = layout.UnitScale();
  const int leastPixels = layout.LeastTextSize();
  style.font = CellFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), std::min(cell, size - 1), device);
  if (style.font.pixelSize() < leastPixels) style.font.setPixelSize(leastPixels);
  const QFontMetricsF fm = device ? QFontMetricsF(style.font, device) : QFontMetricsF(style.font);
  const int count = layout.device() ? layout.device()->pinCount : 0;
  const int digits = static_cast<int>(QString::number(count).size());
  const qreal widest = fm.horizontalAdvance(QString(digits, QLatin1Char('8')));
  const qreal line = fm.ascent() + fm.descent();
  style.dx = size >= 10 ? 2 * unit : 1;
  style.dy = std::clamp(size - cell, 1, 4 * unit);
  // A font raised to the least height moves up to keep inside the box where it can.
  if (style.dy + line > size) style.dy = std::max(1, static_cast<int>(std::floor(size - line)));
  const qreal room = size - style.dx;
  const bool fitsDown = style.dy + line <= size;
  const bool fitsAcross = widest <= room || (room > 0 && room / digits >= LeastDigitWidth(leastPixels));
  if (fitsDown && fitsAcross) {
    if (widest > room) style.font.setStretch(std::max(1, static_cast<int>(100 * room / widest)));
    return style;
  }
  style.inBox = false;
  style.font.setPixelSize(leastPixels);
  const QFontMetricsF least = device ? QFontMetricsF(style.font, device) : QFontMetricsF(style.font);
  style.length = static_cast<int>(std::ceil(least.horizontalAdvance(QString(digits, QLatin1Char('8')))));
  style.line = static_cast<int>(std::ceil(least.ascent() + least.descent()));
  return style;
}

// The number style of a drawing's row height, box and pin count on a device: asked at every
// layout sync and drawing, it is kept for the few sizes in use. `fonts` is CheckLabelFonts()'s
// answer of the caller.
const NumberStyle& PinNumberStyle(const PackageLayout& layout, QPaintDevice* device, int fonts) {
  struct Entry {
    int rowHeight, pinSize, unit, least, pins, devType, dpiY, fonts;
    NumberStyle style;
  };
  static std::deque<Entry> entries;
  const int rowHeight = layout.rowHeight(), pinSize = layout.PinSize(), unit = layout.UnitScale();
  const int least = layout.LeastTextSize();
  const int pins = layout.device() ? layout.device()->pinCount : 0;
  const int devType = LabelMetrics::DevType(device), dpiY = LabelMetrics::DpiY(device);
  for (const Entry& e : entries)
    if (e.rowHeight == rowHeight && e.pinSize == pinSize && e.unit == unit && e.least == least && e.pins == pins && e.devType == devType &&
        e.dpiY == dpiY && e.fonts == fonts)
      return e.style;
  if (entries.size() >= 64) entries.clear();
  entries.push_back({rowHeight, pinSize, unit, least, pins, devType, dpiY, fonts, MakeNumberStyle(layout, device)});
  return entries.back().style;
}

// The title stands four characters in from the left edge.
int TitleLeft(const PackageLayout& layout) { return 4 * layout.charWidth(); }

// Widths of drawn text in whole pixels, rounded up: a width rounded down leaves the last
// glyph reaching past the room measured for it.
int TextWidth(const QFont& font, QPaintDevice* device, const QString& text) {
  const QFontMetricsF fm = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
  return static_cast<int>(std::ceil(fm.horizontalAdvance(text)));
}

int TitleWidth(const PackageLayout& layout, QPaintDevice* device) {
  return TextWidth(TitleFont(layout, device), device, ToQ(layout.TitleText()));
}

QRect ToQRect(const PkgRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)); }

// One pin's label: its names from the pin outwards, the selected one in red; measured only
// when `draw` is false. Returns the y the label ends at.
// `metrics` are the painter's font on the painter's device, `ascent` that font's as the painter
// has it: the label's room was measured in the same font on the same kind of device.
int DrawLabel(QPainter& p, LabelMetrics& metrics, int ascent, const PackageLayout& layout, int pin, bool draw = true) {
  LabelPlacement at = layout.LabelStart(pin);
  if (!at.valid) return INT_MIN;
  // A label across the row ends where it starts.
  if (!draw && at.angleTenths != 900) return at.y;
  int x = at.x, y = at.y;
  for (const LabelPiece& piece : layout.LabelPieces(pin)) {
    int w = metrics.Width(piece.text);
    if (!draw) {
      y += at.dy * w;
      continue;
    }
    const QString text = ToQ(piece.text);
    p.setPen(ToColour(piece.selected ? kSelectedNameColour : kTextColour));
    if (at.angleTenths == 900) {
      // Turned to read upwards; the text's start lies at its bottom.
      int baseY = at.dy < 0 ? y : y + w;
      p.save();
      p.translate(x + ascent, baseY);
      p.rotate(-90);
      p.drawText(0, 0, text);
      p.restore();
      y += at.dy * w;
    } else {
      p.drawText(at.rightAligned ? x - w : x, y + ascent, text);
      x += at.dx * w;
    }
  }
  return y;
}

// The pin table as the lines it is drawn in, from its top: the heading, an empty line, the column
// titles, the rule and a line for each pin listed. A line is a row height high; its texts stand
// at their x positions.
struct TableText {
  QFont font;
  qreal ascent = 0;
  int rowHeight = 0;
  int left = 0, right = 0;  // the widest line's extent
  std::vector<std::vector<std::pair<int, QString>>> lines;
};

TableText PinTableText(const PackageLayout& layout, const PinTable& table, QPaintDevice* device) {
  TableText t;
  t.rowHeight = layout.TableRowHeight();
  t.font = TableFont(t.rowHeight, device);
  const QFontMetricsF fm = device ? QFontMetricsF(t.font, device) : QFontMetricsF(t.font);
  t.ascent = fm.ascent();
  auto width = [&fm](const QString& text) { return static_cast<int>(std::ceil(fm.horizontalAdvance(text))); };
  // Columns by the table font's own widths: an entry longer than its column's title moves the
  // next column on, so no two entries of a row run together.
  const std::vector<int> cols = PackageLayout::TableColumns(table, PackageLayout::kTableLeft, width(QStringLiteral("M")),
                                                            [&width](const std::string& text) { return width(ToQ(text)); });
  t.left = PackageLayout::kTableLeft;
  t.lines.push_back({{t.left, ToQ(table.heading)}});
  t.lines.emplace_back();
  t.lines.emplace_back();
  for (size_t c = 0; c < cols.size() && c < table.columns.size(); ++c) t.lines.back().emplace_back(cols[c], ToQ(table.columns[c]));
  t.lines.push_back({{t.left, ToQ(table.rule)}});
  for (const PinTableRow& r : table.rows) {
    const std::string* cells[4] = {&r.number, &r.function, &r.direction, &r.comment};
    t.lines.emplace_back();
    for (size_t c = 0; c < cols.size(); ++c)
      if (!cells[c]->empty()) t.lines.back().emplace_back(cols[c], ToQ(*cells[c]));
  }
  t.right = t.left;
  for (const auto& line : t.lines)
    for (const auto& [x, text] : line) t.right = std::max(t.right, x + width(text));
  return t;
}

// One line of the table with its top at y; the painter has the table's font and colour.
void DrawTableLine(QPainter& p, const TableText& t, size_t line, qreal y) {
  for (const auto& [x, text] : t.lines[line]) p.drawText(QPointF(x, y + t.ascent), text);
}
}  // namespace

void DrawPackage(QPainter& p, const PackageLayout& layout, const QRect* area, bool withTable) {
  const CDev_Parent* d = layout.device();
  if (!d) return;
  const int h = layout.rowHeight();
  // Whether a part drawn within `r` (with a row's room around it for text) reaches the area.
  auto reaches = [&](const QRect& r) { return !area || r.adjusted(-h, -h, h, h).intersects(*area); };
  auto rowReaches = [&](int top, int height) { return !area || (top + height + h > area->top() && top - h <= area->bottom()); };
  p.save();
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setBackgroundMode(Qt::TransparentMode);

  p.setFont(TitleFont(layout, p.device()));
  p.setPen(ToColour(kTextColour));
  if (rowReaches(0, layout.TitleBottom()))
    p.drawText(QPointF(TitleLeft(layout), h + QFontMetricsF(p.font(), p.device()).ascent()), ToQ(layout.TitleText()));

  const NumberStyle numbers = PinNumberStyle(layout, p.device(), CheckLabelFonts());
  p.setFont(numbers.font);
  const QFontMetricsF numberMetrics(numbers.font, p.device());
  const qreal numberAscent = numberMetrics.ascent();
  for (int n = 1; n <= d->pinCount; ++n) {
    PkgRect r = layout.PinRect(n);
    if (r.left == -1 && r.right == -1) continue;
    QRect shown = ToQRect(r);
    if (!reaches(shown)) continue;
    p.setPen(Qt::black);
    p.setBrush(ToColour(layout.PinColour(n)));
    p.drawRect(shown);
    if (numbers.inBox) p.drawText(QPointF(r.left + numbers.dx, r.top + numbers.dy + numberAscent), QString::number(n));
  }

  LabelMetrics& labels = LabelMetricsOf(layout, p.device());
  p.setFont(labels.Font());
  const int labelAscent = p.fontMetrics().ascent();
  int lowest = 0;
  for (int n = 1; n <= d->pinCount; ++n) {
    PkgRect text = layout.PinTextRect(n);
    bool draw = text.left == -1 && text.right == -1 ? !area : reaches(ToQRect(text));
    int end = DrawLabel(p, labels, labelAscent, layout, n, draw);
    if (end != INT_MIN) lowest = std::max(lowest, end);
    PkgRect r = layout.PinRect(n);
    if (r.bottom != -1) lowest = std::max(lowest, r.bottom);
  }

  p.setPen(Qt::black);
  p.setBrush(ToColour(kBodyFill));
  if (reaches(ToQRect(layout.ChipRect()))) p.drawRect(ToQRect(layout.ChipRect()));
  // Numbers beside their boxes come after the chip, whose fill would cover those inside it;
  // each starts next to its pin.
  if (!numbers.inBox) {
    p.setFont(numbers.font);
    p.setPen(ToColour(kTextColour));
    for (int n = 1; n <= d->pinCount; ++n) {
      const PkgRect r = layout.PinNumberRect(n);
      if (r.left == -1 && r.right == -1) continue;
      const QRect room = ToQRect(r);
      if (!reaches(room)) continue;
      const QString text = QString::number(n);
      const int w = static_cast<int>(std::ceil(numberMetrics.horizontalAdvance(text)));
      switch (d->GetPin(n)->side) {
        case 0:
        case 2:
          p.save();
          p.translate(room.left() + numberAscent, d->GetPin(n)->side == 0 ? room.top() + r.bottom - r.top : room.top() + w);
          p.rotate(-90);
          p.drawText(QPointF(0, 0), text);
          p.restore();
          break;
        case 1: p.drawText(QPointF(room.left(), room.top() + numberAscent), text); break;
        default: p.drawText(QPointF(r.right - w, room.top() + numberAscent), text); break;
      }
    }
  }

  int y = lowest + 3 * h;
  // The table starts below everything else; when the area ends above it, nothing of it shows.
  if (area && y - h > area->bottom()) {
    p.restore();
    return;
  }
  PinTable table = layout.Table();
  if (table.drawn && withTable) {
    const TableText text = PinTableText(layout, table, p.device());
    const int th = text.rowHeight;
    p.setFont(text.font);
    p.setPen(ToColour(kTableColour));
    for (size_t line = 0; line < text.lines.size(); ++line) {
      const int top = y + static_cast<int>(line) * th;
      if (rowReaches(top, th)) DrawTableLine(p, text, line, top);
    }
  }
  p.restore();
}

namespace {
// Everything the drawing shows, as one text: two paints with the same key draw the same pixels.
std::string DrawingKey(const PackageLayout& layout) {
  const CDev_Parent* d = layout.device();
  if (!d) return std::string();
  std::string key = std::to_string(reinterpret_cast<uintptr_t>(d)) + ' ' + std::to_string(layout.rowHeight()) + ' ' +
                    std::to_string(layout.charWidth()) + ' ' + std::to_string(layout.TitleHeight()) + '\n' +
                    layout.TitleText() + '\n';
  for (int n = 1; n <= d->pinCount; ++n) {
    PkgColour c = layout.PinColour(n);
    key += std::to_string(n) + ':' + std::to_string(c.r) + ',' + std::to_string(c.g) + ',' + std::to_string(c.b);
    // A label's pieces and the red one follow from the pin's names and its selected function:
    // those stand for them, without making the pieces on every paint.
    if (const pinStruct* pin = d->GetPin(n)) {
      key += ' ';
      key += std::to_string(pin->selectedFunction);
      key += ' ';
      key += pin->functionNames;
    }
    key += '\n';
  }
  PinTable table = layout.Table();
  if (table.drawn) {
    key += table.heading + '\n';
    for (const PinTableRow& r : table.rows)
      key += r.number + '\t' + r.function + '\t' + r.direction + '\t' + r.comment + '\n';
  }
  return key;
}
}  // namespace

// The canvas paints the current device at the view's zoom; the scroll area moves it. What it
// shows on screen is kept as an image: a refresh that changes nothing in the drawing (most
// edits touch no pin) repaints from the image instead of drawing every label again.
class PackageCanvas : public QWidget {
 public:
  explicit PackageCanvas(PackageView* view) : QWidget(view), view_(view) {
    // Every paint covers its whole area with the white of the drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    // Every paint follows the current device and its pins as the last refresh left them.
    view_->SyncLayout(this);
    ++view_->paints_;
    QRect area = e->rect();
    std::string key = DrawingKey(view_->layout_);
    if (key != shownKey_ || !shownRect_.contains(area)) {
      // Only the part on screen: the canvas is several screens large.
      QRect visible = visibleRegion().boundingRect() | area;
      qreal ratio = devicePixelRatioF();
      shown_ = QImage((QSizeF(visible.size()) * ratio).toSize(), QImage::Format_RGB32);
      shown_.setDevicePixelRatio(ratio);
      shown_.fill(Qt::white);
      QPainter p(&shown_);
      p.translate(-visible.topLeft());
      DrawPackage(p, view_->layout_, &visible);
      shownKey_ = std::move(key);
      shownRect_ = visible;
    }
    QPainter p(this);
    p.drawImage(area.topLeft(), shown_, QRectF(QPointF(area.topLeft() - shownRect_.topLeft()) * shown_.devicePixelRatio(),
                                              QSizeF(area.size()) * shown_.devicePixelRatio()));
  }

 private:
  PackageView* view_;
  QImage shown_;
  QRect shownRect_;
  std::string shownKey_;
};

PackageView::PackageView(QWidget* parent) : QScrollArea(parent) {
  canvas_ = new PackageCanvas(this);
  // The tab group around the window draws its frame: a second one would take the drawing's room.
  setFrameShape(QFrame::NoFrame);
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
  const bool zooms = ctrl && !shift && !other && delta != 0;
  if (!zooms || !CurrentDevice()) return layout_.Wheel(ctrl, shift, other, delta) && (canvas_->update(), true);
  // The fitted size (the whole chip in the window) is one of the steps, between the levels it
  // lies between or below the smallest: zooming out always comes back to it, and there the
  // drawing follows the window again.
  const int before = layout_.rowHeight();
  const int fitted = FittedRowHeight();
  const bool towardsFit = delta < 0 ? fitted < before : fitted > before;
  if (!layout_.Wheel(ctrl, shift, other, delta)) {
    if (!towardsFit) return false;
  } else {
    const int level = layout_.rowHeight();
    fitting_ = towardsFit && (delta < 0 ? fitted >= level : fitted <= level);
    if (!fitting_) {
      ShowScrollBars(true, true);
      canvas_->update();
      return true;
    }
  }
  fitting_ = true;
  FitToWindow();
  canvas_->update();
  return true;
}

void PackageView::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  if (fitting_) FitToWindow();
}

void PackageView::ShowScrollBars(bool across, bool down) {
  const auto policy = [](bool shown) { return shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff; };
  if (horizontalScrollBarPolicy() != policy(across)) setHorizontalScrollBarPolicy(policy(across));
  if (verticalScrollBarPolicy() != policy(down)) setVerticalScrollBarPolicy(policy(down));
  // A way without a bar shows the drawing from its start.
  if (!across) horizontalScrollBar()->setValue(0);
  if (!down) verticalScrollBar()->setValue(0);
}

std::pair<bool, bool> PackageView::BarsNeeded(QSize least, QSize room) const {
  bool across = least.width() > room.width(), down = least.height() > room.height();
  // The bar of one way takes the room of the other.
  if (across && !down) down = least.height() > room.height() - horizontalScrollBar()->sizeHint().height();
  if (down && !across) across = least.width() > room.width() - verticalScrollBar()->sizeHint().width();
  return {across, down};
}

QSize PackageView::RoomWanted(QSize room) {
  const QSize least = LeastSize();
  const auto [across, down] = BarsNeeded(least, room);
  return least + QSize(down ? verticalScrollBar()->sizeHint().width() : 0, across ? horizontalScrollBar()->sizeHint().height() : 0);
}

void PackageView::FitToWindow() {
  if (!CurrentDevice()) return;
  // The viewport takes the bars' room before the drawing is fitted to it.
  const auto [across, down] = BarsNeeded(LeastSize(), Room());
  ShowScrollBars(across, down);
  const int before = layout_.rowHeight(), titleBefore = layout_.TitleHeight();
  layout_.SetRowHeight(FittedRowHeight());
  SyncLayout(canvas_);
  FitTitle(viewport()->size().boundedTo(canvas_->size()));
  if (layout_.rowHeight() != before || layout_.TitleHeight() != titleBefore) canvas_->update();
}

bool PackageView::FitsRoom(QSize room) {
  return layout_.DrawingRight() + layout_.charWidth() <= room.width() && FitTitle(room);
}

// The drawing's last row of pixels is all the room it needs down: a margin below the lowest label
// would cost the tallest chips a whole line of a small screen's height.
int PackageView::DrawingBottom() const { return DrawingBounds(canvas_).bottom() + 1; }

int PackageView::FittedRowHeight() {
  if (!CurrentDevice()) return layout_.rowHeight();
  // A device's longest pin names decide where its chip stands: with long names on the left, the
  // default size puts the chip and the right side's labels beyond the window, and a tall chip
  // reaches below it. From the default size down, the first row height at which everything up
  // to the last label fits across and down and the title fits at no less than a row height
  // (labels and title measured at each height, as they are drawn); the smallest the fonts allow
  // when none does, and the window then scrolls to what lies beyond its edges.
  const QSize room = viewport()->size().boundedTo(canvas_->size());
  const int before = layout_.rowHeight(), titleBefore = layout_.TitleHeight();
  SyncLayout(canvas_);
  int chosen = layout_.LeastRowHeight();
  for (int h = PackageLayout::RowHeightAt(PackageLayout::kDefaultZoom); h >= layout_.LeastRowHeight(); --h) {
    layout_.SetRowHeight(h);
    SyncLayout(canvas_);
    if (FitsRoom(room)) {
      chosen = h;
      break;
    }
  }
  layout_.SetRowHeight(before);
  SyncLayout(canvas_);
  layout_.SetTitleHeight(titleBefore);
  return chosen;
}

QSize PackageView::LeastSize() {
  if (!CurrentDevice()) return QSize(0, 0);
  SyncLayout(canvas_);
  const int rowHeight = layout_.rowHeight(), title = layout_.TitleHeight();
  layout_.SetRowHeight(layout_.LeastRowHeight());
  SyncLayout(canvas_);
  // The title narrowed as far as the fit narrows it.
  layout_.SetTitleHeight(std::max(layout_.rowHeight(), layout_.Least().titleLine));
  const int width = std::max(layout_.DrawingRight(), TitleLeft(layout_) + TitleWidth(layout_, canvas_)) + layout_.charWidth();
  const int height = DrawingBottom();
  layout_.SetRowHeight(rowHeight);
  SyncLayout(canvas_);
  layout_.SetTitleHeight(title);
  return QSize(width, height);
}

bool PackageView::FitTitle(QSize room) {
  // A title longer than the chip is wide (a small package's) is narrowed down to the row height
  // (but not below the line of its font at the least readable size) rather than shrinking the
  // chip with it. The chip stands below the title: a chip that fits the window's height only
  // with the title at a smaller size gets the title at that size.
  // A chip too tall for the window at any title size keeps the largest title that fits across.
  const int h = layout_.rowHeight(), least = std::max(h, layout_.Least().titleLine);
  int across = least;
  bool acrossFound = false;
  for (int height = std::max(h * 3 / 2, least); height >= least; --height) {
    layout_.SetTitleHeight(height);
    if (TitleLeft(layout_) + TitleWidth(layout_, canvas_) + layout_.charWidth() > room.width()) continue;
    if (DrawingBottom() <= room.height()) return true;
    if (!acrossFound) across = height;
    acrossFound = true;
  }
  layout_.SetTitleHeight(across);
  return false;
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

void PackageView::SyncLayout(QPaintDevice* device) {
  // A new measure only for another device or font: the layout keeps its labels' widths until then.
  // The canvas tells the screen's scale, and so what a device pixel is in the drawing's units.
  if (device == canvas_) layout_.SetPixelRatio(canvas_->devicePixelRatioF());
  const MeasuredOn on{device, LabelMetrics::DevType(device), LabelMetrics::DpiX(device), LabelMetrics::DpiY(device),
                      CheckLabelFonts(), layout_.LeastTextSize()};
  if (on != measuredOn_) {
    measuredOn_ = on;
    layout_.SetLabelMeasure([this, device](const std::string& text, int rowHeight) {
      return MetricsFor(rowHeight, layout_.LeastTextSize(), device).Width(text);
    });
  }
  layout_.SetLeastSizes(LeastSizesOn(device, layout_.LeastTextSize(), on.fonts));
  layout_.Sync(CurrentDevice());
  const NumberStyle& numbers = PinNumberStyle(layout_, device, on.fonts);
  layout_.SetPinNumbersInSquares(numbers.inBox, numbers.length, numbers.line);
  layout_.SetCharWidth(LabelMetricsOf(layout_, device).CharWidth());
}

int PackageView::PinAt(QPoint canvasPoint) {
  SyncLayout(canvas_);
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
  SyncLayout(canvas_);
  QImage img(canvas_->size(), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  DrawPackage(p, layout_);
  return img;
}

QRect PackageView::DrawingBounds(QPaintDevice* device) const {
  const PackageLayout& l = layout_;
  const CDev_Parent* d = l.device();
  if (!d) return QRect();
  QRect b(QPoint(TitleLeft(l), l.rowHeight()), QSize(TitleWidth(l, device), l.TitleHeight()));
  auto add = [&b](const PkgRect& r) {
    if (r.left != -1 || r.right != -1) b |= QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
  };
  add(l.ChipRect());
  // Across its run a label is as thick as its font's line, which may be more than its pin's box.
  const QFontMetricsF fm(LabelMetricsOf(l, device).Font(), device);
  const int thickness = static_cast<int>(std::ceil(fm.ascent() + fm.descent()));
  for (int n = 1; n <= d->pinCount; ++n) {
    PkgRect r = l.PinTextRect(n);
    if (r.left == -1 && r.right == -1) continue;
    if (d->GetPin(n)->side % 2 == 1) r.bottom = std::max(r.bottom, r.top + thickness);
    else r.right = std::max(r.right, r.left + thickness);
    add(r);
  }
  return b;
}

int PackageView::Print(QPrinter* printer) {
  if (!CurrentDevice()) return 0;
  QPainter p;
  if (!p.begin(printer)) return 0;
  // The painter's origin is the printable area's corner.
  const QSizeF page = printer->pageLayout().paintRectPixels(printer->resolution()).size();
  // The layout is made at the printing scale (the same whatever the screen's zoom) and with the
  // printer's font widths; the chip drawing then takes the first page, as large as the printable
  // area allows.
  layout_.BeginPrinting();
  SyncLayout(printer);
  const QRect chip = DrawingBounds(printer);
  const double scale = std::min(page.width() / chip.width(), page.height() / chip.height());
  p.save();
  p.scale(scale, scale);
  p.translate(-chip.left(), -chip.top());
  DrawPackage(p, layout_, nullptr, false);
  p.restore();
  lastPrint_ = QRectF(0, 0, chip.width() * scale, chip.height() * scale);
  int pages = 1;
  const PinTable table = layout_.Table();
  if (table.drawn) {
    // The pin table follows the drawing, no larger than it and narrowed to the page's width; a
    // page breaks it only between lines, and a page it continues on starts with the column
    // titles and the rule. The heading stays with the titles and the first pin.
    const TableText text = PinTableText(layout_, table, printer);
    const double tableScale = std::min(scale, page.width() / (text.right - text.left));
    const double row = text.rowHeight * tableScale;
    // Its heading three lines below the drawing, as on screen.
    double y = lastPrint_.bottom() + 3 * row;
    p.setFont(text.font);
    p.setPen(ToColour(kTableColour));
    auto draw = [&](size_t line) {
      p.save();
      p.translate(0, y);
      p.scale(tableScale, tableScale);
      p.translate(-text.left, 0);
      DrawTableLine(p, text, line, 0);
      p.restore();
      y += row;
    };
    auto newPage = [&] {
      printer->newPage();
      ++pages;
      y = 0;
    };
    constexpr size_t kTitles = 2, kRule = 3, kFirstPin = 4;
    const size_t keep = std::min(text.lines.size(), kFirstPin + 1);
    if (y + static_cast<double>(keep) * row > page.height()) newPage();
    for (size_t line = 0; line < text.lines.size(); ++line) {
      if (line >= kFirstPin && y + row > page.height()) {
        newPage();
        draw(kTitles);
        draw(kRule);
      }
      draw(line);
    }
  }
  layout_.EndPrinting();
  SyncLayout(canvas_);
  p.end();
  return pages;
}
