/*
 * Holds constant tables for the parts of this family: timer triggers with their input codes, and
 * converter triggers with their register bits. It keeps no changing state.
 */
#include "devices/folvin1/FolvinBlocks.h"

namespace folvin {

namespace {

const char* const kTriggers[] = {"Clock", "EC0", "EC1", "INT0", "INT1", "INT2"};
const int kInputCodes[] = {0, 1, 2, 3, 4};

}  // namespace

// The extern declarations in the header give these constants external linkage; const alone would
// keep them local to this source.
const common::TriggerSourceTimerPart kTimerPart{kTriggers, 3, kInputCodes};

// Option n pairs with kAdcTriggerBits[n]: option 4, "Timer0 interrupt", gives 0xC0.
const char* const kAdcTriggers[8] = {"Not use",          "Ext. INT0",        "Ext. INT1",        "Ext. INT2",
                                     "Timer0 interrupt", "Timer1 interrupt", "Timer2 interrupt", "Timer3 interrupt"};
const int kAdcTriggerBits[8] = {0x00, 0x80, 0x90, 0xA0, 0xC0, 0xD0, 0xE0, 0xF0};
const char* const kClockNotes[5] = {"You have to care SCCR register.", "  bit7     : 1=WDTRCON",
                                    "  bit6,5,2 : N.C., fixed to 0", "  bit4~3   : OSC noise filter",
                                    "  bit1~0   : system clock selector"};

}  // namespace folvin
