// Read-only, keyword-coloured text windows: the preview of a generated file and a file of
// the device library.
#pragma once

#include <QPlainTextEdit>
#include <QSyntaxHighlighter>

#include <functional>
#include <string>
#include <vector>

enum class Colouring { None, C, Assembler };

// Colours each line with the framework's keyword colouring.
class KeywordHighlighter : public QSyntaxHighlighter {
 public:
  KeywordHighlighter(QTextDocument* doc, Colouring kind) : QSyntaxHighlighter(doc), kind_(kind) {}
  Colouring Kind() const { return kind_; }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  Colouring kind_;
};

// The colouring a library file gets from its extension (any letter case): "c"/"h" C,
// "a51"/"asm" assembler, anything else none.
Colouring ColouringForPath(const std::string& path);

class SourceViewBase : public QPlainTextEdit {
 public:
  explicit SourceViewBase(QWidget* parent);
  // The colour the framework gave character `column` of line `line` (0x00BBGGRR), for tests.
  uint32_t ColourAt(int line, int column) const;
  QStringList Lines() const;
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

// The preview of one generated file. Its text comes from `provider`, the same assembly the
// file writer uses; it rebuilds only when the refresh marked its file as changed.
class GeneratedSourceView : public SourceViewBase {
 public:
  using Provider = std::function<std::vector<std::string>(const std::string& fileName)>;
  GeneratedSourceView(std::string fileName, Provider provider, QWidget* parent = nullptr);
  const std::string& FileName() const { return fileName_; }
  // Rebuilds when its changed flag is set or it has never been filled; true when it did.
  // Keeps the first visible line.
  bool RefreshText();
  int RebuildCount() const { return rebuilds_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::string fileName_;
  Provider provider_;
  std::vector<std::string> lines_;
  bool filled_ = false;
  int rebuilds_ = 0;
};

// Index of a generated file in the changed flags ("func_def.h" 0, "main.c" 1, "interrupt.c" 2,
// "peripheral.c" 3), -1 for any other name.
int GeneratedFileKind(const std::string& fileName);
