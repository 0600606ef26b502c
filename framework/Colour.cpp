/*
 * Colours one source line by painting a table, one entry per character, in passes where a later
 * pass overwrites an earlier one. The order of the passes is therefore their priority: the comment
 * pass runs last and covers the keywords and numbers behind its marker. ColourRuns sizes the
 * table, picks the C or assembler passes and folds equal neighbours into runs. Nothing is
 * remembered between lines, so a line is coloured from its own text alone.
 */
#include "framework/Colour.h"

#include <cctype>
#include <string>

namespace {

const char* const kPreprocessor[] = {"#include", "#define", "#undef", "#if",    "#ifdef", "#ifndef",
                                     "#elif",    "#else",   "#endif", "#line",  "#error", "#pragma"};
const char* const kCKeywords[] = {"auto",     "break",  "case",     "char",   "const",   "continue", "default",
                                  "do",       "double", "else",     "enum",   "extern",  "float",    "for",
                                  "goto",     "if",     "int",      "long",   "register", "return",  "short",
                                  "signed",   "sizeof", "static",   "struct", "switch",  "typedef",  "union",
                                  "unsigned", "void",   "volatile", "while"};
const char* const kC51Keywords[] = {"_at_",  "alien",      "bdata", "bit",   "code",  "interrupt", "data",
                                    "far",   "compact",    "idata", "large", "_priority_", "pdata", "sbit",
                                    "sfr",   "sfr16",      "small", "reentrant", "_task_", "using", "xdata"};
const char* const kAsmDirectives[] = {
    "__ERROR__", "__WARNING__", "BIT",   "BSEG",   "CODE",   "CSEG",  "DATA",   "DB",    "DBIT",  "DD",    "DS",
    "DSB",       "DSD",         "DSEG",  "DSW",    "DW",     "ELSE",  "ELSEIF", "END",   "ENDIF", "ENDP",  "EQU",
    "EVEN",      "EXTERN",      "EXTRN", "IDATA",  "IF",     "ISEG",  "LABEL",  "LIT",   "NAME",  "ORG",   "PROC",
    "PUBLIC",    "RSEG",        "SBIT",  "SEGMENT", "SET",   "SFR",   "SFR16",  "USING", "XDATA", "XSEG"};
const char* const kAsmInstructions[] = {"---",  "ACALL", "ADD",  "ADDC", "AJMP", "ANL",  "CJNE", "CLR",  "CPL",
                                        "DA",   "DEC",   "DIV",  "DJNZ", "INC",  "JB",   "JBC",  "JC",   "JMP",
                                        "JNB",  "JNC",   "JNZ",  "JZ",   "LCALL", "LJMP", "MOV", "MOVC", "MOVX",
                                        "MUL",  "NOP",   "ORL",  "POP",  "PUSH", "RET",  "RETI", "RL",   "RLC",
                                        "RR",   "RRC",   "SETB", "SJMP", "SUBB", "SWAP", "XCH",  "XCHD", "XRL"};

// The cast is needed because isalnum is undefined for negative values, which a plain char above
// 0x7F can be.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// In "int printf" the text "int" is found at 0 and at 6. The second is refused because 'r' stands
// before it; in the same way "#if" is refused inside "#ifdef" for the 'd' after it.
bool IsWholeWord(std::string_view line, size_t at, size_t len) {
  if (at > 0 && IsWordChar(line[at - 1])) return false;
  if (at + len < line.size() && IsWordChar(line[at + len])) return false;
  return true;
}

void Paint(std::span<uint32_t> table, size_t from, size_t len, uint32_t colour) {
  // The second condition clips the range at the end of the table, so a table shorter than the line
  // is not overrun.
  for (size_t i = from; i < from + len && i < table.size(); ++i) table[i] = colour;
}

void PaintCommentFrom(std::string_view line, std::string_view marker, std::span<uint32_t> table) {
  size_t at = line.find(marker);
  if (at != std::string_view::npos) Paint(table, at, line.size() - at, kColourComment);
}

}  // namespace

void MarkKeywords(std::string_view line, std::span<uint32_t> table, std::span<const char* const> words,
                  uint32_t colour) {
  for (const char* w : words) {
    std::string_view word(w);
    if (word.empty()) continue;
    size_t at = line.find(word);
    while (at != std::string_view::npos) {
      if (IsWholeWord(line, at, word.size())) Paint(table, at, word.size(), colour);
      // The search goes on behind the match whether or not it was painted, so a refused hit does
      // not end the scan for later ones.
      at = line.find(word, at + word.size());
    }
  }
}

void MarkKeywordsNoCase(std::string_view line, std::span<const char* const> words, std::span<uint32_t> table,
                        uint32_t colour) {
  char lower[33], upper[33];
  for (const char* w : words) {
    size_t n = 0;
    for (; w[n] && n < 32; ++n) {
      lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(w[n])));
      upper[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[n])));
    }
    if (n == 0) continue;
    // The views carry the length n, so the two buffers need no terminating NUL.
    std::string_view lo(lower, n), up(upper, n);
    size_t from = 0;
    while (from <= line.size()) {
      // The upper-case form is looked for only when no lower-case form follows.
      size_t at = line.find(lo, from);
      if (at == std::string_view::npos) at = line.find(up, from);
      if (at == std::string_view::npos) break;
      if (IsWholeWord(line, at, n)) Paint(table, at, n, colour);
      from = at + n;
    }
  }
}

// Collects a run of hex digits and x's from a digit that does not continue a word, then paints it
// if it is all decimal or a 0x number. "0x1F" is painted; "12AB" is collected but is neither, so
// it stays as it was; in "10u" the run ends at 'u' and "10" is painted.
void MarkNumbers(std::string_view line, std::span<uint32_t> table) {
  long start = -1, end = -1;
  // The loop runs one step past the end with a NUL in place of a character, which closes a number
  // that ends the line.
  for (size_t i = 0; i <= line.size(); ++i) {
    char c = i < line.size() ? line[i] : '\0';
    bool dec = c >= '0' && c <= '9';
    if (start < 0) {
      if (dec && (i == 0 || !IsWordChar(line[i - 1]))) start = end = static_cast<long>(i);
      continue;
    }
    if (c != '\0' && (std::isxdigit(static_cast<unsigned char>(c)) || c == 'x' || c == 'X')) {
      end = static_cast<long>(i);
      continue;
    }
    std::string_view tok = line.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1));
    bool allDec = true;
    for (char t : tok) allDec = allDec && t >= '0' && t <= '9';
    // At least three characters are asked for, so a bare "0x" does not count as a number.
    bool hex = tok.size() >= 3 && tok[0] == '0' && (tok[1] == 'x' || tok[1] == 'X');
    for (size_t k = 2; hex && k < tok.size(); ++k) hex = std::isxdigit(static_cast<unsigned char>(tok[k])) != 0;
    if (allDec || hex) Paint(table, static_cast<size_t>(start), tok.size(), kColourNumber);
    start = end = -1;
    // The closing character may itself start the next number.
    if (dec && (i == 0 || !IsWordChar(line[i - 1]))) start = end = static_cast<long>(i);
  }
}

void ColorizeCSource(std::string_view line, std::span<uint32_t> table) {
  if (line.empty()) return;
  Paint(table, 0, line.size(), kColourPlain);
  MarkKeywords(line, table, kPreprocessor, kColourKeyword);
  MarkKeywords(line, table, kCKeywords, kColourKeyword);
  MarkKeywords(line, table, kC51Keywords, kColourExtension);
  MarkNumbers(line, table);
  PaintCommentFrom(line, "//", table);
}

void ColorizeAsmSource(std::string_view line, std::span<uint32_t> table) {
  if (line.empty()) return;
  Paint(table, 0, line.size(), kColourPlain);
  // There is no number pass for assembler, so digits outside a comment keep the plain colour.
  MarkKeywordsNoCase(line, kAsmDirectives, table, kColourExtension);
  MarkKeywordsNoCase(line, kAsmInstructions, table, kColourKeyword);
  PaintCommentFrom(line, ";", table);
}

std::vector<ColourRun> ColourRuns(std::string_view line, bool assembler) {
  std::vector<uint32_t> table(line.size(), kColourPlain);
  if (assembler) ColorizeAsmSource(line, table);
  else ColorizeCSource(line, table);
  std::vector<ColourRun> runs;
  for (size_t i = 0; i < table.size(); ++i) {
    // A run grows while the colour stays the same: "int a;" gives one keyword run of 3 from 0 and
    // one plain run of 3 from 3. An empty line gives no runs.
    if (!runs.empty() && runs.back().colour == table[i]) ++runs.back().length;
    else runs.push_back({static_cast<int>(i), 1, table[i]});
  }
  return runs;
}
