// Read-only, keyword-coloured text windows: the preview of a generated file and a file of
// the device library.
#pragma once

#include <QPlainTextEdit>
#include <QSyntaxHighlighter>

#include <memory>
#include <string>
#include <vector>

#include "app/Viewer.h"

// Colours each line with the framework's keyword colouring.
class KeywordHighlighter : public QSyntaxHighlighter {
 public:
  KeywordHighlighter(QTextDocument* doc, ColourKind kind) : QSyntaxHighlighter(doc), kind_(kind) {}
  ColourKind Kind() const { return kind_; }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  ColourKind kind_;
};

// The colour a colour class (0x00BBGGRR) is shown in, on a light or a dark background.
QColor ShownColour(uint32_t colour, bool darkBackground);
bool IsDarkBackground(const QPalette& palette);

class QPagedPaintDevice;

class SourceViewBase : public QPlainTextEdit {
 public:
  explicit SourceViewBase(QWidget* parent);
  // The colour the framework gave character `column` of line `line` (0x00BBGGRR), for tests.
  uint32_t ColourAt(int line, int column) const;
  // The colour that character is painted in, as the look's background asks.
  QColor ShownColourAt(int line, int column) const;
  QStringList Lines() const;
  // Prints on paper colours whatever the look (the colour classes as on a light background,
  // plain text black) and wraps lines longer than the page inside its margins.
  void Print(QPagedPaintDevice* printer) const;
  // The document Print prints.
  std::unique_ptr<QTextDocument> PrintDocument() const;

 protected:
  void changeEvent(QEvent* e) override;
};

// A file of the device library, read once when opened.
class TextFileView : public SourceViewBase {
 public:
  explicit TextFileView(QWidget* parent = nullptr);
  bool Open(const std::string& path);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  KeywordHighlighter* highlighter_ = nullptr;
};

// The preview of one generated file: the shell's preview, which holds the file writer's
// assembly and rebuilds only when the refresh marked its file as changed.
class GeneratedSourceView : public SourceViewBase {
 public:
  explicit GeneratedSourceView(std::string fileName, QWidget* parent = nullptr);
  const std::string& FileName() const { return preview_.name(); }
  // Rebuilds when its changed flag is set or it has never been filled; true when it did.
  // Keeps the first visible line.
  bool RefreshText();
  int RebuildCount() const { return rebuilds_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  GeneratedPreview preview_;
  std::vector<std::string> shown_;
  int rebuilds_ = 0;
  bool verticalBarNeeded_ = false;
};
