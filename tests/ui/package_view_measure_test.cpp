#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "app/ui/DocumentArea.h"
#include "app/ui/PackageView.h"
#include "framework/Refresh.h"
#include "tests/ui/UiFixture.h"

namespace {

// The window keeps what it measured of its labels between paints: a pin whose names change
// (a library read again) is measured anew, its room grows and shrinks with it, and the window
// shows the drawing as drawn afresh, before and after.
TEST(PackageView, ScreenAndRoomFollowNewPinNames) {
  UiFixture f;
  PackageView* v = f.window->FindPackageView();
  f.window->Documents()->Activate(v);
  QApplication::processEvents();
  auto screen = [&] {
    v->RepaintDrawing();
    QApplication::processEvents();
    return v->widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  const QImage before = screen();
  EXPECT_TRUE(before == v->Render());
  const int reach = v->Layout().LabelReach(2);
  ASSERT_GT(reach, PackageLayout::kLabelGap);

  ASSERT_TRUE(f.dev().SetPinNames(2, "P00/T0/A_MUCH_LONGER_NAME"));
  RefreshAll();
  const QImage renamed = screen();
  EXPECT_FALSE(renamed == before);
  EXPECT_TRUE(renamed == v->Render());
  EXPECT_GT(v->Layout().LabelReach(2), reach);

  ASSERT_TRUE(f.dev().SetPinNames(2, "P00/T0"));
  RefreshAll();
  EXPECT_TRUE(screen() == before);
  EXPECT_EQ(v->Layout().LabelReach(2), reach);
}

}  // namespace
