#include "app/ui/Look.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QProxyStyle>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTransform>

#include <cmath>

namespace {

QSettings Profile() { return QSettings("Yvor Dozuvevuvorev", "Brenlo"); }

QColor Mix(QColor a, QColor b) {
  return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

QPalette TintedPalette(QColor window, QColor base, QColor text, QColor highlight) {
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window.lighter(108));
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  // Disabled items halfway between text and background: in a dark look the default disabled
  // colours are the enabled ones, and a disabled label would look clickable.
  p.setColor(QPalette::Disabled, QPalette::WindowText, Mix(text, window));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, Mix(text, window));
  p.setColor(QPalette::Disabled, QPalette::Text, Mix(text, base));
  p.setColor(QPalette::Disabled, QPalette::Light, window);
  p.setColor(QPalette::Disabled, QPalette::Base, window);
  p.setColor(QPalette::Disabled, QPalette::Highlight, Mix(highlight, window));
  return p;
}

// Qt's raster painting hands a fill or a line that makes 96 spans or more (runs of pixels on one
// row: a fill makes one a row, a line in a translucent pen one a pixel) to the global thread pool
// in jobs of 64 spans and waits for them all. A scroll bar beside a pane is hundreds of pixels
// long, and the styles draw its groove and slider in gradients or patterns and its edges in
// translucent lines: a repaint of the bar (the preview's after every refresh that adds or
// removes lines) handed a dozen jobs at a time to another core and waited for each, slower than
// the painting itself. Drawn piece by piece along its length, the bar makes no fill or line that
// long: the spans outside a piece are dropped before they are blended.
// The pieces are painted on a copy of the device's pixels under the bar, with the painter's
// state, and copied back: every pixel blends over the same pixels as before and comes out the
// same. The bar is drawn whole where it needs no pieces and where they could come out otherwise:
// a painter that scales (a screen of several device pixels to one), stands off the pixel grid,
// clips, fades or composes otherwise, or a device that is not an image of a plain 32-bit format.
constexpr int kMostSpansInOneBatch = 95;
constexpr int kMargin = 4;

// The image a painter paints into when copying pixels out of it and back is exact, or null.
const QImage* PieceableTarget(QPainter* painter) {
  QPaintEngine* engine = painter->paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return nullptr;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return nullptr;
  const auto* image = static_cast<const QImage*>(device);
  if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) return nullptr;
  return image;
}

void DrawScrollBar(const QStyle& style, const QStyleOptionSlider& bar, QPainter* painter, const QWidget* widget) {
  const QTransform toDevice = painter->deviceTransform();
  const QImage* target = PieceableTarget(painter);
  const bool onGrid = toDevice.type() <= QTransform::TxTranslate && toDevice.dx() == std::round(toDevice.dx()) &&
                      toDevice.dy() == std::round(toDevice.dy());
  if (!target || !onGrid || painter->hasClipping() || painter->opacity() != 1.0 ||
      painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
    style.drawComplexControl(QStyle::CC_ScrollBar, &bar, painter, widget);
    return;
  }
  const QPoint offset(static_cast<int>(toDevice.dx()), static_cast<int>(toDevice.dy()));
  // The bar and a margin the styles paint into (Fusion's slider reaches a pixel beyond the bar's
  // side), as far as it is on the device.
  const QRect onDevice = bar.rect.adjusted(-kMargin, -kMargin, kMargin, kMargin).translated(offset) & target->rect();
  // Of that, what can show: the part within the region being painted.
  QRect area = onDevice;
  const QRegion painted = painter->paintEngine()->systemClip();
  if (!painted.isEmpty()) area &= painted.boundingRect();
  const bool horizontal = bar.orientation == Qt::Horizontal;
  const int length = horizontal ? area.width() : area.height();
  const int thickness = horizontal ? area.height() : area.width();
  // A thin line is drawn a pixel at a time, and a frame's outline goes out in batches: down the
  // bar one side along it with one across, across the bar both sides along it with one across.
  const int longest = (kMostSpansInOneBatch - 2 - thickness) / (horizontal ? 2 : 1);
  const int pieces = longest > 0 ? (length + longest - 1) / longest : 1;
  if (area.isEmpty() || pieces <= 1 || longest < 16) {
    style.drawComplexControl(QStyle::CC_ScrollBar, &bar, painter, widget);
    return;
  }
  // The copy is as large as the bar is on the device: a line is cut short where it leaves the
  // device, before it is drawn, and then joins the next one a pixel off; on a copy of only a
  // piece the corners of the slider came out otherwise. Each piece is marked out on the copy by
  // the engine's system clip, which Fusion's own clip (for the groove's edge) only narrows, where
  // it would replace a clip of ours; a clip drops a line's pixels outside it one by one.
  QImage canvas = target->copy(onDevice);
  canvas.setDevicePixelRatio(1);
  const QRect inCanvas = area.translated(-onDevice.topLeft());
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_Source);
  for (int i = 0, from = 0; i < pieces; ++i) {
    const int to = static_cast<int>(static_cast<long long>(length) * (i + 1) / pieces);
    const QRect rect = horizontal ? QRect(inCanvas.x() + from, inCanvas.y(), to - from, thickness)
                                  : QRect(inCanvas.x(), inCanvas.y() + from, thickness, to - from);
    from = to;
    canvas.paintEngine()->setSystemClip(QRegion(rect));
    {
      QPainter p(&canvas);
      p.setRenderHints(painter->renderHints());
      p.setPen(painter->pen());
      p.setBrush(painter->brush());
      p.setBrushOrigin(painter->brushOrigin());
      p.setFont(painter->font());
      p.setBackground(painter->background());
      p.setBackgroundMode(painter->backgroundMode());
      p.setLayoutDirection(painter->layoutDirection());
      p.setTransform(toDevice * QTransform::fromTranslate(-onDevice.x(), -onDevice.y()));
      style.drawComplexControl(QStyle::CC_ScrollBar, &bar, &p, widget);
    }
    // Back in place within the painter's clip, as the style's own drawing would be.
    painter->drawImage(rect.translated(onDevice.topLeft() - offset), canvas, rect);
  }
  canvas.paintEngine()->setSystemClip(QRegion());
  painter->restore();
}

// Every look's own style, with three additions.
// A focused list shows it on its frame, in the highlight colour, as a focused text field does:
// the styles mark only a list's current row, so an empty list (the project list at a first
// start) showed no focus at all, and on a dark window the row's dotted frame is hard to see.
// In the dark look, Fusion's check box, a box of the base colour framed a shade darker than the
// window, nearly vanishes: its frame is redrawn halfway between the window and the disabled
// text, as distinct from the window as the frames of the light looks are.
// A scroll bar is drawn in pieces, as above.
class LookStyle : public QProxyStyle {
 public:
  LookStyle(QStyle* style, bool dark) : QProxyStyle(style), dark_(dark) {}
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control == CC_ScrollBar && bar && painter && painter->isActive() && baseStyle()) {
      DrawScrollBar(*baseStyle(), *bar, painter, widget);
      return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_Frame && (option->state & State_HasFocus) && qobject_cast<const QAbstractItemView*>(widget)) {
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing, false);
      painter->setPen(QPen(option->palette.color(QPalette::Active, QPalette::Highlight), 1));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
      painter->restore();
      return;
    }
    if (!dark_ || element != PE_IndicatorCheckBox) return;
    // The focus frame a keyboard user follows stays the style's own.
    if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) return;
    const QPalette& p = option->palette;
    const QColor window = p.color(QPalette::Window);
    QColor frame = Mix(window, p.color(QPalette::Disabled, QPalette::WindowText));
    if (!(option->state & State_Enabled)) frame = Mix(window, frame);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(0.5, 0.5);
    painter->setPen(frame);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
  }

 private:
  bool dark_;
};

}  // namespace

QPalette ApplyApplicationLook(int id) {
  QString styleName = "Fusion";
  QPalette palette = QApplication::style()->standardPalette();
  switch (id) {
    case 205:
    case 207:
      styleName = "Windows";
      break;
    case 206:
    case 209:
    case 210:
      break;
    case 208:
      palette = TintedPalette(QColor(0xE3, 0xEF, 0xFF), Qt::white, Qt::black, QColor(0x31, 0x6A, 0xC5));
      break;
    case 215:
      palette = TintedPalette(QColor(0xD5, 0xE4, 0xF2), Qt::white, Qt::black, QColor(0x3D, 0x7B, 0xC4));
      break;
    case 216:
      palette = TintedPalette(QColor(0x35, 0x35, 0x35), QColor(0x25, 0x25, 0x25), QColor(0xEE, 0xEE, 0xEE),
                              QColor(0xD0, 0x8A, 0x2E));
      break;
    case 217:
      palette = TintedPalette(QColor(0xE4, 0xE7, 0xEC), Qt::white, Qt::black, QColor(0x6E, 0x7B, 0x8C));
      break;
    case 218:
      palette = TintedPalette(QColor(0xD8, 0xEE, 0xF0), Qt::white, Qt::black, QColor(0x1F, 0x9E, 0xA8));
      break;
    default:
      break;
  }
  if (QStyle* s = QStyleFactory::create(styleName)) {
    s = new LookStyle(s, id == 216);
    QApplication::setStyle(s);
    if (id != 208 && id < 215) palette = s->standardPalette();
  }
  QApplication::setPalette(palette);
  return palette;
}

int SavedApplicationLook() { return Profile().value("ApplicationLook", kDefaultApplicationLook).toInt(); }

void SaveApplicationLook(int id) {
  QSettings s = Profile();
  s.setValue("ApplicationLook", id);
}

void ApplySavedApplicationLook() { ApplyApplicationLook(SavedApplicationLook()); }
