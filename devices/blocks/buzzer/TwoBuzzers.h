// Form: BUZCR0/BUZCR1 with their BUZDR, two of the system buzzer block; not the pair search.
// Two buzzers, BUZ0 and BUZ1, each a common::BuzzerBlock: records "BUZ0"/"BUZ1", the
// "Buzzer" group with a sub-group per buzzer whose pin the package has, edits, searches, shown
// frequencies and "void BUZ_init()" with BUZ_OnOff(index, On).
#pragma once

#include <span>
#include <string_view>

#include "devices/blocks/buzzer/BuzzerBlock.h"

namespace common {

void ReadTwoBuzzers(std::span<BuzzerBlock, 2> buzzers, const CDataReader* in);
void WriteTwoBuzzers(std::span<const BuzzerBlock, 2> buzzers, CDataWriter* out);
void BuildTwoBuzzersGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const BuzzerBlock, 2> buzzers);
// An edit of "BUZ0" or "BUZ1"; false for any other group.
bool StoreTwoBuzzersEdit(std::span<BuzzerBlock, 2> buzzers, std::string_view group, const CGridProperty* prop);
void ShowTwoBuzzersGroup(CGridProperty* group, std::span<const BuzzerBlock, 2> buzzers);
void EmitTwoBuzzersInit(std::span<const BuzzerBlock, 2> buzzers);

}  // namespace common
