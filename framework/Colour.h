// Keyword colouring of one line of C or A51 assembler source: one colour per character,
// in the 0x00BBGGRR form.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

inline constexpr uint32_t kColourPlain = 0;
inline constexpr uint32_t kColourKeyword = 0xFF0000;    // blue
inline constexpr uint32_t kColourExtension = 0x008080;  // olive
inline constexpr uint32_t kColourNumber = 0x0000FF;     // red
inline constexpr uint32_t kColourComment = 0x617131;    // green

// `table` must hold at least one entry per character of the line.
void ColorizeCSource(std::string_view line, std::span<uint32_t> table);
void ColorizeAsmSource(std::string_view line, std::span<uint32_t> table);
void MarkKeywords(std::string_view line, std::span<uint32_t> table, std::span<const char* const> words,
                  uint32_t colour);
void MarkKeywordsNoCase(std::string_view line, std::span<const char* const> words, std::span<uint32_t> table,
                        uint32_t colour);
void MarkNumbers(std::string_view line, std::span<uint32_t> table);

// Runs of one colour, for views that paint by run.
struct ColourRun {
  int start;
  int length;
  uint32_t colour;
};
std::vector<ColourRun> ColourRuns(std::string_view line, bool assembler);
