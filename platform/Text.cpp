#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <locale.h>
#include <wctype.h>

namespace {

// One C locale object for the whole run; uselocale switches only this thread, and back.
locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

class CLocaleScope {
 public:
  CLocaleScope() : old_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(old_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t old_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Parses an integer in the manner of %d/%x at text[pos]; advances pos.
bool ReadInteger(std::string_view t, size_t& pos, int base, long long& out) {
  size_t p = pos;
  while (p < t.size() && IsBlank(t[p])) ++p;
  bool neg = false;
  if (p < t.size() && (t[p] == '+' || t[p] == '-')) {
    neg = t[p] == '-';
    ++p;
  }
  if (base == 16 && p + 1 < t.size() && t[p] == '0' && (t[p + 1] == 'x' || t[p + 1] == 'X') &&
      p + 2 < t.size() && std::isxdigit(static_cast<unsigned char>(t[p + 2])))
    p += 2;
  if (base == 0) {
    base = 10;
    if (p + 1 < t.size() && t[p] == '0' && (t[p + 1] == 'x' || t[p + 1] == 'X')) {
      base = 16;
      p += 2;
    } else if (p < t.size() && t[p] == '0') {
      base = 8;
    }
  }
  size_t start = p;
  unsigned long long v = 0;
  bool overflow = false;
  while (p < t.size()) {
    int d;
    char c = t[p];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    if (d >= base) break;
    if (v > (ULLONG_MAX - d) / base) overflow = true;
    else v = v * base + d;
    ++p;
  }
  if (p == start || overflow) return false;
  if (v > static_cast<unsigned long long>(LLONG_MAX)) return false;
  out = neg ? -static_cast<long long>(v) : static_cast<long long>(v);
  pos = p;
  return true;
}

// Larger than any quantity of the program; a real read from text is never larger in magnitude.
constexpr double kLargestReal = 1e18;

// Reads a real number at `pos`, after any blanks, in the C locale and with strtod's syntax
// (decimal or hexadecimal, with an exponent). On success stores it in `out`, moves `pos` to the
// first character after it and returns true. Returns false and changes neither when no number
// starts there or when it reads as NaN or infinity ("nan", "inf", and a number beyond a double's
// range such as "1e999"): callers keep the value they had. A finite number beyond 1e18 in size
// reads as 1e18 with its sign; one too small for a double ("1e-999") reads as 0. At most 400
// characters after the blanks are looked at.
bool ReadReal(std::string_view t, size_t& pos, double& out) {
  size_t p = pos;
  while (p < t.size() && IsBlank(t[p])) ++p;
  // strtod needs a terminated buffer; numbers are short, so copy at most 400 characters.
  char buf[401];
  size_t n = std::min<size_t>(t.size() - p, 400);
  std::memcpy(buf, t.data() + p, n);
  buf[n] = 0;
  char* end = nullptr;
  double v;
  {
    CLocaleScope scope;
    errno = 0;
    v = std::strtod(buf, &end);
  }
  if (end == buf) return false;
  // NaN and infinity (also a number too large for a double, such as "1e999") are no value.
  if (!std::isfinite(v)) return false;
  // No quantity of this program comes near 1e18, and a larger value would print wider than a
  // record line may be. A larger number is still a number: read as the largest value, every
  // item clamps it to its own maximum as it does any number above its range.
  out = std::clamp(v, -kLargestReal, kLargestReal);
  pos = p + static_cast<size_t>(end - buf);
  return true;
}

}  // namespace

std::string FmtV(const char* format, va_list args) {
  CLocaleScope scope;
  char small[256];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

std::string Fmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = FmtV(format, args);
  va_end(args);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    // Item and pin names are compared on every refresh: plain letters are folded here, and only
    // other bytes go through the locale.
    if (x < 0x80 && y < 0x80) {
      const unsigned lx = (x >= 'A' && x <= 'Z') ? x + 32u : x;
      const unsigned ly = (y >= 'A' && y <= 'Z') ? y + 32u : y;
      if (lx != ly) return false;
    } else if (std::tolower(x) != std::tolower(y)) {
      return false;
    }
  }
  return true;
}

namespace {

// One character of a UTF-8 text, or one byte that does not start a well-formed character
// (a cut or overlong sequence, a surrogate, a stray continuation byte): `byte` >= 0.
struct Utf8Unit {
  char32_t code = 0;
  int byte = -1;
};

Utf8Unit NextUtf8(std::string_view s, size_t& pos) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = at(pos);
  if (lead < 0x80) {
    ++pos;
    return {lead, -1};
  }
  size_t length = 0;
  char32_t code = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1Fu, least = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0Fu, least = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07u, least = 0x10000;
  bool whole = length > 0 && pos + length <= s.size();
  for (size_t i = 1; whole && i < length; ++i) {
    whole = (at(pos + i) & 0xC0) == 0x80;
    code = (code << 6) | (at(pos + i) & 0x3Fu);
  }
  if (!whole || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++pos;
    return {0, lead};
  }
  pos += length;
  return {code, -1};
}

// A UTF-8 locale object of its own, so the desktop's locale (or none) changes nothing; null
// where the C library has none, and then only ASCII letters fold.
locale_t Utf8Locale() {
  static const locale_t loc = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
      if (locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) return l;
    return static_cast<locale_t>(nullptr);
  }();
  return loc;
}

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  // The Turkish dotted capital and dotless small i have no simple folding of their own; the
  // C library would join them to "i".
  if (c == 0x130 || c == 0x131) return c;
  const locale_t loc = Utf8Locale();
  if (!loc) return c;
  // Upper then lower joins the forms simple folding joins: final and medial sigma, long s, the
  // Kelvin sign, title-case digraphs.
  return static_cast<char32_t>(towlower_l(towupper_l(static_cast<wint_t>(c), loc), loc));
}

// How far `a` and `b` match from their starts, character by character in any letter case; false
// at the first character that differs.
bool MatchFolded(std::string_view a, std::string_view b, size_t& i, size_t& j) {
  i = j = 0;
  while (i < a.size() && j < b.size()) {
    const Utf8Unit x = NextUtf8(a, i), y = NextUtf8(b, j);
    if (x.byte >= 0 || y.byte >= 0) {
      if (x.byte != y.byte) return false;
    } else if (x.code != y.code && FoldCase(x.code) != FoldCase(y.code)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool EqualsFoldedUtf8(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  return MatchFolded(a, b, i, j) && i == a.size() && j == b.size();
}

bool StartsWithFoldedUtf8(std::string_view text, std::string_view prefix) {
  size_t i = 0, j = 0;
  return MatchFolded(text, prefix, i, j) && j == prefix.size();
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string ToLower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string ToUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

void CopyField(char* dst, size_t dstSize, std::string_view src) {
  if (dstSize == 0) return;
  size_t n = std::min(src.size(), dstSize - 1);
  // A NUL inside the source ends the text, as with a C string copy.
  const void* nul = std::memchr(src.data(), 0, n);
  if (nul) n = static_cast<size_t>(static_cast<const char*>(nul) - src.data());
  std::memcpy(dst, src.data(), n);
  std::memset(dst + n, 0, dstSize - n);
}

std::string_view Utf8Head(std::string_view s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  size_t n = maxBytes;
  // Back over the continuation bytes (10xxxxxx) of a character the cut would split, and its lead.
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

std::string_view TrimmedBlanks(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string OneLine(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s)
    if (c != '\n' && c != '\r') r.push_back(c);
  return r;
}

std::string BreaksAsBlanks(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    if (c < 0x20 || c == 0x7F) {
      r.push_back(' ');
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      r.push_back(' ');  // U+0080..U+009F, NEL among them
      ++i;
    } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      r.push_back(' ');  // U+2028, U+2029
      i += 2;
    } else {
      r.push_back(static_cast<char>(c));
    }
  }
  return r;
}

namespace {

// A character that shows as nothing, as a blank other than the space, or as a line break: C0
// and C1 controls, DEL, the other blanks, and the invisible format characters (joiners,
// direction marks, fillers, variation selectors, tags).
bool ShowsUnseen(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kUnseen[] = {
      {0x00, 0x1F},     {0x7F, 0xA0},     {0xAD, 0xAD},     {0x34F, 0x34F},     {0x61C, 0x61C},
      {0x115F, 0x1160}, {0x1680, 0x1680}, {0x17B4, 0x17B5}, {0x180B, 0x180F},   {0x2000, 0x200F},
      {0x2028, 0x202F}, {0x205F, 0x206F}, {0x2800, 0x2800}, {0x3000, 0x3000},   {0x3164, 0x3164},
      {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB},   {0x1BCA0, 0x1BCA3},
      {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
  };
  for (const auto& [first, last] : kUnseen)
    if (c >= first && c <= last) return true;
  return false;
}

}  // namespace

std::string VisibleText(std::string_view s, size_t maxBytes, bool* cut) {
  std::string out;
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t start = pos;
    const Utf8Unit unit = NextUtf8(s, pos);
    std::string piece;
    if (unit.byte >= 0) piece = Fmt("\\x{%02X}", unit.byte);
    else if (unit.code == '\\') piece = "\\\\";
    else if (unit.code == '\n') piece = "\\n";
    else if (unit.code == '\r') piece = "\\r";
    else if (unit.code == '\t') piece = "\\t";
    else if (!ShowsUnseen(unit.code)) piece = s.substr(start, pos - start);
    else if (unit.code < 0x80) piece = Fmt("\\x{%02X}", static_cast<unsigned>(unit.code));
    else piece = Fmt("\\u{%04X}", static_cast<unsigned>(unit.code));
    if (out.size() + piece.size() > maxBytes) {
      if (cut) *cut = true;
      return out;
    }
    out += piece;
  }
  if (cut) *cut = false;
  return out;
}

namespace {

thread_local ScanListener* t_scanListener = nullptr;

// A number ends at a blank, at the end of the text, or where the format itself goes on without a
// blank (a literal or a conversion right after it). Anything else right after it ("0x10" read as a
// decimal 0, "8,000,000" as 8) means the field was read only in part. The value read stands (a
// typed value reads as it always has); only a listener hears of it.
bool EndsInPart(std::string_view t, size_t pos, const char* formatAfter) {
  if (pos >= t.size() || IsBlank(t[pos])) return false;
  return *formatAfter == '\0' || IsBlank(*formatAfter);
}

// Where the word that begins at `from` ends: at the next blank or the end of the text.
size_t WordEnd(std::string_view t, size_t from) {
  while (from < t.size() && !IsBlank(t[from])) ++from;
  return from;
}

// ScanRecord's fields; `whole` when every field of the format read, `inPart` when a number among
// them was read only in part. `spans` (when given) gets where each stored field's value was read.
int ScanFields(std::string_view t, const char* format, std::initializer_list<ScanTarget> targets, bool& whole,
               bool& inPart, std::vector<std::pair<size_t, size_t>>* spans) {
  size_t pos = 0;
  int stored = 0;
  auto target = targets.begin();
  for (const char* f = format; *f; ++f) {
    if (IsBlank(*f)) {
      while (pos < t.size() && IsBlank(t[pos])) ++pos;
      continue;
    }
    if (*f != '%') {
      if (pos >= t.size() || t[pos] != *f) return stored;
      ++pos;
      continue;
    }
    ++f;
    if (*f == '%') {
      while (pos < t.size() && IsBlank(t[pos])) ++pos;
      if (pos >= t.size() || t[pos] != '%') return stored;
      ++pos;
      continue;
    }
    bool isLong = false;
    while (*f == 'l' || *f == 'h') {
      isLong = isLong || *f == 'l';
      ++f;
    }
    if (!*f || target == targets.end()) return stored;
    const ScanTarget& tg = *target;
    size_t from = pos;
    while (from < t.size() && IsBlank(t[from])) ++from;
    switch (*f) {
      case 'd': case 'i': case 'u': case 'x': case 'X': {
        int base = (*f == 'x' || *f == 'X') ? 16 : (*f == 'i' ? 0 : 10);
        long long v;
        if (!ReadInteger(t, pos, base, v)) return stored;
        inPart = inPart || EndsInPart(t, pos, f + 1);
        switch (tg.kind()) {
          case ScanTarget::kInt:
            if (v < INT_MIN || v > INT_MAX) {
              // %x of a 32-bit pattern such as FFFFFFFF is accepted as the same bits.
              if (base == 16 && v >= 0 && v <= static_cast<long long>(UINT_MAX))
                *static_cast<int*>(tg.ptr()) = static_cast<int>(static_cast<unsigned>(v));
              else
                return stored;
            } else {
              *static_cast<int*>(tg.ptr()) = static_cast<int>(v);
            }
            break;
          case ScanTarget::kUInt:
            if (v < 0 || v > static_cast<long long>(UINT_MAX)) return stored;
            *static_cast<unsigned*>(tg.ptr()) = static_cast<unsigned>(v);
            break;
          case ScanTarget::kLong:
            *static_cast<long*>(tg.ptr()) = static_cast<long>(v);
            break;
          case ScanTarget::kBool:
            if (v < INT_MIN || v > INT_MAX) return stored;
            *static_cast<bool*>(tg.ptr()) = v != 0;
            break;
          case ScanTarget::kDouble:
            *static_cast<double*>(tg.ptr()) = static_cast<double>(v);
            break;
          case ScanTarget::kFloat:
            *static_cast<float*>(tg.ptr()) = static_cast<float>(v);
            break;
          default:
            return stored;
        }
        break;
      }
      case 'f': case 'g': case 'e': case 'F': case 'G': case 'E': {
        double v;
        const size_t from = pos;
        if (!ReadReal(t, pos, v)) return stored;
        // A real in the hexadecimal form ("0x10") reads whole, but its decimal reading, the form
        // every real is written in, ends at the 'x'.
        inPart = inPart || EndsInPart(t, pos, f + 1) ||
                 t.substr(from, pos - from).find_first_of("xX") != std::string_view::npos;
        if (tg.kind() == ScanTarget::kDouble) *static_cast<double*>(tg.ptr()) = v;
        else if (tg.kind() == ScanTarget::kFloat) {
          if (std::fabs(v) > 3.4e38) return stored;
          *static_cast<float*>(tg.ptr()) = static_cast<float>(v);
        } else
          return stored;
        break;
      }
      case 's': {
        while (pos < t.size() && IsBlank(t[pos])) ++pos;
        size_t start = pos;
        while (pos < t.size() && !IsBlank(t[pos])) ++pos;
        if (pos == start || tg.kind() != ScanTarget::kString) return stored;
        *static_cast<std::string*>(tg.ptr()) = std::string(t.substr(start, pos - start));
        break;
      }
      default:
        return stored;
    }
    (void)isLong;
    if (spans) spans->emplace_back(from, pos);
    ++stored;
    ++target;
  }
  whole = true;
  return stored;
}

}  // namespace

ScanListener* ListenToScans(ScanListener* listener) { return std::exchange(t_scanListener, listener); }

void TellTextNotTakenWhole(std::string_view text) {
  if (t_scanListener) t_scanListener->FieldsUnread(text);
}

void TellTextUsed(std::string_view text, size_t kept) {
  if (t_scanListener) t_scanListener->FieldUsed(text.substr(0, kept), text);
}

void TellNothingUsed(std::string_view text) {
  if (t_scanListener) t_scanListener->NothingUsed(text);
}

int ScanRecord(std::string_view t, const char* format, std::initializer_list<ScanTarget> targets) {
  bool whole = false, inPart = false;
  if (!t_scanListener) return ScanFields(t, format, targets, whole, inPart, nullptr);
  std::vector<std::pair<size_t, size_t>> spans;
  const int stored = ScanFields(t, format, targets, whole, inPart, &spans);
  if (!whole || inPart)
    t_scanListener->FieldsUnread(t);
  else
    t_scanListener->FieldsRead(t);
  for (const auto& [from, to] : spans)
    t_scanListener->FieldUsed(t.substr(from, to - from), t.substr(from, WordEnd(t, from) - from));
  return stored;
}

namespace {

// A whole-text number that did not read is told like a record's field that did not; one that
// did, like a field stored.
bool Unread(std::string_view text) {
  if (t_scanListener) t_scanListener->FieldsUnread(text);
  return false;
}
bool Told(std::string_view text) {
  if (t_scanListener) t_scanListener->FieldUsed(TrimmedBlanks(text), TrimmedBlanks(text));
  return true;
}

// The whole text as one integer, told nothing.
bool WholeInteger(std::string_view text, long long& out) {
  size_t pos = 0;
  if (!ReadInteger(text, pos, 10, out)) return false;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos == text.size();
}

}  // namespace

bool ParseLong(std::string_view text, long long& out) {
  long long v;
  if (!WholeInteger(text, v)) return Unread(text);
  out = v;
  return Told(text);
}

bool ParseInt(std::string_view text, int& out) {
  long long v;
  if (!WholeInteger(text, v) || v < INT_MIN || v > INT_MAX) return Unread(text);
  out = static_cast<int>(v);
  return Told(text);
}

bool ParseDouble(std::string_view text, double& out) {
  size_t pos = 0;
  double v;
  if (!ReadReal(text, pos, v)) return Unread(text);
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if (pos != text.size()) return Unread(text);
  out = v;
  return Told(text);
}

bool ParseLeadingDouble(std::string_view text, double& out) {
  size_t pos = 0;
  double v;
  if (!ReadReal(text, pos, v)) return false;
  out = v;
  return true;
}

bool ParseLeadingInt(std::string_view text, int& out) {
  size_t pos = 0;
  long long v;
  if (!ReadInteger(text, pos, 10, v) || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    size_t e = end;
    if (e > start && text[e - 1] == '\r') --e;
    lines.emplace_back(text.substr(start, e - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string SizeText(uint64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  size_t u = 0;
  while (u + 1 < std::size(kUnits) && bytes >> (10 * (u + 1)) != 0) ++u;
  if (u == 0) return Fmt("%llu bytes", static_cast<unsigned long long>(bytes));
  const uint64_t unit = uint64_t{1} << (10 * u);
  uint64_t whole = bytes / unit;
  const uint64_t rest = bytes % unit;
  // Tenths, rounded up: rest < unit <= 2^60, so rest * 10 cannot overflow.
  uint64_t tenths = (rest * 10 + unit - 1) / unit;
  if (tenths == 10) {
    ++whole;
    tenths = 0;
  }
  if (tenths == 0) return Fmt("%llu %s", static_cast<unsigned long long>(whole), kUnits[u]);
  return Fmt("%llu.%llu %s", static_cast<unsigned long long>(whole), static_cast<unsigned long long>(tenths),
             kUnits[u]);
}
