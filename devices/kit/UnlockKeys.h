// Access and unlock codes that generated code writes before a protected register. The values
// are not published in any documentation we have; they are named here, once, so that a part's
// code and its tests agree and a corrected value changes one line.
#pragma once

namespace common {

// Tavel13 watch-dog: written to WDTIDR before WDTCR may change, and to WDTC to clear and run.
inline constexpr int kTavel13WdtAccessKey = 0x5A;
inline constexpr int kTavel13WdtClearRun = 0x6A;

// Wiskel01/Yarro01 watch-dog: written to WDTC to clear and run it (init and its interrupt).
inline constexpr int kWiskel01WdtClearRun = 0x6A;

// System control: written to SYSCON_AR before SCCR may change, and the value that locks it again.
// The access key is a placeholder until the part's documentation gives it.
inline constexpr int kSysconAccessKey = 0x5A;
inline constexpr int kSysconRelock = 0x00;

}  // namespace common
