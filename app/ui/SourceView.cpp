#include "app/ui/SourceView.h"

#include <QFile>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "framework/Colour.h"
#include "framework/Refresh.h"
#include "platform/Text.h"

namespace {
QString ToQ(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

QColor FromColourRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
}  // namespace

void KeywordHighlighter::highlightBlock(const QString& text) {
  if (kind_ == ColourKind::None) return;
  // Library and generated text is 8-bit; Latin-1 keeps one character per byte so the
  // framework's columns are the editor's columns.
  QByteArray bytes = text.toLatin1();
  for (const ColourRun& run : ColourRuns(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                         kind_ == ColourKind::Assembler)) {
    if (run.colour == kColourPlain) continue;
    setFormat(run.start, run.length, FromColourRef(run.colour));
  }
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
    if (column >= r.start && column < r.start + r.length) {
      QColor c = r.format.foreground().color();
      return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
             (static_cast<uint32_t>(c.blue()) << 16);
    }
  }
  return kColourPlain;
}

QStringList SourceViewBase::Lines() const {
  QStringList out;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) out << b.text();
  if (!out.isEmpty() && out.back().isEmpty()) out.pop_back();
  return out;
}

TextFileView::TextFileView(QWidget* parent) : SourceViewBase(parent) {}

bool TextFileView::Open(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray data = f.readAll();
  data.replace("\r\n", "\n");
  path_ = path;
  delete highlighter_;
  highlighter_ = new KeywordHighlighter(document(), LibraryFileColourKind(path));
  setPlainText(QString::fromLatin1(data));
  return true;
}

GeneratedSourceView::GeneratedSourceView(std::string fileName, QWidget* parent)
    : SourceViewBase(parent), preview_(std::move(fileName)) {
  // Every generated file is coloured as C, the declarations header included.
  new KeywordHighlighter(document(), ColourKind::C);
}

void GeneratedSourceView::showEvent(QShowEvent* e) {
  SourceViewBase::showEvent(e);
  RefreshText();
}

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
  QString middle;
  for (size_t i = head; i < next.size() - tail; ++i) {
    middle += ToQ(next[i]);
    middle += QLatin1Char('\n');
  }
  if (lines_.empty()) {
    setPlainText(middle);
  } else {
    // Each line is stored as a block followed by a final empty block; replace lines
    // [head, lines_.size() - tail) with the new middle.
    QTextCursor c(document());
    c.beginEditBlock();
    QTextBlock from = document()->findBlockByNumber(static_cast<int>(head));
    QTextBlock to = document()->findBlockByNumber(static_cast<int>(lines_.size() - tail));
    c.setPosition(from.position());
    c.setPosition(to.isValid() ? to.position() : document()->characterCount() - 1, QTextCursor::KeepAnchor);
    c.insertText(middle);
    c.endEditBlock();
  }
  lines_ = next;
  verticalScrollBar()->setValue(firstVisible);
  horizontalScrollBar()->setValue(hscroll);
  return true;
}
