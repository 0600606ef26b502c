// Form: ADC_start/ADC_read alone, for the ADCM (ADCRH/ADCRL) and ADCCRL (ADCDRH/ADCDRL) converters.
// The service functions of the A/D converters: ADC_start selects the channel and starts a
// conversion, ADC_read waits on the busy bit, reads the result and shifts a left-aligned one
// down. Two register forms exist: ADCM (with ADCRH/ADCRL, and a stop line) and ADCCRL (with
// ADCDRH/ADCDRL). Device folders of several families write them letter for letter alike; only
// the line between the declaration and the busy wait differs.
#pragma once

namespace common {

// What stands between "unsigned int adcVal;" and the busy wait in ADC_read.
enum class AdcReadSpacer {
  EmptyStatement,  // a line holding only the indenting tab
  EmptyLine,       // an empty line
};

// Declares and fills "void ADC_start(unsigned char ch)" and "unsigned int ADC_read()" (neither
// is called from "void main()"). `alignRight`: the result is right-aligned ("0x0NNN"), so
// ADC_read does not shift it.
void EmitAdcmStartRead(bool alignRight, AdcReadSpacer spacer = AdcReadSpacer::EmptyStatement);
// "void ADC_start(unsigned char ch)" of the ADCM form alone, for a part that reads its result
// otherwise.
void EmitAdcmStart();
void EmitAdccrlStartRead(bool alignRight, AdcReadSpacer spacer = AdcReadSpacer::EmptyStatement);
// The same for a converter whose left-aligned result ADC_read shifts down by `leftAlignShift`
// bits (4 for 12 bits, 6 for 10 bits).
void EmitAdccrlStartRead(bool alignRight, AdcReadSpacer spacer, int leftAlignShift);

}  // namespace common
