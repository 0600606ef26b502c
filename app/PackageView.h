// The package drawing as numbers a painter uses: zoom, geometry, hit testing, colours,
// label pieces and the pin table. The Qt view (and printing, and a test image) paints from
// these; nothing here draws.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDev_Parent;

struct PkgRect {
  int left = -1, top = -1, right = -1, bottom = -1;
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  bool operator==(const PkgRect&) const = default;
};

struct PkgColour {
  uint8_t r, g, b;
  bool operator==(const PkgColour&) const = default;
};

inline constexpr PkgColour kSupplyPinFill{255, 112, 112};
inline constexpr PkgColour kGroundPinFill{176, 224, 255};
inline constexpr PkgColour kSelectedPinFill{255, 255, 0};
inline constexpr PkgColour kFreePinFill{255, 255, 255};
inline constexpr PkgColour kBodyFill{230, 230, 230};
inline constexpr PkgColour kSelectedNameColour{255, 0, 0};
inline constexpr PkgColour kTextColour{0, 0, 0};
inline constexpr PkgColour kTableColour{0, 0, 255};

// One piece of a pin label: a name or a "/" separator, drawn one after the other away from
// the pin.
struct LabelPiece {
  std::string text;
  bool selected = false;  // the pin's selected function: drawn red
};

// How a label runs from its pin, by side (0 top, 1 left, 2 bottom, 3 right).
struct LabelPlacement {
  bool valid = false;
  bool rightAligned = false;
  int x = 0, y = 0;      // start point
  int angleTenths = 0;   // 900: turned to read upwards
  int dx = 0, dy = 0;    // direction the text grows (-1, 0, 1)
};

struct PinTableRow {
  std::string number;    // "%4d"
  std::string function;
  std::string direction; // "input"/"output" for port pins, else empty
  std::string comment;
};

struct PinTable {
  bool drawn = false;    // false when no pin is used
  std::string heading;   // "Pin list : %d/%d used, %d power pins"
  std::vector<std::string> columns{"Pin#", "Function", "in/out", "Comment"};
  std::string rule = std::string(100, '-');
  std::vector<PinTableRow> rows;
};

class PackageLayout {
 public:
  static constexpr int kMaxZoom = 4;
  static constexpr int kDefaultZoom = 2;
  // The smallest row height the drawing's geometry takes: below it the pins' gaps vanish (a
  // pitch of 7 keeps one unit between two squares, one of 6 none). Where a font's line at its
  // least readable size is taller than these rows' pitch, the view's least row height is larger
  // (SetLeastSizes): on an unscaled screen the 7 pixel floor always makes it 7 or more; a
  // screen scaled up reaches this one.
  static constexpr int kMinFitRowHeight = 6;
  static constexpr int RowHeightAt(int level) { return 3 * level + 12; }
  // The distance from one pin to the next along a side: the room across a label.
  static constexpr int PitchAt(int rowHeight) { return rowHeight * 13 / 10; }
  static constexpr int kPrintScale = 5;
  // The space between a pin's square and the first name of its label, on screen; on paper it
  // grows with the drawing.
  static constexpr int kLabelGap = 4;
  // The pin table's left edge, on screen.
  static constexpr int kTableLeft = 40;
  // Column x positions of the pin table from `left`: each column as wide as its longest entry
  // (its title included) and two characters, so that no entry runs into the next column's.
  // `width` measures a text in the table's font, `charWidth` is that font's character width.
  static std::vector<int> TableColumns(const PinTable& table, int left, int charWidth,
                                       const std::function<int(const std::string&)>& width);

  // The device to draw (nullptr: none); recomputes the origin from its label lengths.
  void Sync(const CDev_Parent* device);
  const CDev_Parent* device() const { return device_; }

  int zoom() const { return zoom_; }
  int rowHeight() const { return rowHeight_; }
  int charWidth() const { return charWidth_; }
  int originX() const { return originX_; }
  int originY() const { return originY_; }

  // The mouse wheel: zooms only with exactly Ctrl held. Returns whether the zoom changed;
  // `scroll` tells whether the view scrolls as well (neither Ctrl nor Shift held).
  bool Wheel(bool ctrl, bool shift, bool otherKeys, int delta, bool* scroll = nullptr);
  void SetZoom(int level);
  // A row height between the zoom levels' or below them, as a view chooses it to fit the
  // drawing; zoom() is then the level at or below it, and the wheel steps to the next level
  // in its direction.
  void SetRowHeight(int height);
  // The width of one label character in the font the labels are drawn with, at the current
  // scale (screen or paper); the origin, the label extents and the table follow it.
  void SetCharWidth(int width);
  // The width of a piece of label text as the painter draws it in the label font of a row
  // height (on paper, of the printing scale's). Without one, a label is as wide as its
  // characters at the character width; a font whose widest character sets that width draws most
  // labels narrower than that.
  // A label is measured again only when its names or the row height changed since it was last
  // measured, or after a new measure: give a new one whenever the widths it gives change.
  using TextMeasure = std::function<int(const std::string& text, int rowHeight)>;
  void SetLabelMeasure(TextMeasure measure);
  // Pin numbers stand in their pin's square where it holds them at a readable size. Where it
  // does not, they stand beside it: just inside the chip's outline for the left and right
  // sides, and for the top and bottom between the square and the label, turned like it. The
  // view tells the room its number font needs: the widest number's length and its line.
  void SetPinNumbersInSquares(bool inSquares, int length = 0, int line = 0);
  bool PinNumbersInSquares() const { return numbersInSquares_; }
  // The room a pin's number takes; its square while the numbers stand in their squares.
  PkgRect PinNumberRect(int pin) const;
  // How far a pin's label reaches from its square, the gap included (and its number, where it
  // stands between the two); 0 for a pin not drawn.
  int LabelReach(int pin) const;
  // What the fonts in use take at their least readable size, measured by the view on the device
  // drawn on, in the current units: the smallest row height whose pitch holds a line of the label
  // font (and of the pin numbers' font), and the lines of the table's and the title's fonts. No
  // text is drawn smaller to fit: rows and lines make room for them instead.
  struct LeastSizes {
    int rowHeight = kMinFitRowHeight;
    int tableLine = 9;
    int titleLine = 9;
    bool operator==(const LeastSizes&) const = default;
  };
  // A row height set since that is below the new least rises to it.
  void SetLeastSizes(const LeastSizes& least);
  const LeastSizes& Least() const { return least_; }
  // The smallest row height a view fits the drawing to.
  int LeastRowHeight() const { return least_.rowHeight; }
  // The height of a row of the pin table: a row height, or the table font's least line.
  int TableRowHeight() const { return std::max(rowHeight_, least_.tableLine); }
  // Screen units become this many units on paper: gaps and insets grow with the drawing.
  int UnitScale() const { return printing_ ? kPrintScale : 1; }
  // No text is drawn smaller than 7 device pixels on screen, nor a digit narrower than half
  // that. The drawing's units are the window's: on a screen scaled by `ratio` (1.5 at 150 %) a
  // device pixel is 1/ratio of a unit. On paper the least size grows with the drawing.
  static constexpr int kLeastDevicePixels = 7;
  void SetPixelRatio(double ratio) { pixelRatio_ = ratio > 0 ? ratio : 1; }
  double PixelRatio() const { return pixelRatio_; }
  // The least text size in the current units, whole units (a font's pixel size) rounded up.
  int LeastTextSize() const;
  int LabelGap() const { return kLabelGap * UnitScale(); }

  // The height of the title's line (its font's ascent and descent): one and a half row
  // heights, or less where a view narrows the title to its window's width; on paper always the
  // full height. A new row height or zoom brings the full height back.
  int TitleHeight() const {
    return titleHeight_ > 0 && !printing_ ? titleHeight_ : std::max(rowHeight_ * 3 / 2, least_.titleLine);
  }
  void SetTitleHeight(int height);
  // The title's line starts a row height down; the chip and its top labels stand below it.
  int TitleBottom() const { return rowHeight_ + TitleHeight(); }

  // Printing draws in the units of the default zoom scaled by five, whatever the screen's zoom
  // (the page is then fitted to the paper); EndPrinting brings the screen's units back.
  void BeginPrinting();
  void EndPrinting();

  int Pitch() const { return PitchAt(rowHeight_); }
  int Gap() const { return static_cast<int>(static_cast<float>(Pitch()) * 0.15f); }
  int PinSize() const { return Pitch() - 2 * Gap(); }
  int BodyWidth() const;
  int BodyHeight() const;

  PkgRect ChipRect() const;
  PkgRect PinRect(int pin) const;
  // The pin's square and its label as drawn: hit testing and the room the label takes.
  PkgRect PinTextRect(int pin) const;
  PkgColour PinColour(int pin) const;
  // The first pin whose label rectangle holds the point (view coordinates); 0 for none.
  int HitTestPin(int x, int y) const;
  // The right edge of the chip and all its labels (the title and the pin table left out).
  int DrawingRight() const;
  // Whether a double click on the pin opens the pin dialog.
  bool PinOpensDialog(int pin) const;

  std::string TitleText() const;  // "Device : %s,   Package : %d%s"
  std::vector<LabelPiece> LabelPieces(int pin) const;
  LabelPlacement LabelStart(int pin) const;
  PinTable Table() const;
  // Scroll sizes set when the view opens.
  int ScrollWidth() const { return 1600; }
  int ScrollHeight() const;

 private:
  int SideLabelReach(int side) const;
  // What a number between a pin's square and its label adds to the label's reach.
  int NumberReach(int side) const;
  // The chip's origin from the longest labels on the left and on top and the title's height.
  void PlaceChip();

  const CDev_Parent* device_ = nullptr;
  TextMeasure measure_;
  // Each pin's measured label width, with the names and row height it was measured for: the
  // view asks for every label's reach several times a paint, and a label rarely changes.
  struct MeasuredLabel {
    std::string names;
    int rowHeight = -1;
    int width = 0;
  };
  mutable std::vector<MeasuredLabel> measured_;
  int zoom_ = kDefaultZoom;
  int rowHeight_ = 18, charWidth_ = 9;
  int screenRowHeight_ = 18, screenCharWidth_ = 9;
  int originX_ = 250, originY_ = 250;
  int leftReach_ = 0, topReach_ = 0;  // the longest labels' reach, as last measured
  int titleHeight_ = 0;  // 0: the full height
  LeastSizes least_;
  bool numbersInSquares_ = true;
  int numberLength_ = 0, numberLine_ = 0;
  bool printing_ = false;
  double pixelRatio_ = 1;
};
