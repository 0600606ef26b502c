#include "app/ui/Look.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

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

// Every look's own style, with two additions.
// A focused list shows it on its frame, in the highlight colour, as a focused text field does:
// the styles mark only a list's current row, so an empty list (the project list at a first
// start) showed no focus at all, and on a dark window the row's dotted frame is hard to see.
// In the dark look, Fusion's check box, a box of the base colour framed a shade darker than the
// window, nearly vanishes: its frame is redrawn halfway between the window and the disabled
// text, as distinct from the window as the frames of the light looks are.
class LookStyle : public QProxyStyle {
 public:
  LookStyle(QStyle* style, bool dark) : QProxyStyle(style), dark_(dark) {}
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
