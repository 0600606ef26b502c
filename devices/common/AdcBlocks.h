// The access functions of the A/D converters whose control register is ADCM: channel select
// and start, a busy wait on ADCM, the 12-bit result from ADCRH/ADCRL and the stop.
#pragma once

namespace common {

// Declares and writes "void ADC_start(unsigned char ch)" and "unsigned int ADC_read()" (neither
// is called from "void main()"). A left-aligned result ("0xNNN0", `alignRight` false) is
// shifted down by four bits.
void EmitAdcmStartRead(bool alignRight);

}  // namespace common
