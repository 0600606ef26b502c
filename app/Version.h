// The program's version and build date: written into every project file, shown in the
// project selection dialog and the About box, compared by the update check.
#pragma once

inline constexpr const char* kProgramVersion = "1.070.00";
inline constexpr int kBuildYear = 2021;
inline constexpr int kBuildMonth = 1;
inline constexpr int kBuildDay = 8;
inline constexpr int kBuildDate = kBuildYear * 10000 + kBuildMonth * 100 + kBuildDay;
inline constexpr const char* kAppTitle = "Brenlo";
