/*
 * Supplies the interrupt vector table of a family of parts by joining a fixed list of common slots
 * with the slots each part passes in.
 */
#include "devices/blocks/vectors/UsiTimerVectors.h"

namespace common {

namespace {

// Slots 2 to 5, 7 and 19 are absent here, which leaves them to the part's own list.
constexpr VectorSlot kShared[] = {
    {0, "INT_Ext10()", "External interrupt 10"},
    {1, "INT_Ext11()", "External interrupt 11"},
    {6, "INT_Ext8()", "External interrupt 8"},
    {8, "INT_USI0_I2C()", "USI0 I2C interrupt"},
    {9, "INT_USI0_Rx()", "USI0 Rx interrupt"},
    {10, "INT_USI0_Tx()", "USI0 Tx interrupt"},
    {11, "INT_Ext12()", "External interrupt 12"},
    {12, "INT_Timer0_OVF()", "Timer0 overflow interrupt"},
    {13, "INT_Timer0()", "Timer0 interrupt"},
    {14, "INT_Timer1()", "Timer1 interrupt"},
    {15, "INT_Timer2()", "Timer2 interrupt"},
    {16, "INT_Timer3()", "Timer3 interrupt"},
    {17, "INT_Timer4_5()", "Timer4, 5 interrupt"},
    {18, "INT_ADC()", "ADC interrupt"},
    {20, "INT_WT()", "Watch timer interrupt"},
    {21, "INT_WDT()", "Watch-dog timer interrupt"},
    {22, "INT_BIT()", "BIT interrupt"},
    {23, "INT_LVI()", "LVI interrupt"},
};

}  // namespace

// The size 24 covers slots 0 to 23, the highest in the shared list.
void SetUsiTimerVectors(CDev_Parent& dev, std::span<const VectorSlot> own) { SetVectorTable(dev, 24, kShared, own); }

}  // namespace common
