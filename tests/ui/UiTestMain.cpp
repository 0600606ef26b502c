#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/ui/DialogsOnScreen.h"

int main(int argc, char** argv) {
  // No test may need a display or touch the engineer's profile.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  setenv("TZ", "UTC", 1);
  tzset();
  QTemporaryDir profile;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile.path()));
  // Nor the engineer's own records (the state folder).
  qputenv("XDG_STATE_HOME", QFile::encodeName(profile.path() + "/state"));
  // The desktop's fixed font is DejaVu Sans Mono unless a run names another (tests/ui/fonts).
  if (!qEnvironmentVariableIsSet("FONTCONFIG_FILE")) {
    qputenv("FONTCONFIG_FILE", BRENLO_UI_FONTS_DIR "/dejavu_sans_mono.conf");
    qputenv("BRENLO_FIXED_FONT", "DejaVu Sans Mono");
  }
  QApplication app(argc, argv);
  // A run told to draw in one fixed font (tests/ui/fonts) draws in it or not at all: a font
  // missing on the machine would leave fontconfig's fallback in its place, and the run would
  // prove nothing of the font it names.
  const QString fixed = qEnvironmentVariable("BRENLO_FIXED_FONT");
  const QString inUse = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
  if (!fixed.isEmpty() && !inUse.startsWith(fixed)) {
    std::fprintf(stderr, "The fixed font is %s, not %s: is its package installed (scripts/deps.sh)?\n", qPrintable(inUse),
                 qPrintable(fixed));
    return 1;
  }
  std::setlocale(LC_NUMERIC, "C");
  // Every dialog kept inside its screen, as the program keeps them.
  KeepDialogsOnScreen();
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profile.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
