#include "framework/Source.h"

#include <functional>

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
    } else if (t.size() >= 3 && t.substr(t.size() - 3) == "??/") {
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

// The "}" of the block the last line of each section went to. An emitter writes a block's lines
// one after another, and walking the whole section again for each of them made generating a
// part's code quadratic in its length. The note is trusted only while the section has the size
// it was left with and the noted entry is still that block's "}".
struct LastBlock {
  std::string header;
  size_t close = 0;
  size_t size = 0;  // funcLines.size() when noted; 0 for no note
};
LastBlock lastBlocks[kSectionCount];

LastBlock* LastBlockOf(const CVirtualSrcBuf* buf) {
  std::less<const CVirtualSrcBuf*> before;
  if (before(buf, sourceSections) || !before(buf, sourceSections + kSectionCount)) return nullptr;
  return &lastBlocks[buf - sourceSections];
}

}  // namespace

int CVirtualSrcBuf::FindOrAddFunction(std::string_view header) {
  if (LastBlock* last = LastBlockOf(this);
      last && last->size == funcLines.size() && last->close < funcLines.size() && header == last->header) {
    const srcStrt& e = funcLines[last->close];
    if (e.function == header && e.line == "}") return static_cast<int>(last->close);
  }
  size_t insertAt = funcLines.size();
  bool found = false;
  size_t lastOfBlock = 0;
  bool headerIsInterrupt = ContainsInterrupt(header);
  for (size_t i = 0; i < funcLines.size(); ++i) {
    const srcStrt& e = funcLines[i];
    if (e.function == header) {
      if (e.line == "}") return static_cast<int>(i);
      found = true;
      lastOfBlock = i;
      continue;
    }
    if (found) continue;  // past our block without a "}": append after it
    bool before;
    if (headerIsInterrupt && ContainsInterrupt(e.function))
      before = LastTwo(header) < LastTwo(e.function);
    else
      before = header < std::string_view(e.function);
    if (before) {
      insertAt = i;
      break;
    }
  }
  std::string h(header);
  if (found) {
    // A block that lost its closing entries gets them back right after its last line.
    size_t at = lastOfBlock + 1;
    funcLines.insert(funcLines.begin() + static_cast<long>(at),
                     {srcStrt{h, "{"}, srcStrt{h, "}"}, srcStrt{h, ""}});
    return static_cast<int>(at + 1);
  }
  funcLines.insert(funcLines.begin() + static_cast<long>(insertAt),
                   {srcStrt{h, h}, srcStrt{h, "{"}, srcStrt{h, "}"}, srcStrt{h, ""}});
  return static_cast<int>(insertAt + 2);
}

void CVirtualSrcBuf::AddFunctionLine(std::string_view header, std::string_view line) {
  line = WithoutLineSplice(line);
  int at = FindOrAddFunction(header);
  size_t close = static_cast<size_t>(at);
  if (line != header) {
    funcLines.insert(funcLines.begin() + at, srcStrt{std::string(header), std::string(line)});
    // FindOrAddFunction gives the block's first "}"; a line put before it moves it on by one.
    if (line != "}") ++close;
  }
  if (LastBlock* last = LastBlockOf(this)) {
    last->header.assign(header);
    last->close = close;
    last->size = funcLines.size();
  }
}

void CVirtualSrcBuf::Clear() {
  lines.clear();
  funcLines.clear();
  if (LastBlock* last = LastBlockOf(this)) *last = LastBlock{};
}

void CVirtualSrcBuf::AppendText(std::string& out) const {
  for (const auto& l : lines) {
    out += l;
    out += '\n';
  }
  for (const auto& f : funcLines) {
    out += f.line;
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
  for (const auto& f : funcLines) all.push_back(f.line);
  return all;
}

std::vector<std::string> CVirtualSrcBuf::FunctionBody(std::string_view header) const {
  std::vector<std::string> body;
  bool open = false;
  for (const auto& f : funcLines) {
    if (f.function != header) continue;
    if (!open) {
      if (f.line == "{") open = true;
      continue;
    }
    if (f.line == "}") break;
    body.push_back(f.line);
  }
  return body;
}

bool CVirtualSrcBuf::HasFunction(std::string_view header) const {
  for (auto it = funcLines.rbegin(); it != funcLines.rend(); ++it)
    if (it->function == header) return true;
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
    std::string c(comment.get());
    sourceSections[SECTION_DECLARATIONS].AddLine(Fmt("%-30s\t// %s", proto.c_str(), c.c_str()));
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
      std::string c(comment.get());
      line = Fmt("\t%-16s\t// %s", st.c_str(), c.c_str());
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
      std::string c(comment.get());
      line = Fmt("\t%-16s\t// %s", st.c_str(), c.c_str());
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
