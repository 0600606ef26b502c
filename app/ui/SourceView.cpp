#include "app/ui/SourceView.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "framework/Colour.h"
#include "framework/Refresh.h"
#include "framework/WorkData.h"
#include "platform/Text.h"
#include "app/ui/Utf8Text.h"

namespace {

QColor FromColourRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
constexpr int kColourClassProperty = QTextFormat::UserProperty + 1;
}  // namespace

QColor ShownColour(uint32_t colour, bool darkBackground) {
  if (!darkBackground) return FromColourRef(colour);
  // The same classes, lightened to read on a near-black background (contrast 4.5:1 or more).
  switch (colour) {
    case kColourKeyword: return QColor(0x6C, 0xB6, 0xFF);
    case kColourExtension: return QColor(0xD7, 0xC8, 0x5A);
    case kColourNumber: return QColor(0xFF, 0x7B, 0x72);
    case kColourComment: return QColor(0x7F, 0xC7, 0x7F);
    default: return FromColourRef(colour);
  }
}

bool IsDarkBackground(const QPalette& palette) { return palette.color(QPalette::Base).lightness() < 128; }

namespace {
// Calls `use` with each coloured run of a line and the format it is shown in.
template <class Use>
void ForEachColouredRun(const QString& text, ColourKind kind, bool dark, Use&& use) {
  if (kind == ColourKind::None) return;
  // The framework colours the UTF-8 bytes of the line; the editor counts UTF-16 units. at[b] is
  // the unit of the character byte b belongs to (past the last byte, the line's length): a
  // character of four bytes takes two units, every other one.
  const QByteArray bytes = text.toUtf8();
  std::vector<int> at;
  at.reserve(static_cast<size_t>(bytes.size()) + 1);
  int unit = 0;
  for (qsizetype b = 0; b < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[b]);
    const int n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    for (int k = 0; k < n && b < bytes.size(); ++k, ++b) at.push_back(unit);
    unit += n == 4 ? 2 : 1;
  }
  at.push_back(unit);
  for (ColourRun run : ColourRuns(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                  kind == ColourKind::Assembler)) {
    if (run.colour == kColourPlain) continue;
    const size_t from = std::min(static_cast<size_t>(run.start), at.size() - 1);
    const size_t to = std::min(static_cast<size_t>(run.start) + static_cast<size_t>(run.length), at.size() - 1);
    run.start = at[from];
    run.length = at[to] - at[from];
    QTextCharFormat format;
    format.setForeground(ShownColour(run.colour, dark));
    format.setProperty(kColourClassProperty, run.colour);
    use(run, format);
  }
}
}  // namespace

void KeywordHighlighter::highlightBlock(const QString& text) {
  ForEachColouredRun(text, kind_, IsDarkBackground(QGuiApplication::palette()),
                     [this](const ColourRun& run, const QTextCharFormat& format) {
                       setFormat(run.start, run.length, format);
                     });
}

SourceViewBase::SourceViewBase(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setUndoRedoEnabled(false);
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setBold(true);
  setFont(f);
  // Tab stops every 420 twips (7/24 inch), as the generated files were laid out for.
  setTabStopDistance(logicalDpiX() * 420.0 / 1440.0);
}

uint32_t SourceViewBase::ColourAt(int line, int column) const {
  QTextBlock block = document()->findBlockByNumber(line);
  if (!block.isValid()) return kColourPlain;
  for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
    if (column >= r.start && column < r.start + r.length) return r.format.property(kColourClassProperty).toUInt();
  }
  return kColourPlain;
}

QColor SourceViewBase::ShownColourAt(int line, int column) const {
  QTextBlock block = document()->findBlockByNumber(line);
  if (!block.isValid()) return palette().color(QPalette::Text);
  for (const QTextLayout::FormatRange& r : block.layout()->formats())
    if (column >= r.start && column < r.start + r.length) return r.format.foreground().color();
  return palette().color(QPalette::Text);
}

void SourceViewBase::changeEvent(QEvent* e) {
  QPlainTextEdit::changeEvent(e);
  // A new look recolours the text for its background.
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange)
    for (auto* h : document()->findChildren<QSyntaxHighlighter*>()) h->rehighlight();
}

QStringList SourceViewBase::Lines() const {
  QStringList out;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) out << b.text();
  if (!out.isEmpty() && out.back().isEmpty()) out.pop_back();
  return out;
}

std::unique_ptr<QTextDocument> SourceViewBase::PrintDocument() const {
  std::unique_ptr<QTextDocument> doc(document()->clone());
  QTextOption option = document()->defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc->setDefaultTextOption(option);
  // The view's colours follow the look, and a dark look's classes are pale on paper: the
  // printed text is coloured anew as on a light background.
  ColourKind kind = ColourKind::None;
  if (auto* h = document()->findChild<KeywordHighlighter*>()) kind = h->Kind();
  QTextCursor cursor(doc.get());
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    ForEachColouredRun(b.text(), kind, false, [&](const ColourRun& run, const QTextCharFormat& format) {
      cursor.setPosition(b.position() + run.start);
      cursor.setPosition(b.position() + run.start + run.length, QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(format);
    });
  return doc;
}

void SourceViewBase::Print(QPagedPaintDevice* printer) const {
  if (printer) PrintDocument()->print(printer);
}

TextFileView::TextFileView(QWidget* parent) : SourceViewBase(parent) {}

bool TextFileView::Open(const std::string& path) {
  // Through the core's reader: only a regular file is opened (a FIFO would be waited on).
  std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return false;
  QByteArray data = QByteArray::fromStdString(*text);
  data.replace("\r\n", "\n");
  path_ = path;
  delete highlighter_;
  highlighter_ = new KeywordHighlighter(document(), LibraryFileColourKind(path));
  setPlainText(QString::fromUtf8(data));
  return true;
}

GeneratedSourceView::GeneratedSourceView(std::string fileName, QWidget* parent)
    : SourceViewBase(parent), preview_(std::move(fileName)) {
  // Every generated file is coloured as C, the declarations header included.
  new KeywordHighlighter(document(), ColourKind::C);
  // The scroll area lays its children out again after every change of a scroll bar's range,
  // and raises both scroll bars each time, which repaints both bars and what lies under them.
  // A refresh that adds or removes lines changes the vertical range, but only a bar that
  // comes or goes needs the new layout: the preview asks for it then. (Where the scroll area
  // is wired differently, nothing is changed.)
  QScrollBar* bar = verticalScrollBar();
  if (disconnect(bar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()))) {
    connect(bar, &QScrollBar::rangeChanged, this, [this](int min, int max) {
      if ((min < max) == verticalBarNeeded_) return;
      verticalBarNeeded_ = min < max;
      QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    });
  }
}

void GeneratedSourceView::showEvent(QShowEvent* e) {
  SourceViewBase::showEvent(e);
  RefreshText();
}

namespace {
// The text layout drops a line's shaped glyphs once the line is laid out, and shapes it again
// at every paint; a preview draws each new line right after laying it out, so its lines keep them.
void KeepShapedGlyphs(QTextBlock block, int count) {
  for (int i = 0; i < count && block.isValid(); ++i, block = block.next()) block.layout()->setCacheEnabled(true);
}

// Lines [oldFrom, oldTo) of the shown text give way to lines [newFrom, newTo) of the new one.
struct ChangedRun {
  int oldFrom, oldTo, newFrom, newTo;
};

// The runs of lines that differ between shown[from, shownEnd) and next[from, nextEnd), in
// order, as few lines removed and added as can be (the greedy search for the shortest edit
// script). A refresh often changes a few lines here and a few there (a clock setting and the
// interrupt routine it needs): the lines between them stay as they are, with their layout
// and colouring. Where more than `limit` lines differ, the whole stretch is one run.
std::vector<ChangedRun> ChangedRuns(const std::vector<std::string>& shown, const std::vector<std::string>& next,
                                    int from, int shownEnd, int nextEnd, int limit) {
  const int n = shownEnd - from, m = nextEnd - from;
  const int offset = limit + 1;
  std::vector<int> v(static_cast<size_t>(2 * limit + 3), 0);
  // The furthest reach on each diagonal after each number of differences, to walk back.
  std::vector<std::vector<int>> reach;
  int steps = -1;
  for (int d = 0; d <= std::min(limit, n + m) && steps < 0; ++d) {
    for (int k = -d; k <= d; k += 2) {
      int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1] : v[offset + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && shown[from + x] == next[from + y]) ++x, ++y;
      v[offset + k] = x;
      if (x >= n && y >= m) {
        steps = d;
        break;
      }
    }
    reach.push_back(v);
  }
  if (steps < 0) return {{from, shownEnd, from, nextEnd}};
  // Walk back from the end, marking the lines the two texts share.
  std::vector<bool> shownKept(static_cast<size_t>(n)), nextKept(static_cast<size_t>(m));
  auto keep = [&](int x0, int y0, int x1) {
    for (int x = x0, y = y0; x < x1; ++x, ++y) shownKept[static_cast<size_t>(x)] = nextKept[static_cast<size_t>(y)] = true;
  };
  int x = n, y = m;
  for (int d = steps; d > 0; --d) {
    const std::vector<int>& before = reach[static_cast<size_t>(d - 1)];
    int k = x - y;
    bool added = k == -d || (k != d && before[offset + k - 1] < before[offset + k + 1]);
    int prevK = added ? k + 1 : k - 1;
    int prevX = before[offset + prevK];
    int midX = added ? prevX : prevX + 1;
    keep(midX, midX - k, x);
    x = prevX;
    y = prevX - prevK;
  }
  keep(0, 0, x);
  std::vector<ChangedRun> runs;
  for (int i = 0, j = 0; i < n || j < m;) {
    if (i < n && j < m && shownKept[static_cast<size_t>(i)] && nextKept[static_cast<size_t>(j)]) {
      ++i, ++j;
      continue;
    }
    ChangedRun run{from + i, from + i, from + j, from + j};
    while (i < n && !shownKept[static_cast<size_t>(i)]) ++i;
    while (j < m && !nextKept[static_cast<size_t>(j)]) ++j;
    run.oldTo = from + i;
    run.newTo = from + j;
    runs.push_back(run);
  }
  return runs;
}
}  // namespace

bool GeneratedSourceView::RefreshText() {
  if (!preview_.BuildText()) return false;
  ++rebuilds_;
  const std::vector<std::string>& next = preview_.lines();
  std::vector<std::string>& lines_ = shown_;
  if (next == lines_ && document()->blockCount() > 1) return true;

  // Only the lines that differ are rewritten, so the colouring and the layout of the rest
  // stay, and the engineer's scroll position survives the refresh.
  size_t head = 0;
  while (head < next.size() && head < lines_.size() && next[head] == lines_[head]) ++head;
  size_t tail = 0;
  while (tail < next.size() - head && tail < lines_.size() - head &&
         next[next.size() - 1 - tail] == lines_[lines_.size() - 1 - tail])
    ++tail;

  int firstVisible = verticalScrollBar()->value();
  int hscroll = horizontalScrollBar()->value();
  if (lines_.empty()) {
    QString text;
    for (const std::string& line : next) {
      text += ToQ(line);
      text += QLatin1Char('\n');
    }
    setPlainText(text);
    KeepShapedGlyphs(document()->begin(), document()->blockCount());
    lines_ = next;
    verticalScrollBar()->setValue(firstVisible);
    horizontalScrollBar()->setValue(hscroll);
    return true;
  }
  const int oldEnd = static_cast<int>(lines_.size() - tail);  // the first unchanged line after the change
  const int newEnd = static_cast<int>(next.size() - tail);
  const int bottom = viewport()->height();
  // Where the lines after the change start on screen, walking down from the first line shown
  // by the lines' heights as the paint does (asking a line far down for its place would lay out
  // every line above it); unknown when the change starts above the screen or the lines after
  // it start below it.
  auto startOf = [&](int number) -> std::optional<qreal> {
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid() || block.blockNumber() > static_cast<int>(head)) return std::nullopt;
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    for (; block.isValid() && block.blockNumber() < number && top <= bottom; block = block.next())
      top += blockBoundingRect(block).height();
    if (block.blockNumber() != number || top > bottom) return std::nullopt;
    return top;
  };
  const bool moved = next.size() != lines_.size();
  const std::optional<qreal> oldTailTop = moved ? startOf(oldEnd) : std::nullopt;

  // The text layout asks for the whole window to be repainted whenever the number of lines
  // changes. Lines above the first changed one stay where they are, so its requests are held
  // back during the edit and only the changed lines (and, when lines came or went, those
  // below them) are repainted.
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  bool blocked = layout->blockSignals(true);
  // Each line is stored as a block followed by a final empty block; lines [head, oldEnd)
  // give way to the new lines [head, newEnd), run by run from the last so that the line
  // numbers of the runs above stay. The layout takes a change to reach from its start as far
  // as the removed and the added text together and lays out every line up to there again,
  // so a run is replaced in two edits: the new lines go in after the old ones, then the old
  // ones go, and what the second edit reaches beyond its start are the new lines (as far as
  // there are more new than old) rather than unchanged ones. (In an edit a cursor is placed
  // without laying out the line it lands in.)
  const std::vector<ChangedRun> runs = ChangedRuns(lines_, next, static_cast<int>(head), oldEnd, newEnd, 64);
  auto lineStart = [this](int line) {
    QTextBlock block = document()->findBlockByNumber(line);
    return block.isValid() ? block.position() : document()->characterCount() - 1;
  };
  QTextCursor c(document());
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    const int start = lineStart(run->oldFrom);
    const int end = lineStart(run->oldTo);
    if (run->newTo > run->newFrom) {
      QString text;
      for (int i = run->newFrom; i < run->newTo; ++i) {
        text += ToQ(next[static_cast<size_t>(i)]);
        text += QLatin1Char('\n');
      }
      c.beginEditBlock();
      c.setPosition(end);
      c.insertText(text);
      c.endEditBlock();
    }
    if (end > start) {
      c.beginEditBlock();
      c.setPosition(start);
      c.setPosition(end, QTextCursor::KeepAnchor);
      c.removeSelectedText();
      c.endEditBlock();
    }
    KeepShapedGlyphs(document()->findBlockByNumber(run->oldFrom), run->newTo - run->newFrom);
  }
  layout->blockSignals(blocked);
  lines_ = next;
  emit layout->documentSizeChanged(layout->documentSize());
  verticalScrollBar()->setValue(firstVisible);
  horizontalScrollBar()->setValue(hscroll);
  if (verticalScrollBar()->value() != firstVisible || horizontalScrollBar()->value() != hscroll) {
    viewport()->update();
    return true;
  }
  int last = moved ? document()->blockCount() - 1 : newEnd - 1;
  // Lines that came or went move the lines below them on screen by whole pixels: those are
  // moved as they are drawn (their text is unchanged) and only the changed lines and the
  // room the move uncovers are drawn again.
  // Where the lines' new place is not known, nothing is moved.
  const std::optional<qreal> newTailTop = oldTailTop ? startOf(newEnd) : std::nullopt;
  if (oldTailTop && newTailTop) {
    const qreal was = *oldTailTop, now = *newTailTop;
    const qreal shift = now - was;
    if (shift == std::floor(shift)) {
      int from = static_cast<int>(std::min(was, now));
      viewport()->scroll(0, static_cast<int>(shift), QRect(0, from, viewport()->width(), bottom - from));
      last = newEnd - 1;
    }
  }
  // Lines are walked down from the first one on screen by their heights, as the paint does.
  QTextBlock block = firstVisibleBlock();
  qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
  for (; block.isValid() && block.blockNumber() <= last && top <= bottom; block = block.next()) {
    qreal height = blockBoundingRect(block).height();
    // The whole width: a shorter new line leaves the rest of the old one to be cleared.
    if (block.blockNumber() >= static_cast<int>(head))
      viewport()->update(QRect(0, static_cast<int>(top), viewport()->width(), static_cast<int>(std::ceil(height)) + 1));
    top += height;
  }
  // Below the last line, where removed lines were drawn before.
  if (moved && last == document()->blockCount() - 1 && !block.isValid() && top < bottom)
    viewport()->update(QRect(0, static_cast<int>(top), viewport()->width(), bottom - static_cast<int>(top) + 1));
  return true;
}
