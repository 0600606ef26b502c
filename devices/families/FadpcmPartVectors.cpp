/*
 * Registers the interrupt routines of the part and writes, into those that serve several sources,
 * the lines that test and clear each source's flag. The tables are named after vector numbers, and
 * FadpcmPartVectorFlags maps a number to its table. EmitFlagClears looks up the routine by the
 * same number, so the vectors have to be added before it runs. Moving an AddVector call without
 * renumbering the tables would put flag clears into the wrong routine.
 */
#include "devices/families/FadpcmPartVectors.h"

#include <string>
#include <string_view>

#include "framework/Device.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

namespace {

// The shared vectors clear the flag of whichever source raised them.
const FlagClear k5[] = {{"EIFLAG0", 0x80, "Ext. INT7"}, {"EIFLAG0", 0x40, "Ext. INT6"},
                        {"EIFLAG0", 0x20, "Ext. INT5"}, {"EIFLAG0", 0x10, "Ext. INT4"},
                        {"EIFLAG0", 0x08, "Ext. INT3"}, {"EIFLAG0", 0x04, "Ext. INT2"},
                        {"EIFLAG0", 0x02, "Ext. INT1"}, {"EIFLAG0", 0x01, "Ext. INT0"}};
// Timer n has its match flag at bit 2n and its overflow flag at bit 2n + 1, so timer 1 uses 0x04
// and 0x08. This differs from TINTCR, where the match enables sit together above the overflow
// enables.
const FlagClear k12[] = {{"TIFLAG", 0x20, "Timer2 Overflow INT"}, {"TIFLAG", 0x10, "Timer2 Match INT"},
                         {"TIFLAG", 0x08, "Timer1 Overflow INT"}, {"TIFLAG", 0x04, "Timer1 Match INT"},
                         {"TIFLAG", 0x02, "Timer0 Overflow INT"}, {"TIFLAG", 0x01, "Timer0 Match INT"}};
// EIFLAG1 is divided among vectors 13, 14 and 16. Each table names only its own bits, so one
// routine leaves the flags of the others pending.
const FlagClear k13[] = {{"EIFLAG1", 0x40, "TImer6 INT"}, {"EIFLAG1", 0x20, "TImer5 INT"},
                         {"EIFLAG1", 0x10, "TImer4 INT"}, {"EIFLAG1", 0x08, "TImer3 INT"}};
// The T8ISR bits 7 to 3 line up with the mask bits that the init function of timer 8 lists for
// T8MSK.
const FlagClear k14[] = {{"EIFLAG1", 0x80, "TImer7 INT"}, {"PGIFLAG", 0x04, "Emengency Stop INT"},
                         {"T8ISR", 0x80, "IOVR"},         {"T8ISR", 0x40, "IBTM"},
                         {"T8ISR", 0x20, "ICMA"},         {"T8ISR", 0x10, "ICMB"},
                         {"T8ISR", 0x08, "ICMC"}};
const FlagClear k15[] = {{"FAFLAG", 0x08, "Voice prompt end INT"},
                         {"FAFLAG", 0x04, "Voice prompt table data receive end INT"},
                         {"FAFLAG", 0x02, "FADPCM decoder FIFO empty INT"},
                         {"FAFLAG", 0x01, "FADPCM decoder match INT"},
                         {"DACCR", 0x40, "DAC INT"}};
const FlagClear k16[] = {{"EIFLAG1", 0x04, "Ext. INT18"}, {"EIFLAG1", 0x02, "Ext. INT9"},
                         {"EIFLAG1", 0x01, "Ext. INT8"}};
// PGIFLAG is split as well: its bit 0x04, the emergency stop, belongs to vector 14.
const FlagClear k20[] = {{"WTCR", 0x10, "Watch Timer INT"}, {"PGIFLAG", 0x08, "PWM Overflow INT"},
                         {"PGIFLAG", 0x02, "Shot Stop INT"}, {"PGIFLAG", 0x01, "TRIG INT"}};
const FlagClear k22[] = {{"BITCR", 0x80, "BIT INT"}, {"WDTCR", 0x01, "Watch Dog TImer INT"},
                         {"ADCCRH", 0x40, "ADC INT"}, {"SINTCR", 0x01, "SP Overflow INT"}};
// External interrupt n has bit n - 10 here, so 13 is 0x08. Interrupts 10 to 17 are the capture
// inputs of timers 0 to 7; that of timer 8, number 18, is on vector 16.
const FlagClear k23[] = {{"EIFLAG2", 0x80, "Ext. INT17"}, {"EIFLAG2", 0x40, "Ext. INT16"},
                         {"EIFLAG2", 0x20, "Ext. INT15"}, {"EIFLAG2", 0x10, "Ext. INT14"},
                         {"EIFLAG2", 0x08, "Ext. INT13"}, {"EIFLAG2", 0x04, "Ext. INT12"},
                         {"EIFLAG2", 0x02, "Ext. INT11"}, {"EIFLAG2", 0x01, "Ext. INT10"}};

}  // namespace

// The order of the calls matters: counted from 0, the positions agree with the numbers used in
// FadpcmPartVectorFlags, such as 5 for INT_Ext0_7 and 23 for INT_Ext10_17. The caller supplies the
// routine at position 21.
void AddFadpcmPartVectors(CDev_Parent& dev, const char* ext21Routine, const char* ext21Text) {
  dev.AddVector("INT_UART2_Tx()", "UART2 Tx interrupt");
  dev.AddVector("INT_UART3_Tx()", "UART3 Tx interrupt");
  dev.AddVector("INT_UART4_Tx()", "UART4 Tx interrupt");
  dev.AddVector("INT_USI1_Rx()", "USI1 Rx interrupt");
  dev.AddVector("INT_USI1_Tx_I2C()", "USI1 Tx/I2C interrupt");
  dev.AddVector("INT_Ext0_7()", "External interrupt 0 ~ 7");
  dev.AddVector("INT_UART2_Rx()", "UART2 Rx interrupt");
  dev.AddVector("INT_UART3_Rx()", "UART3 Rx interrupt");
  dev.AddVector("INT_UART4_Rx()", "UART4 Rx interrupt");
  dev.AddVector("INT_USI0_Rx()", "USI0 Rx interrupt");
  dev.AddVector("INT_USI0_Tx_I2C()", "USI0 Tx/I2C interrupt");
  dev.AddVector("INT_SPI2_Rx_FIFO_full()", "SPI2 Rx FIFO Full interrupt");
  dev.AddVector("INT_Timer0_2()", "Timer0 ~ 2 match interrupt");
  dev.AddVector("INT_Timer3_6()", "Timer3 ~ 6 match interrupt");
  dev.AddVector("INT_Timer7_8_EmergencyStop()", "Timer7 ~ 8, Emergency Stop interrupt");
  dev.AddVector("INT_FADPCM_DAC()", "FADPCM Decoder, DAC interrupt");
  dev.AddVector("INT_Ext8_9_18()", "External interrupt 8,9,18");
  dev.AddVector("INT_SPI2_Tx_FIFO_empty()", "SPI2 Tx FIFO Emptyinterrupt");
  dev.AddVector("INT_SPI2()", "SPI2 interrupt");
  dev.AddVector("INT_SPI3()", "SPI3 interrupt");
  dev.AddVector("INT_WT_PWM_ShotStop_Trig()", "Watch timer, PWM, Shot Stop, TRIG interrupt");
  dev.AddVector(ext21Routine, ext21Text);
  dev.AddVector("INT_BIT_WDT_ADC_SPoverflow()", "BIT, WDT, ADC, SP overflow interrupt");
  dev.AddVector("INT_Ext10_17()", "External interrupt 10 ~ 17");
}

// The span points at constant tables that live as long as the program, so it may be kept. Other
// vectors get an empty span, for which EmitFlagClears writes nothing.
std::span<const FlagClear> FadpcmPartVectorFlags(int vector) {
  switch (vector) {
    case 5: return k5;
    case 12: return k12;
    case 13: return k13;
    case 14: return k14;
    case 15: return k15;
    case 16: return k16;
    case 20: return k20;
    case 22: return k22;
    case 23: return k23;
    default: return {};
  }
}

void EmitFlagClears(CDev_Parent& dev, int vector, std::span<const FlagClear> flags) {
  if (flags.empty()) return;
  const std::string header = dev.GetInterruptRoutineHeader(vector);
  for (const FlagClear& c : flags) {
    // T8ISR is cleared by writing its other bits.
    const char* op = std::string_view(c.reg) == "T8ISR" ? " = ~0x" : " &= ~0x";
    // Mask 0x80 of EIFLAG0 gives "if (EIFLAG0 & 0x80) EIFLAG0 &= ~0x80;", while the same mask of
    // T8ISR gives a plain assignment of ~0x80.
    AddSectionFunctionLine(Fmt("\tif (%s & 0x%02X) %s%s%02X;\t// clear %s", c.reg, c.mask, c.reg, op, c.mask, c.text),
                           SECTION_INTERRUPTS, FuncHeader(header));
  }
}

}  // namespace common
