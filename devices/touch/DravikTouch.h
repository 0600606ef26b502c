// The touch-sensor register image of the larger touch-key parts (Dravik03, Dravik04): its
// "Touch sensor" group with one sub-group per register, the edits that write the register bits,
// and the touch-timer counts. No part builds the group into its grid today and no code comes
// from the image; it travels through the "Touch" record, and the group is kept so the image can
// be shown and edited where a grid holds it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace dravik {

// Where the registers sit in a part's image, and which of the two register sets it has.
struct TouchLayout {
  int rsdFirst;  // the first resistor selection, "RSD<n/8><n%8>", at byte 2
  int rsdCount;
  int ttmr, kenr, ksmr, fpcal, vcal, ccal, tsctl0, tsctl1;
  int lowTime, highTime;    // doubles, microseconds
  int lowCount, highCount;  // int32 counts
  // The smaller part's registers: TTMR without TSIG0, keys on P2, the internal-resistor switch
  // and one scan module in KSMR, no driver power, the two calibration fixes swapped.
  bool compact;
};
inline constexpr TouchLayout kDravik03Touch{0, 16, 18, 19, 20, 21, 22, 23, 24, 25, 32, 40, 48, 52, false};
inline constexpr TouchLayout kDravik04Touch{12, 4, 6, 7, 8, 9, 10, 11, 12, 13, 16, 24, 32, 36, true};

double TouchDouble(std::span<const uint8_t> image, int offset);
void SetTouchDouble(std::span<uint8_t> image, int offset, double v);
int32_t TouchInt(std::span<const uint8_t> image, int offset);

void AddTouchGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const uint8_t> image, const TouchLayout& l);
// An edit of the group's items; false when `group` is not one of its (sub-)groups. Every item
// stores what the group shows for it, so showing and editing back keeps the image.
bool StoreTouchEdit(std::span<uint8_t> image, const TouchLayout& l, std::string_view group, const CGridProperty* prop);
// The low and high times of the touch timer as whole counts of its clock: false (and both
// counts -1) when the timer runs on TSIG0, whose rate is not known here.
bool TouchTimerCounts(std::span<uint8_t> image, const TouchLayout& l, double fx);
// Runs the counts and shows the two times (enabled), or "TTMR(Ref. Clock)" (disabled).
void ShowTouchGroup(CGridProperty* group, std::span<uint8_t> image, const TouchLayout& l, double fx);

}  // namespace dravik
