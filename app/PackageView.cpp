/*
 * Works out where each part of a chip package drawing stands, for screen and paper, and moves a
 * pin's settings between the device and its dialog. Label lengths on the left and top sides fix
 * the origin, and the chip, pin squares, numbers and labels are all measured from that origin, so
 * a change of device, font or numbering has to go through Sync before positions are read. Screen
 * sizes are kept apart from the ones in use, which lets printing borrow the layout and hand it
 * back. PinDialogModel copies a pin's values when built and writes them back in Accept.
 */
#include "app/PackageView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/PinDialog.h"
#include "framework/Device.h"
#include "platform/Text.h"

// Only the left and top reaches are kept, since those labels push the chip away from the drawing's
// edge; right and bottom labels grow into free room. The null check comes first because
// SideLabelReach uses the device unchecked.
void PackageLayout::Sync(const CDev_Parent* device) {
  device_ = device;
  if (!device_) return;
  leftReach_ = SideLabelReach(1);
  topReach_ = SideLabelReach(0);
  PlaceChip();
}

// Works from the reaches of the last Sync and measures nothing itself. SetZoom and SetRowHeight
// call it with reaches still taken at the former size, so a Sync or SetCharWidth has to follow
// them.
void PackageLayout::PlaceChip() {
  if (!device_) return;
  // The longest label on the left and on the top decides where the chip stands. A label's reach
  // holds the gap to its pin, which the side's margin takes as well.
  originX_ = std::max(0, leftReach_ - LabelGap()) + 4 * charWidth_;
  originY_ = std::max(0, topReach_ - LabelGap()) + 8 * charWidth_;
  // The title never shares a pixel with a top label: where labels are drawn narrower than
  // their characters' width (or the title is the taller), the margin above them would not
  // keep the longest one clear of the title's line, so the chip moves down below it.
  const int topPins = device_->shortSidePins > 0 ? PinSize() : 0;
  // Top squares stand above the origin, so their size counts as well. With the title ending at 30,
  // a gap of 4, a reach of 60 and squares of 10, the chip starts at 104 or lower.
  originY_ = std::max(originY_, TitleBottom() + LabelGap() + topReach_ + topPins);
}

// SetZoom and SetRowHeight put the title height back to 0, so it has to be set again after either
// of them.
void PackageLayout::SetTitleHeight(int height) {
  titleHeight_ = std::max(0, height);
  PlaceChip();
}

// Numbers inside the squares take no room of their own, so their sizes are zeroed before the
// comparison; a repeated call then returns early whatever sizes it passes.
void PackageLayout::SetPinNumbersInSquares(bool inSquares, int length, int line) {
  if (inSquares) length = line = 0;
  if (inSquares == numbersInSquares_ && length == numberLength_ && line == numberLine_) return;
  numbersInSquares_ = inSquares;
  numberLength_ = std::max(0, length);
  numberLine_ = std::max(0, line);
  if (device_) Sync(device_);
}

// On the top and bottom a number stands between its square and the label and pushes the label
// outwards. On the left and right it stands inside the chip body, so the label needs no extra
// room.
int PackageLayout::NumberReach(int side) const {
  return !numbersInSquares_ && (side == 0 || side == 2) ? numberLength_ + LabelGap() : 0;
}

PkgRect PackageLayout::PinNumberRect(int pin) const {
  PkgRect r = PinRect(pin);
  if (numbersInSquares_ || (r.left == -1 && r.right == -1)) return r;
  const int side = static_cast<int>(device_->GetPin(pin)->side);
  const int gap = LabelGap();
  // Across its side a number is centred on its square; the squares stand a pitch apart, which
  // holds a line of the number font.
  const int across = (PinSize() - numberLine_) / 2;
  // Sides 0 and 2 swap length and line height because the number runs along the vertical there. On
  // sides 1 and 3, a square of 10 and a line of 6 leave 2 above and below the number.
  switch (side) {
    case 0: return {r.left, r.top - gap - numberLength_, r.left + numberLine_, r.top - gap};
    case 1: return {r.right + gap, r.top + across, r.right + gap + numberLength_, r.top + across + numberLine_};
    case 2: return {r.left, r.bottom + gap, r.left + numberLine_, r.bottom + gap + numberLength_};
    default: return {r.left - gap - numberLength_, r.top + across, r.left - gap, r.top + across + numberLine_};
  }
}

// The distance from a pin's square to the far end of its label. Without a measure function the
// width is estimated as characters times charWidth_; with one, it is measured and remembered per
// pin. Sync does not clear the remembered widths: the names are compared on each call, so a pin of
// another device is measured anew when its names differ.
int PackageLayout::LabelReach(int pin) const {
  if (!device_) return 0;
  const pinStruct* p = device_->GetPin(pin);
  if (!p) return 0;
  const int number = NumberReach(static_cast<int>(p->side));
  if (!measure_) return LabelGap() + number + static_cast<int>(std::strlen(p->functionNames)) * charWidth_;
  if (measured_.size() <= static_cast<size_t>(pin)) measured_.resize(static_cast<size_t>(pin) + 1);
  MeasuredLabel& m = measured_[static_cast<size_t>(pin)];
  // The pieces are the names' own: names and row height as last measured give the same width.
  // Paper's row height is never the screen's, so the row height tells the two fonts apart.
  const int rowHeight = rowHeight_;
  if (m.rowHeight != rowHeight || m.names != p->functionNames) {
    // Measured piece by piece, as the label is drawn.
    int width = 0;
    for (const LabelPiece& piece : LabelPieces(pin)) width += measure_(piece.text, rowHeight);
    m.names = p->functionNames;
    m.rowHeight = rowHeight;
    m.width = width;
  }
  return LabelGap() + number + m.width;
}

// Widths from the former measure would otherwise still match by names and row height. The chip
// keeps its place until the next Sync.
void PackageLayout::SetLabelMeasure(TextMeasure measure) {
  measure_ = std::move(measure);
  measured_.clear();
}

// Needs a device; pins count from 1. A side without pins gives 0, which PlaceChip's max(0, ...)
// keeps from turning into a negative margin.
int PackageLayout::SideLabelReach(int side) const {
  int reach = 0;
  for (int pin = 1; pin <= device_->pinCount; ++pin) {
    const pinStruct* p = device_->GetPin(pin);
    if (p && static_cast<int>(p->side) == side) reach = std::max(reach, LabelReach(pin));
  }
  return reach;
}

int PackageLayout::LeastTextSize() const {
  if (printing_) return kLeastDevicePixels * kPrintScale;
  // A hair below a whole unit counts as it: 7 / 1.75 is 4, not 5.
  return std::max(1, static_cast<int>(std::ceil(kLeastDevicePixels / pixelRatio_ - 1e-6)));
}

// Half the row height is only a first value for the character width, until SetCharWidth gives the
// font's own.
void PackageLayout::SetZoom(int level) {
  zoom_ = std::clamp(level, 0, kMaxZoom);
  rowHeight_ = screenRowHeight_ = RowHeightAt(zoom_);
  charWidth_ = screenCharWidth_ = rowHeight_ / 2;
  titleHeight_ = 0;
  PlaceChip();
}

// The new limits are stored before SetRowHeight is called, because that method clamps against
// them. While printing, the screen's row height is left as it is.
void PackageLayout::SetLeastSizes(const LeastSizes& least) {
  if (least == least_) return;
  least_ = least;
  least_.rowHeight = std::clamp(least_.rowHeight, kMinFitRowHeight, RowHeightAt(kMaxZoom));
  if (!printing_ && screenRowHeight_ < least_.rowHeight) {
    SetRowHeight(least_.rowHeight);
    return;
  }
  PlaceChip();
}

void PackageLayout::SetRowHeight(int height) {
  height = std::clamp(height, least_.rowHeight, RowHeightAt(kMaxZoom));
  // Levels are taken as 3 units apart: a height 7 above level 0 gives level 2. Heights below level
  // 0 count as level 0.
  zoom_ = std::clamp((height - RowHeightAt(0)) / 3, 0, kMaxZoom);
  rowHeight_ = screenRowHeight_ = height;
  charWidth_ = screenCharWidth_ = rowHeight_ / 2;
  titleHeight_ = 0;
  PlaceChip();
}

// Returns true only when the zoom changed; `scroll` separately tells the caller that the wheel was
// turned without Ctrl and Shift.
bool PackageLayout::Wheel(bool ctrl, bool shift, bool otherKeys, int delta, bool* scroll) {
  if (scroll) *scroll = !ctrl && !shift;
  if (!ctrl || shift || otherKeys || delta == 0) return false;
  // The next level up or down from the row height shown, which may lie between two levels
  // (or below the smallest) where the view fitted the drawing.
  int level = -1;
  // Searching from the far end makes the first match the nearest level. With levels at 12, 15 and
  // 18 and 16 shown, down gives 15 and up gives 18.
  if (delta < 0)
    for (int l = kMaxZoom; l >= 0 && level < 0; --l)
      if (RowHeightAt(l) < screenRowHeight_) level = l;
  if (delta > 0)
    for (int l = 0; l <= kMaxZoom && level < 0; ++l)
      if (RowHeightAt(l) > screenRowHeight_) level = l;
  if (level < 0) return false;
  SetZoom(level);
  return true;
}

// While printing, the screen's width stays untouched, so EndPrinting can bring it back.
void PackageLayout::SetCharWidth(int width) {
  charWidth_ = std::max(1, width);
  if (!printing_) screenCharWidth_ = charWidth_;
  if (device_) Sync(device_);
}

// Paper uses the default zoom whatever the screen shows. Nothing needs saving here, as the
// screen's sizes have their own fields; Sync then places the chip for the paper font.
void PackageLayout::BeginPrinting() {
  printing_ = true;
  rowHeight_ = RowHeightAt(kDefaultZoom) * kPrintScale;
  charWidth_ = RowHeightAt(kDefaultZoom) / 2 * kPrintScale;
  if (device_) Sync(device_);
}

void PackageLayout::EndPrinting() {
  rowHeight_ = screenRowHeight_;
  charWidth_ = screenCharWidth_;
  printing_ = false;
  if (device_) Sync(device_);
}

int PackageLayout::BodyWidth() const {
  if (!device_) return 0;
  int w = device_->shortSidePins * Pitch();
  // A package with pins on the long sides only has no pin count to give its width, so it gets
  // seven rows.
  if (device_->shortSidePins == 0) w += 7 * rowHeight_;
  return w;
}

int PackageLayout::BodyHeight() const { return device_ ? device_->longSidePins * Pitch() : 0; }

PkgRect PackageLayout::ChipRect() const {
  if (!device_) return {};
  return {originX_ - 1, originY_ - 1, originX_ + BodyWidth() + 1, originY_ + BodyHeight() + 1};
}

// Sides are 0 top, 1 left, 2 bottom, 3 right, and `position` counts from the left or top end.
// Position 2 with a pitch of 12 and a gap of 1 starts 25 from the origin. Each square touches the
// body from outside.
PkgRect PackageLayout::PinRect(int pin) const {
  if (!device_) return {};
  const pinStruct* p = device_->GetPin(pin);
  if (!p) return {};
  int offset = p->position * Pitch() + Gap();
  int size = PinSize();
  PkgRect r;
  switch (p->side) {
    case 0: r.left = originX_ + offset; r.top = originY_ - size; break;
    case 1: r.left = originX_ - size; r.top = originY_ + offset; break;
    case 2: r.left = originX_ + offset; r.top = originY_ + BodyHeight(); break;
    case 3: r.left = originX_ + BodyWidth(); r.top = originY_ + offset; break;
    default: return {};
  }
  r.right = r.left + size;
  r.bottom = r.top + size;
  return r;
}

// The square together with its label, stretched away from the chip; clicks and the drawing's right
// edge are judged by this area.
PkgRect PackageLayout::PinTextRect(int pin) const {
  PkgRect r = PinRect(pin);
  if (r.left == -1 && r.right == -1) return r;
  const pinStruct* p = device_->GetPin(pin);
  int extend = LabelReach(pin);
  switch (p->side) {
    case 0: r.top -= extend; break;
    case 1: r.left -= extend; break;
    case 2: r.bottom += extend; break;
    case 3: r.right += extend; break;
  }
  return r;
}

PkgColour PackageLayout::PinColour(int pin) const {
  if (!device_) return kFreePinFill;
  if (device_->IsSupplyPin(pin)) return kSupplyPinFill;
  if (device_->IsGroundPin(pin)) return kGroundPinFill;
  return device_->GetPinSelection(pin) >= 0 ? kSelectedPinFill : kFreePinFill;
}

// Where label areas overlap, the lowest pin number wins; 0 means no pin.
int PackageLayout::HitTestPin(int x, int y) const {
  if (!device_) return 0;
  for (int pin = 1; pin <= device_->pinCount; ++pin)
    if (PinTextRect(pin).Contains(x, y)) return pin;
  return 0;
}

int PackageLayout::DrawingRight() const {
  if (!device_) return 0;
  int right = ChipRect().right;
  for (int pin = 1; pin <= device_->pinCount; ++pin) right = std::max(right, PinTextRect(pin).right);
  return right;
}

// A port pin opens the dialog even without alternative functions, since its direction can still be
// set.
bool PackageLayout::PinOpensDialog(int pin) const {
  return device_ && pin > 0 && (device_->GetPortBit(pin) != -1 || device_->HasAlternativeFunctions(pin));
}

std::string PackageLayout::TitleText() const {
  if (!device_) return std::string();
  return Fmt("Device : %s,   Package : %d%s", device_->deviceName.c_str(), device_->pinCount,
             device_->packageName.c_str());
}

// With three names and selectedFunction 1, the pieces are name, "/", name, "/", name, and only the
// second name is marked. A selection of -1 marks none. Names end at the first empty one.
std::vector<LabelPiece> PackageLayout::LabelPieces(int pin) const {
  std::vector<LabelPiece> pieces;
  if (!device_) return pieces;
  const pinStruct* p = device_->GetPin(pin);
  if (!p) return pieces;
  for (int k = 0;; ++k) {
    std::string name = device_->GetPinFunctionName(NameIndex(k), pin);
    if (name.empty()) break;
    if (k > 0) pieces.push_back({"/", false});
    pieces.push_back({name, k == p->selectedFunction});
  }
  return pieces;
}

// The start lies past the same gap and number room that LabelReach counts, so the label fits
// PinTextRect. The last two values of each placement point away from the chip.
LabelPlacement PackageLayout::LabelStart(int pin) const {
  LabelPlacement l;
  PkgRect r = PinRect(pin);
  if (!device_ || (r.left == -1 && r.right == -1)) return l;
  const pinStruct* p = device_->GetPin(pin);
  const int gap = LabelGap(), number = NumberReach(static_cast<int>(p->side));
  l.valid = true;
  switch (p->side) {
    case 0: l = {true, false, r.left, r.top - gap - number, 900, 0, -1}; break;
    case 1: l = {true, true, r.left - gap, r.top, 0, -1, 0}; break;
    case 2: l = {true, true, r.left, r.bottom + gap + number, 900, 0, 1}; break;
    case 3: l = {true, false, r.right + gap, r.top, 0, 1, 0}; break;
  }
  return l;
}

PinTable PackageLayout::Table() const {
  PinTable t;
  if (!device_) return t;
  int power = 0, used = 0;
  for (int pin = 1; pin <= device_->pinCount; ++pin) {
    if (device_->IsSupplyPin(pin) || device_->IsGroundPin(pin)) ++power;
    else if (device_->GetPinSelection(pin) >= 0) ++used;
  }
  // Without a selected function on a pin other than supply or ground, the table stays without
  // heading and rows.
  if (used == 0) return t;
  t.drawn = true;
  // With 40 pins, 4 of them power and 10 in use, this reads "10/36 used, 4 power pins".
  t.heading = Fmt("Pin list : %d/%d used, %d power pins", used, device_->pinCount - power, power);
  for (int pin = 1; pin <= device_->pinCount; ++pin) {
    // A pin with a choice of functions is listed once one is selected; a pin without a choice is
    // always listed.
    if (device_->HasAlternativeFunctions(pin) && device_->GetPinSelection(pin) < 0) continue;
    const pinStruct* p = device_->GetPin(pin);
    PinTableRow row;
    row.number = Fmt("%4d", pin);
    row.function = device_->GetSelectedFunctionName(pin);
    if (device_->GetPortBit(pin) != -1) row.direction = p->direction ? "output" : "input";
    row.comment = p->comment;
    t.rows.push_back(row);
  }
  return t;
}

std::vector<int> PackageLayout::TableColumns(const PinTable& table, int left, int charWidth,
                                            const std::function<int(const std::string&)>& width) {
  std::vector<int> x{left};
  // The last column needs no width, as nothing follows it. From left 10, a widest cell of 32 and
  // characters of 8 put the next column at 58.
  for (size_t c = 0; c + 1 < table.columns.size(); ++c) {
    int longest = width(table.columns[c]);
    for (const PinTableRow& row : table.rows) {
      const std::string* cells[3] = {&row.number, &row.function, &row.direction};
      longest = std::max(longest, width(*cells[c]));
    }
    x.push_back(x.back() + longest + 2 * charWidth);
  }
  return x;
}

int PackageLayout::ScrollHeight() const { return (device_ ? device_->pinCount : 0) * rowHeight_ + 1600; }

// ---- pin dialog ----------------------------------------------------------------------------

PinDialogModel::PinDialogModel(CDev_Parent& device, int pin) : device_(device), pin_(pin) {
  const pinStruct* p = device.GetPin(pin);
  title = Fmt("Pin%d : %s", pin, p ? p->functionNames : "");
  // Takes index 0, so list indexes run one above selectedFunction, where -1 means none selected.
  functions.push_back("Undefined");
  for (int k = 0;; ++k) {
    std::string name = device.GetPinFunctionName(NameIndex(k), pin);
    if (name.empty()) break;
    functions.push_back(name);
  }
  if (p) {
    // A pin without alternatives shows its first name; an index outside the list falls back to
    // "Undefined".
    int index = device.HasAlternativeFunctions(pin) ? p->selectedFunction + 1 : 1;
    functionIndex = index >= 0 && index < static_cast<int>(functions.size()) ? index : 0;
    directionIndex = p->direction ? 1 : 0;
    comment = p->comment;
  }
  if (device.GetPortBit(pin) != -1) {
    directionShown = true;
    // The order has to match the feature numbers of PinHasFeature and the checkValue indexes read
    // in Accept.
    const uint8_t flags[3] = {p->pullUp, p->openDrain, p->debounce};
    for (int k = 0; k < 3; ++k) {
      if (device.PinHasFeature(pin, k)) {
        checkShown[k] = true;
        checkValue[k] = flags[k] != 0;
      }
    }
  }
}

// Keeps the dialog's limit equal to the pin's, so Accept refuses a comment that is too long
// instead of letting it be cut.
static_assert(PinDialogModel::kCommentMax == kPinCommentMax);

size_t PinDialogModel::StoredBytes(const std::string& comment) { return PinCommentOnOneLine(comment).size(); }

std::string PinDialogModel::TooLongMessage(size_t bytes) {
  return Fmt("The comment takes %zu bytes; a pin keeps at most %zu (a letter such as \"\xC3\xA9\" takes 2).", bytes,
             kCommentMax);
}

// The length is checked before anything is written, so a refused comment leaves the pin as it was,
// with the reason in `problem`.
bool PinDialogModel::Accept() {
  problem.clear();
  // The comment as OK stores it, before the pin's own rule (which then has nothing to cut).
  const std::string stored = PinCommentOnOneLine(comment);
  if (stored.size() > kCommentMax) {
    problem = TooLongMessage(stored.size());
    return false;
  }
  pinStruct* p = device_.GetPin(pin_);
  if (!p) return true;
  // Undoes the constructor's shift: "Undefined" at 0 is stored as -1, the first name at 1 as 0.
  p->selectedFunction = functionIndex - 1;
  p->direction = directionIndex != 0 ? 1 : 0;
  p->pullUp = checkValue[0];
  p->openDrain = checkValue[1];
  p->debounce = checkValue[2];
  device_.SetPinComment(pin_, stored);
  return true;
}
