// The generated source in memory: five sections of free lines and function blocks, and
// the line emitters through which devices write into them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

enum Section : int {
  SECTION_DECLARATIONS = 0,  // "func_def.h"
  SECTION_INCLUDES = 1,      // head of every generated .c file
  SECTION_MAIN = 2,          // "main.c"
  SECTION_INTERRUPTS = 3,    // "interrupt.c" in multi-file mode
  SECTION_PERIPHERALS = 4,   // "peripheral.c" in multi-file mode
};
inline constexpr int kSectionCount = 5;

// A function header line such as "void ADC_init()": the key of a function block. A type of
// its own because the emitters take several texts and the header is easily swapped with one.
class FuncHeader {
 public:
  explicit FuncHeader(std::string_view text) : text_(text) {}
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

struct srcStrt {
  std::string function;  // header of the block the line belongs to
  std::string line;
};

// The function blocks of a section, in order. Each block keeps its own lines, so a line added
// to a block moves only the lines after it in that block, not the rest of the section; the
// section read as one list of (header, line) entries is put together when it is read.
class FunctionLines {
 public:
  using const_iterator = std::vector<srcStrt>::const_iterator;
  const_iterator begin() const { return Entries().begin(); }
  const_iterator end() const { return Entries().end(); }
  size_t size() const;
  bool empty() const { return blocks_.empty(); }
  const srcStrt& operator[](size_t i) const { return Entries()[i]; }
  const std::vector<srcStrt>& Entries() const;

 private:
  friend class CVirtualSrcBuf;
  struct Block {
    std::string header;
    std::vector<std::string> lines;  // the header, "{", the body, "}", ""
    size_t close = 0;                // the first "}": where the next line goes
  };
  std::vector<Block> blocks_;
  mutable std::vector<srcStrt> entries_;
  mutable bool stale_ = false;
};

class CVirtualSrcBuf {
 public:
  virtual ~CVirtualSrcBuf() = default;

  int FindLine(std::string_view text, int start) const;
  void AddLine(std::string_view text);
  int FindOrAddFunction(std::string_view header);
  void AddFunctionLine(std::string_view header, std::string_view line);
  void Clear();
  // The section as read back: free lines, then function lines, each followed by "\n".
  void AppendText(std::string& out) const;
  std::string Text() const;
  // Every line in reading order.
  std::vector<std::string> AllLines() const;
  // The body lines of one block (between "{" and "}"), empty when the block is missing.
  std::vector<std::string> FunctionBody(std::string_view header) const;
  bool HasFunction(std::string_view header) const;

  std::vector<std::string> lines;
  FunctionLines funcLines;

 private:
  // The block of that header, made in its place when missing.
  size_t BlockOf(std::string_view header);
  size_t lastBlock_ = 0;  // the block the last line went to: emitters write a block's lines in a row
};

extern CVirtualSrcBuf sourceSections[kSectionCount];

inline constexpr const char* kRuleLine = "//======================================================";

void AddSectionLine(Section section, std::string_view text);
void AddSectionFunctionLine(std::string_view line, Section section, FuncHeader header);
bool HasInterruptRoutine(std::string_view header);
void ResetSourceSections();
void FinishMainFunction();

// ---- Line emitters ---------------------------------------------------------------------
// Prototype with ';' appended when missing; "%-30s\t// %s" with a comment.
void DeclareFunction(OptText prototype, OptText comment);
// A line of "void main()": "\t%-16s\t// %s", "\t%s", or "\t// %s" without a statement.
void AddMainCall(OptText statement, OptText comment);
// A line of the named init function in the peripheral section; no ';' is added.
void AddCodeLine(OptText comment, FuncHeader header, OptText statement);
// "\t// %s" in the named interrupt routine; nothing without a comment.
void AddInterruptComment(FuncHeader header, OptText comment);
