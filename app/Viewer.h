// What the two viewers show: the generated-file preview's lines (the file writer's assembly)
// and the colouring kind of a library file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class ColourKind { None = 0, C = 1, Assembler = 2 };

// By the text after the last "." of the path (the whole path without one), any letter case:
// "c"/"h" C, "a51"/"asm" assembler, else none.
ColourKind LibraryFileColourKind(std::string_view path);

// The preview of one generated file. It rebuilds only when the refresh marked its file as
// changed, or when it is still empty, as a new window is.
class GeneratedPreview {
 public:
  explicit GeneratedPreview(std::string fileName) : name_(std::move(fileName)) {}
  // True when the lines were rebuilt (the view then rewrites its text); clears the file's
  // SourceChanged flag. False for a name that is no generated file.
  bool BuildText();
  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::vector<std::string> lines_;
};
