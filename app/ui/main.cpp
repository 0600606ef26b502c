// The program's entry: library scan, project selection, then the main window.
#include <QApplication>

#include <clocale>

#include "app/ui/AboutDialog.h"
#include "app/ui/MainWindow.h"
#include "app/ui/QtHost.h"
#include "framework/DeviceTable.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Qt takes the process locale from the environment; numbers in files and generated code
  // stay in the C locale.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Brenlo");
  QApplication::setOrganizationName("Yvor Dozuvevuvorev");

  QtHost host;
  SetHost(&host);

  ShellDialogs dialogs;
  dialogs.about = [](QWidget* parent) {
    AboutDialog dlg(parent);
    dlg.exec();
  };

  int rc = 0;
  {
    MainWindow window(dialogs);
    host.SetParentWindow(&window);
    window.show();
    window.StartUp();
    rc = QApplication::exec();
    host.SetParentWindow(nullptr);
  }
  SetHost(nullptr);
  return rc;
}
