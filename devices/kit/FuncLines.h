// The line forms the emitters write into one function's body, in the argument order that reads
// best where a statement and its comment are long: statement first, comment last. An absent
// text (nullptr) and an empty one stay apart, as they do in AddCodeLine.
#pragma once

#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

inline void Line(const FuncHeader& h, OptText statement, OptText comment) { AddCodeLine(comment, h, statement); }
inline void Bare(const FuncHeader& h, OptText statement) { AddCodeLine(nullptr, h, statement); }
inline void Comment(const FuncHeader& h, OptText comment) { AddCodeLine(comment, h, nullptr); }
inline void Empty(const FuncHeader& h) { AddCodeLine(nullptr, h, nullptr); }

}  // namespace common
