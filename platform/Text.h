// Text helpers shared by every layer: C-locale formatting and scanning, case-insensitive
// comparison, and a text that can be absent.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// printf-style formatting that always uses the C locale, whatever locale the desktop set:
// stored records and generated code must read the same on every machine.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FmtV(const char* format, va_list args);

// A text argument that may be absent. The emitters treat "absent" and "empty" differently,
// so nullptr stays distinct from "".
class OptText {
 public:
  OptText() = default;
  OptText(std::nullptr_t) {}
  OptText(const char* s) : has_(s != nullptr), text_(s ? s : "") {}
  OptText(const std::string& s) : has_(true), text_(s) {}
  OptText(std::string_view s) : has_(true), text_(s) {}
  bool has() const { return has_; }
  std::string_view get() const { return text_; }
  explicit operator bool() const { return has_; }

 private:
  bool has_ = false;
  std::string_view text_;
};

bool EqualsNoCase(std::string_view a, std::string_view b);
// Whether two names (UTF-8) are the same in any letter case, for names the engineer types or the
// file system holds: Unicode simple case folding, one character for one character ("\u00c4"
// matches "\u00e4", "\u03a3" both "\u03c3" and "\u03c2"; "\u00df" does not match "SS"), the Turkish
// dotted and dotless i matching only themselves. Bytes that are not UTF-8 match only the same
// bytes. The process's locale is not used or changed.
bool EqualsFoldedUtf8(std::string_view a, std::string_view b);
bool StartsWithFoldedUtf8(std::string_view text, std::string_view prefix);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);
// Copies at most maxLen bytes of src into a fixed char field of size maxLen+1 (always terminated).
void CopyField(char* dst, size_t dstSize, std::string_view src);
// The longest start of `s` of at most `maxBytes` bytes that does not end inside a UTF-8
// character.
std::string_view Utf8Head(std::string_view s, size_t maxBytes);
// Removes every CR and LF: texts stored as one record must never end a line early.
std::string OneLine(std::string_view s);
// The engineer's words on one line: each line break (CRLF, CR, LF, U+2028, U+2029, U+0085), tab
// and other control character (NUL, U+0001..U+001F, DEL, U+0080..U+009F) becomes one blank, so
// that words pasted from several lines stay apart, a tab draws no gap of its own, and no byte
// ends or splits the text where it is kept as a C string or a record line.
std::string BreaksAsBlanks(std::string_view s);
// Without the blanks, tabs and line ends (LF, CR) around it.
std::string_view TrimmedBlanks(std::string_view s);
// The text as a message shows it, so that the eye sees every character it holds: a line end,
// a tab or another control character, a blank other than the space and a character that shows
// as nothing (U+200B, U+FEFF) are written as escapes ("\n", "\r", "\t", "\x{01}", "\u{00A0}",
// "\u{1D173}"), a backslash as "\\", a byte that is no UTF-8 as "\x{HH}". The braces close every
// numbered escape, so the characters after it never read as more of its digits ("\u{00A0}0x20" is
// a no-break space before "0x20"). At most `maxBytes` bytes, never ending inside a character or an
// escape; `cut` (when given) tells whether the text went on.
std::string VisibleText(std::string_view s, size_t maxBytes, bool* cut = nullptr);

// One target of ScanRecord. A target is written only when its own field read correctly.
class ScanTarget {
 public:
  ScanTarget(int& v) : kind_(kInt), p_(&v) {}
  ScanTarget(unsigned& v) : kind_(kUInt), p_(&v) {}
  ScanTarget(long& v) : kind_(kLong), p_(&v) {}
  ScanTarget(double& v) : kind_(kDouble), p_(&v) {}
  ScanTarget(float& v) : kind_(kFloat), p_(&v) {}
  ScanTarget(bool& v) : kind_(kBool), p_(&v) {}  // an integer field; true when not 0
  ScanTarget(std::string& v) : kind_(kString), p_(&v) {}

  enum Kind { kInt, kUInt, kLong, kDouble, kFloat, kBool, kString };
  Kind kind() const { return kind_; }
  void* ptr() const { return p_; }

 private:
  Kind kind_;
  void* p_;
};

// Told of each text whose fields ScanRecord could not all read (one that is not a number, out of
// range, not there, or a number read only in part: directly followed by other characters, as
// "0x10" or "8,000,000" read as decimals): the working data reader listens while a device reads
// its file, so such a record counts as one that could not be read. One listener a thread at a time.
class ScanListener {
 public:
  virtual void FieldsUnread(std::string_view text) = 0;
  // Told of each text whose fields ScanRecord read, every one whole.
  virtual void FieldsRead(std::string_view) {}
  // Told of each field ScanRecord stored (and of a whole-text number read, a text a reader took):
  // `taken`, the characters read as its value, lies inside `word`, what stands there up to the
  // next blank ("9" of "9x76.5"; the same text where the field was read whole).
  virtual void FieldUsed(std::string_view /*taken*/, std::string_view /*word*/) {}
  // Told of a record's text whose fields were read but none of them kept (a channel or pin the
  // part does not have).
  virtual void NothingUsed(std::string_view) {}

 protected:
  ~ScanListener() = default;
};
// Makes `listener` (nullptr: none) the thread's listener; returns the one it replaces.
ScanListener* ListenToScans(ScanListener* listener);
// Tells the thread's listener (if any) that a record's text was not taken whole: it is longer
// than what the record keeps.
void TellTextNotTakenWhole(std::string_view text);
// Tells the thread's listener (if any) that a record's text was taken, `kept` bytes of it.
void TellTextUsed(std::string_view text, size_t kept);
// Tells the thread's listener (if any) that a reader kept none of the fields it read of a record's
// text.
void TellNothingUsed(std::string_view text);

// A safe subset of sscanf for record lines and typed values. Conversions: %d %i %u %x %X %ld
// %lf %f %g %e %s and %%; a blank in the format skips any blanks.
// Integers outside the target's range, NaN and infinity fail the field; a finite real larger
// than 1e18 in size reads as 1e18 with its sign. Scanning stops at the first field that does not
// read; fields before it are stored, later ones keep their values. Returns the fields stored.
// While a ScanListener listens (a working data file is being read), it hears of a text not read
// whole, and of each field stored (so the engineer can be told what of a record that could not be
// read whole was used all the same).
int ScanRecord(std::string_view text, const char* format, std::initializer_list<ScanTarget> targets);

// Reads a whole text as one number (leading/trailing blanks allowed; a real beyond 1e18 reads as
// 1e18). False, and the target unchanged, when the text is not a finite number in range; the
// thread's ScanListener hears of it either way, as ScanRecord tells it.
bool ParseInt(std::string_view text, int& out);
bool ParseLong(std::string_view text, long long& out);
bool ParseDouble(std::string_view text, double& out);
// Reads a number at the start of the text (like atof/strtod, trailing text ignored).
bool ParseLeadingDouble(std::string_view text, double& out);
bool ParseLeadingInt(std::string_view text, int& out);

std::vector<std::string> SplitLines(std::string_view text);  // LF and CRLF alike

// A size in the unit that reads best ("512 bytes", "64 MiB", "5.5 GiB"), a fraction rounded up, so
// a size just over a limit never reads as the limit.
std::string SizeText(uint64_t bytes);
