#include "framework/Source.h"

#include <algorithm>

#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Device.h"
#include "platform/Host.h"

CVirtualSrcBuf sourceSections[kSectionCount];

int CVirtualSrcBuf::FindLine(std::string_view text, int start) const {
  if (start < 0) start = 0;
  for (size_t i = static_cast<size_t>(start); i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<int>(i);
  return -1;
}

namespace {

// User text (pin comments, names) ends up inside "//" comments. A line ending in a backslash, or
// in the trigraph "??/" that stands for one, would splice the next generated line into the
// comment: Keil would silently drop that statement. Such endings are cut off here, where every
// generated line passes; the stored comment keeps what was typed.
std::string_view WithoutLineSplice(std::string_view text) {
  for (;;) {
    std::string_view t = text;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    if (!t.empty() && t.back() == '\\') {
      t.remove_suffix(1);
    } else if (t.size() >= 3 && t.substr(t.size() - 3) == "?\?/") {
      t.remove_suffix(3);
    } else {
      return text;
    }
    text = t;
  }
}

}  // namespace

void CVirtualSrcBuf::AddLine(std::string_view text) {
  text = WithoutLineSplice(text);
  bool always = text.empty() || text.substr(0, 2) == "//";
  if (!always && FindLine(text, 0) != -1) return;
  if (lines.size() >= 5)
    lines.insert(lines.end() - 1, std::string(text));
  else
    lines.emplace_back(text);
}

namespace {

bool ContainsInterrupt(std::string_view s) { return s.find("interrupt") != std::string_view::npos; }

std::string_view LastTwo(std::string_view s) { return s.size() >= 2 ? s.substr(s.size() - 2) : s; }

// Blocks stand in header order; interrupt routines among themselves by the vector number that
// ends their header.
bool GoesBefore(std::string_view header, bool headerIsInterrupt, std::string_view other) {
  if (headerIsInterrupt && ContainsInterrupt(other)) return LastTwo(header) < LastTwo(other);
  return header < other;
}

}  // namespace

const std::vector<srcStrt>& FunctionLines::Entries() const {
  if (stale_) {
    entries_.clear();
    for (const Block& b : blocks_)
      for (const std::string& l : b.lines) entries_.push_back(srcStrt{b.header, l});
    stale_ = false;
  }
  return entries_;
}

size_t FunctionLines::size() const {
  size_t n = 0;
  for (const Block& b : blocks_) n += b.lines.size();
  return n;
}

size_t CVirtualSrcBuf::BlockOf(std::string_view header) {
  auto& blocks = funcLines.blocks_;
  if (lastBlock_ < blocks.size() && blocks[lastBlock_].header == header) return lastBlock_;
  size_t at = blocks.size();
  bool headerIsInterrupt = ContainsInterrupt(header);
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].header == header) return lastBlock_ = i;
    if (at == blocks.size() && GoesBefore(header, headerIsInterrupt, blocks[i].header)) at = i;
  }
  FunctionLines::Block b;
  b.header.assign(header);
  b.lines = {b.header, "{", "}", ""};
  b.close = 2;
  blocks.insert(blocks.begin() + static_cast<long>(at), std::move(b));
  funcLines.stale_ = true;
  return lastBlock_ = at;
}

int CVirtualSrcBuf::FindOrAddFunction(std::string_view header) {
  size_t block = BlockOf(header);
  size_t before = 0;
  for (size_t i = 0; i < block; ++i) before += funcLines.blocks_[i].lines.size();
  return static_cast<int>(before + funcLines.blocks_[block].close);
}

void CVirtualSrcBuf::AddFunctionLine(std::string_view header, std::string_view line) {
  line = WithoutLineSplice(line);
  FunctionLines::Block& b = funcLines.blocks_[BlockOf(header)];
  if (line == header) return;
  b.lines.insert(b.lines.begin() + static_cast<long>(b.close), std::string(line));
  // Lines go before the block's first "}"; a bare "}" becomes that first one itself.
  if (line != "}") ++b.close;
  funcLines.stale_ = true;
}

void CVirtualSrcBuf::Clear() {
  lines.clear();
  funcLines.blocks_.clear();
  funcLines.entries_.clear();
  funcLines.stale_ = false;
  lastBlock_ = 0;
}

void CVirtualSrcBuf::AppendText(std::string& out) const {
  for (const auto& l : lines) {
    out += l;
    out += '\n';
  }
  for (const auto& b : funcLines.blocks_)
    for (const auto& l : b.lines) {
      out += l;
      out += '\n';
    }
}

std::string CVirtualSrcBuf::Text() const {
  std::string s;
  AppendText(s);
  return s;
}

std::vector<std::string> CVirtualSrcBuf::AllLines() const {
  std::vector<std::string> all(lines);
  for (const auto& b : funcLines.blocks_) all.insert(all.end(), b.lines.begin(), b.lines.end());
  return all;
}

std::vector<std::string> CVirtualSrcBuf::FunctionBody(std::string_view header) const {
  for (const auto& b : funcLines.blocks_) {
    if (b.header != header) continue;
    std::vector<std::string> body;
    bool open = false;
    for (const std::string& l : b.lines) {
      if (!open) {
        if (l == "{") open = true;
        continue;
      }
      if (l == "}") break;
      body.push_back(l);
    }
    return body;
  }
  return {};
}

bool CVirtualSrcBuf::HasFunction(std::string_view header) const {
  for (const auto& b : funcLines.blocks_)
    if (b.header == header) return true;
  return false;
}

void AddSectionLine(Section section, std::string_view text) { sourceSections[section].AddLine(text); }

void AddSectionFunctionLine(std::string_view line, Section section, FuncHeader header) {
  sourceSections[section].AddFunctionLine(header.text(), line);
}

bool HasInterruptRoutine(std::string_view header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }

void ResetSourceSections() {
  for (auto& s : sourceSections) s.Clear();
  CDev_Parent* d = CurrentDevice();
  if (!d) return;
  CVirtualSrcBuf& decl = sourceSections[SECTION_DECLARATIONS];
  decl.AddLine(kRuleLine);
  decl.AddLine("// Function and global variables definition");
  decl.AddLine(kRuleLine);
  decl.AddLine("");
  decl.AddLine("");

  CVirtualSrcBuf& inc = sourceSections[SECTION_INCLUDES];
  inc.AddLine(Fmt("#include\t\"%s\"", d->headerName.c_str()));
  inc.AddLine(Fmt("#include\t\"%s\"", kHeaderFiles[0]));
  inc.AddLine("");

  CVirtualSrcBuf& mainSec = sourceSections[SECTION_MAIN];
  mainSec.AddLine(kRuleLine);
  mainSec.AddLine("// Main program routine");
  mainSec.AddLine(Fmt("// - Device name  : %s", d->deviceName.c_str()));
  mainSec.AddLine(Fmt("// - Package type : %d%s", d->pinCount, d->packageName.c_str()));
  mainSec.AddLine(Fmt("// Generated    : %s", FormatDateTime(Host().Now()).c_str()));
  mainSec.AddLine(kRuleLine);
  mainSec.AddLine("// For XDATA variable : V1.041.00 ~");
  mainSec.AddLine("#define\t\tMAIN\t1");
  mainSec.AddLine("");
  AddMainCall("cli()", "disable INT. during peripheral setting");

  CVirtualSrcBuf& intr = sourceSections[SECTION_INTERRUPTS];
  intr.AddLine(kRuleLine);
  intr.AddLine("// interrupt routines");
  intr.AddLine(kRuleLine);
  intr.AddLine("");

  CVirtualSrcBuf& per = sourceSections[SECTION_PERIPHERALS];
  per.AddLine(kRuleLine);
  per.AddLine("// peripheral setting routines");
  per.AddLine(kRuleLine);
  per.AddLine("");
}

void FinishMainFunction() {
  AddMainCall("sei()", "enable INT.");
  AddMainCall("", nullptr);
  AddMainCall(nullptr, "TODO: add your main code here");
  AddMainCall("", nullptr);
  AddSectionFunctionLine("\twhile(1);", SECTION_MAIN, FuncHeader("void main()"));
}

namespace {

// `lead`, the statement left-justified in `width` columns, a tab and the comment: what
// "%-<width>s\t// %s" gives, put together without the formatter, which every code line passes.
// Like "%s", both texts end at a NUL.
std::string StatementWithComment(std::string_view lead, std::string_view statement, size_t width,
                                 std::string_view comment) {
  statement = statement.substr(0, statement.find('\0'));
  comment = comment.substr(0, comment.find('\0'));
  std::string line;
  line.reserve(lead.size() + std::max(width, statement.size()) + 4 + comment.size());
  line += lead;
  line += statement;
  if (statement.size() < width) line.append(width - statement.size(), ' ');
  line += "\t// ";
  line += comment;
  return line;
}

std::string WithSemicolon(std::string_view s) {
  std::string r(s);
  if (r.empty() || r.back() != ';') r.push_back(';');
  return r;
}

}  // namespace

void DeclareFunction(OptText prototype, OptText comment) {
  if (!prototype || prototype.get().empty()) return;
  std::string proto = WithSemicolon(prototype.get());
  if (comment) {
    sourceSections[SECTION_DECLARATIONS].AddLine(StatementWithComment("", proto, 30, comment.get()));
  } else {
    sourceSections[SECTION_DECLARATIONS].AddLine(proto);
  }
}

void AddMainCall(OptText statement, OptText comment) {
  std::string line;
  if (statement) {
    std::string st(statement.get());
    if (!st.empty() && st.back() != ';') st.push_back(';');
    if (comment) {
      line = StatementWithComment("\t", st, 16, comment.get());
    } else {
      line = "\t" + st;
    }
  } else if (comment) {
    line = "\t// " + std::string(comment.get());
  } else {
    return;
  }
  sourceSections[SECTION_MAIN].AddFunctionLine("void main()", line);
}

void AddCodeLine(OptText comment, FuncHeader header, OptText statement) {
  std::string line;
  if (statement) {
    std::string st(statement.get());
    if (comment) {
      line = StatementWithComment("\t", st, 16, comment.get());
    } else {
      line = "\t" + st;
    }
  } else if (comment) {
    line = "\t// " + std::string(comment.get());
  }
  sourceSections[SECTION_PERIPHERALS].AddFunctionLine(header.text(), line);
}

void AddInterruptComment(FuncHeader header, OptText comment) {
  if (!comment) return;
  sourceSections[SECTION_INTERRUPTS].AddFunctionLine(header.text(), "\t// " + std::string(comment.get()));
}
