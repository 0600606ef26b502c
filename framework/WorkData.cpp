#include "framework/WorkData.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "platform/Text.h"

namespace fs = std::filesystem;

std::optional<CDataReader> CDataReader::Open(const std::string& path) {
  if (path.empty()) return std::nullopt;
  auto text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  return FromText(*text);
}

CDataReader CDataReader::FromText(std::string_view text) {
  CDataReader r;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A long line arrives in pieces, as through a fixed line buffer.
    if (line.empty()) r.lines_.emplace_back();
    for (size_t p = 0; p < line.size(); p += kMaxPiece) r.lines_.emplace_back(line.substr(p, kMaxPiece));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return r;
}

bool CDataReader::Holds(std::string_view line, std::string_view tag) { return StartsWithNoCase(line, tag); }

std::optional<std::string_view> CDataReader::FindFirst(std::string_view tag) const {
  for (const std::string& line : lines_)
    if (Holds(line, tag)) return std::string_view(line).substr(tag.size());
  return std::nullopt;
}

void CDataWriter::Line(std::string_view text) {
  text_.append(text);
  text_.push_back('\n');
}

void CDataWriter::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  text_ += FmtV(format, args);
  va_end(args);
}

bool CDataWriter::Commit(const std::string& path) const { return WriteFileAtomically(path, text_); }

bool WriteFileAtomically(const std::string& path, std::string_view text) {
  if (path.empty()) return false;
  fs::path target(path);
  fs::path tmp = target;
  tmp += Fmt(".tmp%ld", static_cast<long>(getpid()));
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  std::error_code ec;
  if (ok) {
    fs::rename(tmp, target, ec);
    ok = !ec;
  }
  if (!ok) fs::remove(tmp, ec);
  return ok;
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return std::nullopt;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string out;
  char buf[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (out.size() + n > maxBytes) {
      ok = false;
      break;
    }
    out.append(buf, n);
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  if (!ok) return std::nullopt;
  return out;
}
