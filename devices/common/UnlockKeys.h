// Access and unlock codes that generated code writes before a protected register. The values
// are not published in any documentation we have; they are named here, once, so that a part's
// code and its tests agree and a corrected value changes one line.
#pragma once

namespace common {

// Tavel13 watch-dog: written to WDTIDR before WDTCR may change, and to WDTC to clear and run.
inline constexpr int kTavel13WdtAccessKey = 0x5A;
inline constexpr int kTavel13WdtClearRun = 0x6A;

}  // namespace common
