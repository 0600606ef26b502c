#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  // No test may need a display or touch the engineer's profile.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  setenv("TZ", "UTC", 1);
  tzset();
  QTemporaryDir profile;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile.path()));
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profile.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
