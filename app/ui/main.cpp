// The program's entry: the shell's start-up (library scan, update check, project selection),
// then the main window.
#include <QApplication>
#include <QFile>

#include <clocale>

#include "app/Library.h"
#include "app/Shell.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/DesktopEnd.h"
#include "app/ui/DialogsOnScreen.h"
#include "app/ui/Look.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PinDialog.h"
#include "app/ui/QtHost.h"
#include "app/ui/StartDialog.h"
#include "framework/DeviceTable.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Qt takes the process locale from the environment; numbers in files and generated code
  // stay in the C locale.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Brenlo");
  QApplication::setOrganizationName("Yvor Dozuvevuvorev");
  // Every dialog, the project selection first and Qt's own included, inside its screen.
  KeepDialogsOnScreen();

  // The project selection dialog, the first window, already wears the chosen look.
  ApplySavedApplicationLook();
  // Started from another folder, the library of the build tree or the install is found beside
  // or above the program.
  SetProgramFolder(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());

  QtHost host;
  SetHost(&host);
  InstallQtStartDialog();

  // Cancelling the project selection ends the program before any window exists.
  if (!Shell::StartUp()) {
    SetHost(nullptr);
    return 0;
  }

  ShellDialogs dialogs;
  dialogs.about = [](QWidget* parent) {
    AboutDialog dlg(parent);
    dlg.exec();
  };
  dialogs.pinDialog = [](QWidget* parent, int pin, QPoint at) {
    CDev_Parent* d = CurrentDevice();
    if (!d) return false;
    PinDialog dlg(*d, pin, parent);
    dlg.move(at);
    return dlg.exec() == QDialog::Accepted;
  };

  int rc = 0;
  {
    MainWindow window(dialogs);
    host.SetParentWindow(&window);
    EndWithTheDesktop(window);
    window.show();
    window.StartUp();
    rc = QApplication::exec();
    host.SetParentWindow(nullptr);
  }
  SetHost(nullptr);
  return rc;
}
