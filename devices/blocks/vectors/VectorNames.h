// Form: a table written as short routine names in vector order; the texts follow from the names.
// A vector table written as the routines' short names: most descriptions follow from the name, so
// a part lists its vectors in one line each instead of a routine and a text per vector. Unlike
// the slots of VectorSlots, the list is the whole table in order ("" a free vector), with nothing
// laid over it.
#pragma once

#include <initializer_list>

class CDev_Parent;

namespace common {

// Clears the table and adds one vector per name, in order. "" is an unused vector; "X" is the
// routine "INT_X()" with the text "X interrupt" (an underscore read as a space), except that
// "Ext<n>" reads "External interrupt <n>", "PCI<n>" "Pin change interrupt (P<n>)", "WDT"
// "Watch-dog timer interrupt" and "WT" "Watch timer interrupt"; "X|text" gives the text itself.
void SetVectorsByName(CDev_Parent& dev, std::initializer_list<const char*> names);

}  // namespace common
