// The program's entry. Until the main window lands it shows what the library scan found.
#include <QApplication>
#include <QMessageBox>

#include <clocale>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Qt takes the process locale from the environment; numbers in files and generated code
  // stay in the C locale.
  std::setlocale(LC_NUMERIC, "C");
  QMessageBox::information(nullptr, "Brenlo", "Brenlo");
  return 0;
}
