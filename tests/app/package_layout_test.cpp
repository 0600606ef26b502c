#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/PackageView.h"
#include "framework/Device.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The view asks for every label's room several times a paint (where the chip stands, each
// label's rectangle, the drawing's right edge, hit tests): each label is measured once, and
// again only when what it was measured from changed.
TEST(PackageLayout, LabelsAreMeasuredAgainOnlyWhenTheyChange) {
  DeviceFixture f(std::make_unique<CDev_Parent>(), "D", "DIP", {"P00/AN0", "VDD", "VSS/LONGER/NAMES", "P01"});
  PackageLayout v;
  std::map<std::string, int> asked;
  int perCharacter = 3;
  auto measure = [&asked, &perCharacter](const std::string& text, int rowHeight) {
    ++asked[text + "@" + std::to_string(rowHeight)];
    return text == "/" ? 1 : perCharacter * static_cast<int>(text.size());
  };
  v.SetLabelMeasure(measure);
  const int gap = PackageLayout::kLabelGap;
  auto everyUse = [&v] {
    v.Sync(v.device());
    for (int pin = 1; pin <= 4; ++pin) v.PinTextRect(pin);
    v.DrawingRight();
    v.HitTestPin(0, 0);
  };
  v.Sync(&f.dev());
  everyUse();
  everyUse();
  EXPECT_EQ(asked, (std::map<std::string, int>{{"P00@18", 1}, {"/@18", 3}, {"AN0@18", 1}, {"VDD@18", 1},
                                                {"VSS@18", 1}, {"LONGER@18", 1}, {"NAMES@18", 1}, {"P01@18", 1}}));

  // New names on one pin: that label alone is measured again, and its room follows at once.
  asked.clear();
  ASSERT_TRUE(f.dev().SetPinNames(3, "VSS/X"));
  EXPECT_EQ(v.LabelReach(3), gap + 3 * 3 + 1 + 3);
  everyUse();
  EXPECT_EQ(asked, (std::map<std::string, int>{{"VSS@18", 1}, {"/@18", 1}, {"X@18", 1}}));
  EXPECT_EQ(v.DrawingRight(), v.PinRect(3).right + gap + 3 * 3 + 1 + 3);

  // A selection changes a label's colour, not its room.
  asked.clear();
  f.dev().GetPin(1)->selectedFunction = 1;
  everyUse();
  EXPECT_TRUE(asked.empty());

  // Another row height, and back: measured at each.
  v.SetZoom(4);
  EXPECT_EQ(v.LabelReach(1), gap + 3 * 3 + 1 + 3 * 3);
  EXPECT_EQ(asked["P00@24"], 1);
  v.SetZoom(PackageLayout::kDefaultZoom);
  EXPECT_EQ(v.LabelReach(1), gap + 3 * 3 + 1 + 3 * 3);
  EXPECT_EQ(asked["P00@18"], 1);

  // A new measure (another device, another font) measures everything again.
  perCharacter = 5;
  v.SetLabelMeasure(measure);
  EXPECT_EQ(v.LabelReach(1), gap + 5 * 3 + 1 + 5 * 3);
  v.Sync(v.device());
  EXPECT_EQ(v.originX(), 5 * 3 + 1 + 5 * 3 + 4 * v.charWidth()) << "the left label, measured anew";
}

}  // namespace
