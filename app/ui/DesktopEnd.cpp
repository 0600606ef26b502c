#include "app/ui/DesktopEnd.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "app/ui/MainWindow.h"

namespace {

// [0] is written by the signal handler, [1] read by the event loop.
int g_wake[2] = {-1, -1};

void OnEndSignal(int sig) {
  const int saved = errno;
  const char byte = static_cast<char>(sig);
  // A handler may run between any two instructions of the program: a save here could meet the
  // working data half changed, or a lock held. It only tells the event loop.
  (void)!write(g_wake[0], &byte, 1);
  errno = saved;
}

// Qt's X11 platform ends the program itself when it loses the display (the server ended, the
// connection cut): it says so on its message channel, on the GUI thread as it next handles the
// server's events (or from Xlib's handler of a broken connection), and calls exit() right after.
// That message is the last moment the program runs with its data whole, so the working data is
// saved there, as the desktop's end saves it; only the windows can't be closed any more.
QPointer<MainWindow> g_window;
QtMessageHandler g_passOn = nullptr;
std::atomic<bool> g_displayLost{false};

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  g_passOn(type, context, text);
  if (type != QtWarningMsg || !text.startsWith(QLatin1String("The X11 connection broke"))) return;
  // Another thread can't touch the windows or the working data while the GUI thread may; Qt says
  // it from the GUI thread.
  if (!qApp || QThread::currentThread() != qApp->thread() || g_displayLost.exchange(true)) return;
  if (g_window) g_window->SaveAsTheDesktopEnds();
}

// A dialog open at the end is ended first, as its Cancel or No, so that the window closes from
// the main loop and not inside a dialog's, where the code that opened the dialog still runs.
void CloseWhenNoDialogIsOpen(QPointer<MainWindow> window) {
  if (!window) return;
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->close();
    QTimer::singleShot(50, window, [window] { CloseWhenNoDialogIsOpen(window); });
    return;
  }
  window->CloseAsTheDesktopEnds();
}

}  // namespace

bool EndWithTheDesktop(MainWindow& window) {
  if (g_wake[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_wake) != 0) {
    g_wake[0] = g_wake[1] = -1;
    return false;
  }
  auto* notifier = new QSocketNotifier(static_cast<qintptr>(g_wake[1]), QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [w = QPointer<MainWindow>(&window)] {
    char bytes[16];
    while (read(g_wake[1], bytes, sizeof bytes) > 0) {
    }
    CloseWhenNoDialogIsOpen(w);
  });
  g_window = &window;
  if (!g_passOn) g_passOn = qInstallMessageHandler(OnQtMessage);
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &action, nullptr);
  // The session may still be cancelled: the window stays, its working data saved.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window,
                   [&window](QSessionManager&) { window.SaveAsTheDesktopEnds(); });
  return true;
}
