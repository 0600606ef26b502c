// Form: a table written as (vector, routine) slots; the numbers between stay free.
// A vector table written as the routines a part has, each at its vector number; the numbers
// between them are free slots.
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

}  // namespace common
