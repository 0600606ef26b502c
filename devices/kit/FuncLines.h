// The line forms the emitters write into one function's body, in the argument order that reads
// best where a statement and its comment are long: statement first, comment last.
#pragma once

#include <string>

#include "framework/Source.h"

namespace common {

inline void Line(const FuncHeader& h, const std::string& statement, const std::string& comment) {
  AddCodeLine(comment, h, statement);
}
inline void Bare(const FuncHeader& h, const std::string& statement) { AddCodeLine(nullptr, h, statement); }
inline void Comment(const FuncHeader& h, const std::string& comment) { AddCodeLine(comment, h, nullptr); }
inline void Empty(const FuncHeader& h) { AddCodeLine(nullptr, h, nullptr); }

}  // namespace common
