#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/StartDialog.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/PinDialog.h"
#include "app/ui/QtHost.h"
#include "app/ui/StartDialog.h"
#include "framework/DeviceTable.h"
#include "tests/support/LibraryFixture.h"
#include "tests/ui/UiFixture.h"

namespace {

QStringList Entries(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

TEST(PinDialog, PortPinShowsDirectionAndFeaturesAndOkWrites) {
  UiFixture f(false);
  PinDialog dlg(f.dev(), 2);
  EXPECT_EQ(dlg.windowTitle(), "Pin2 : P00/T0");
  EXPECT_EQ(Entries(dlg.Functions()), QStringList({"Undefined", "P00", "T0"}));
  EXPECT_FALSE(dlg.Directions()->isHidden());
  dlg.Functions()->setCurrentIndex(2);
  dlg.Directions()->setCurrentIndex(1);
  dlg.Check(0)->setChecked(true);
  dlg.Comment()->setText("  LED ");
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  const pinStruct* p = f.dev().GetPin(2);
  EXPECT_EQ(p->selectedFunction, 1);
  EXPECT_EQ(p->direction, 1);
  EXPECT_EQ(p->pullUp, 1);
  EXPECT_STREQ(p->comment, "LED ");
}

TEST(PinDialog, NonPortPinHidesDirectionAndChecks) {
  UiFixture f(false);
  PinDialog dlg(f.dev(), 1);  // "VDD"
  EXPECT_TRUE(dlg.Directions()->isHidden());
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(dlg.Check(k)->isHidden());
  EXPECT_EQ(dlg.Functions()->currentIndex(), 1);  // a single name is always selected
}

TEST(StartDialog, ShowsTheModelAndForwardsClicks) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  StartDialogModel model;
  model.Init();
  StartDialog dlg(model);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "Yvor basic C source generator : Project selection Dialog");
  EXPECT_EQ(dlg.series->count(), static_cast<int>(model.series.size()));
  EXPECT_EQ(dlg.lastName->text(), "No project file found");
  EXPECT_FALSE(dlg.lastButton->isEnabled());
  EXPECT_FALSE(dlg.loadButton->isEnabled());
  EXPECT_FALSE(dlg.newButton->isEnabled());
  QTest::keyClicks(dlg.projectName, "Bench");
  EXPECT_TRUE(dlg.newButton->isEnabled());
  dlg.projectName->selectAll();
  QTest::keyClick(dlg.projectName, Qt::Key_Backspace);
  EXPECT_FALSE(dlg.newButton->isEnabled());
  // Choosing another device refills the packages through the model.
  int other = dlg.devices->count() > 1 ? 1 : 0;
  dlg.devices->setCurrentIndex(other);
  EXPECT_EQ(model.deviceIndex, other);
  EXPECT_EQ(dlg.packages->count(), static_cast<int>(model.packages.size()));
  QTest::keyClicks(dlg.projectName, "Bench");
  dlg.newButton->click();
  EXPECT_TRUE(model.done);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_GE(currentDevice, 0);
}

TEST(StartDialog, CancelAndEscapeEndWithoutADevice) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  for (int key : {0, 1}) {
    currentDevice = 0;
    StartDialogModel model;
    model.Init();
    StartDialog dlg(model);
    dlg.show();
    if (key == 0) dlg.cancelButton->click();
    else QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(model.done);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(currentDevice, -1);
  }
}

TEST(AboutDialog, VersionAndDate) {
  AboutDialog dlg;
  EXPECT_EQ(dlg.windowTitle(), "About Brenlo");
  EXPECT_EQ(dlg.VersionText(), "Code Generator V1.070.00");
  EXPECT_TRUE(dlg.DateText().endsWith("2021. 1. 8"));
}

TEST(QtHost, UnreachableServerFailsQuietly) {
  QtHost host;
  HttpResult r = host.HttpGet("http://127.0.0.1:9/hqxFileLog.csv", 1024, 3000);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
}

}  // namespace
