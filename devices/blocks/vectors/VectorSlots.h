// Form: a table written as (vector, routine, text) slots; the numbers between stay free.
// A vector table written as the routines a part has, each at its vector number; the numbers
// between them are free slots. Unlike the name list of VectorNames, a family's slots and a part's
// own can be laid over each other by number, and every text is written out.
#pragma once

#include <span>

class CDev_Parent;

namespace common {

struct VectorSlot {
  int vector;
  const char* routine;
  const char* comment;
};

// Clears the table and lays out vectors 0 .. count - 1: a listed one with its routine and
// comment, any other one free.
void SetVectorTable(CDev_Parent& dev, int count, std::span<const VectorSlot> slots);
// The same over the slots a family of parts shares and the part's `own`: at each number a slot
// of `own` first (the last one listed), else a shared one.
void SetVectorTable(CDev_Parent& dev, int count, std::span<const VectorSlot> shared, std::span<const VectorSlot> own);

}  // namespace common
