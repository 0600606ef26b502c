// The option lists and search constants that the parts with a FADPCM decoder share item by item:
// converter triggers, external interrupt, FADPCM, I2C, LCD, PWMout, SPI,
// timer, UART, watch-dog and watch timer choices, the timer prescalers and the period floors,
// and the text of the SP overflow watch value.
#pragma once

#include <string>

#include "platform/Text.h"

namespace common::fadpcm_part {

// "Watch value" of the "SP overflow" group: while shown, the value the watch registers take
// (four digits with the 16-bit watch, else the low byte). While the interrupt is off the item is
// hidden and holds the whole 16-bit value, so the grid builder and every refresh write the same
// text and a reopened project shows what was there before saving.
inline std::string SpWatchText(bool interrupt, bool watch16, int value) {
  if (interrupt && !watch16) return Fmt("0x%02X", value & 0xFF);
  return Fmt("0x%04X", value & 0xFFFF);
}

inline constexpr const char* kAdcTrigger[] = {"ADST",
                                              "Timer 3 match signal",
                                              "Timer 4 match signal",
                                              "Timer 5 match signal",
                                              "Timer 8 overflow signal",
                                              "Timer 8A match signal",
                                              "Timer 8B match signal",
                                              "Timer 8C match signal"};
inline constexpr const char* kDetection[] = {"edge RISING", "edge FALLING", "edge BOTH"};
inline constexpr const char* kDecoderClock[] = {"fx/16", "fx/8", "fx/4", "fx/2"};
inline constexpr const char* kMode[] = {"Slave", "Master"};
inline constexpr const char* kBiasResistor[] = {"High", "Low", "Mid", "Highest"};
inline constexpr const char* kDutyBias[] = {"1/8, 1/4", "1/6, 1/4", "1/5, 1/3", "1/4, 1/3",
                                            "1/3, 1/3", "1/3, 1/2", "1/2, 1/2"};
inline constexpr int kDutyDivisor[] = {8, 6, 5, 4, 3, 3, 2};
inline constexpr const char* kLcdFreq[] = {"WT_in / 256", "WT_in / 128", "WT_in / 64", "WT_in / 32"};
inline constexpr int kLcdDivider[] = {256, 128, 64, 32};
inline constexpr const char* kBiasTime[] = {"1 : 63", "2 : 62", "3 : 61", "4 : 60",
                                            "5 : 59", "6 : 58", "7 : 57", "8 : 56"};
inline constexpr const char* kExtsp[] = {"Disable", "Shot stop", "Emergency stop"};
inline constexpr const char* kPwmClock[] = {"fx/128", "fx/64", "fx/32", "fx/16", "fx/8", "fx/4", "fx/2", "fx"};
inline constexpr const char* kPolarity[] = {"Low first", "High first"};
inline constexpr const char* kPwmMode[] = {"1 shot", "1 shot & auto enable", "repeat mode"};
inline constexpr const char* kTrig[] = {"Disable", "Enable, No delay", "Enable, Delay"};
inline constexpr const char* kUsiSpiInterrupt[] = {"Disable", "use Rx", "use Tx", "use Rx, Tx"};
inline constexpr const char* kBitOrder[] = {"LSB first", "MSB first"};
inline constexpr const char* kSpiEdge[] = {"Sample(R), Setup(F)", "Sample(F), Setup(R)", "Setup(R), Sample(F)",
                                           "Setup(F), Sample(R)"};
inline constexpr const char* kSpiSpeed[] = {"fx/2", "fx/4", "fx/8", "fx/16", "fx/32", "fx/64", "fx/128"};
inline constexpr const char* kFunction3[] = {"Timer", "Capture", "PWM"};
inline constexpr const char* kFunction2[] = {"Timer", "Capture"};
inline constexpr const char* kBitCount[] = {"8bit", "16bit"};
inline constexpr const char* kInput[] = {"Clock", "External"};
inline constexpr const char* kWdtAction[] = {"Interrupt", "Reset"};
inline constexpr const char* kWdtClock[] = {"BIT OV", "WDTRC"};
inline constexpr const char* kWtPeriod[] = {"Fwck/128", "Fwck/8192", "Fwck/16384", "Fwck/16384*(WTR+1)"};
inline constexpr const char* kWtClock[] = {"fSub", "fx/256", "fx/128", "fx/64"};

// Timer prescalers by clock-select code.
inline constexpr int kTimer3456Prescalers[] = {512, 128, 32, 8, 4, 2, 1};
inline constexpr int kTimer8Prescalers[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};

// The refresh's stand-in for a period of 0 or below, as the single-precision constant stored
// projects carry.
inline constexpr double kRefreshPeriodFloor = static_cast<double>(1e-4f);

}  // namespace common::fadpcm_part
