// Bundle of several kinds: the BIT, buzzer and four-clock ADC groups only; settings stay with the part.
// The property groups of the basic interval timer, the buzzer and the A/D converter with four
// sampling clocks, as the parts of several folders show them; each device keeps its own settings,
// edits and searches and passes the values in.
#pragma once

#include <span>

class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

// "Basic interval timer": "Use or not", "Interrupt", "Period (ms)".
CGridProperty* BuildBitGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, double periodMs);
// "Buzzer": "Use or not", "Frequency (Hz)".
CGridProperty* BuildBuzzerGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, double frequencyHz);
// "A/D convertor": "Use or not", "Interrupt", the part's "External trigger" when it has one
// (`triggers` not empty), "Data align (12bit)" and "Sampling Freq." (fx/1, fx/2, fx/4, fx/8).
CGridProperty* BuildAdcGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, bool alignRight,
                             int clockIndex, std::span<const char* const> triggers = {}, int trigger = 0);

}  // namespace common
