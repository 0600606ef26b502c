#include "app/ui/QtHost.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <ctime>
#include <string>
#include <thread>

#include "platform/CurlHttp.h"
#include "app/ui/Utf8Text.h"

namespace {

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// A message names files, and a file's name may be long (a project name of 250 bytes, a folder
// deep in the tree): the whole text shows, wrapped, and within a name too where one is wider
// than the box may be; the engineer can select and copy it. (The box breaks within words only
// where its label lays the text out as a selectable one.)
void ShowWhole(QMessageBox& box) {
  box.setTextFormat(Qt::PlainText);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}
}  // namespace

QWidget* QtHost::Owner() const {
  // A modal dialog is the window the engineer is working in: a message it raises stays in
  // front of it. Parented to the main window instead, the message would pull the main window
  // up and the dialog would fall behind it.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return parent_;
}

void QtHost::ShowMessage(std::string_view text, MsgIcon icon) {
  QMessageBox box(ToQtIcon(icon), "Brenlo", ToQ(text), QMessageBox::Ok, Owner());
  ShowWhole(box);
  box.exec();
}

bool QtHost::AskYesNo(std::string_view text, MsgIcon icon, YesNoDefault preset) {
  QMessageBox box(ToQtIcon(icon), "Brenlo", ToQ(text), QMessageBox::Yes | QMessageBox::No, Owner());
  ShowWhole(box);
  box.setDefaultButton(preset == YesNoDefault::No ? QMessageBox::No : QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> QtHost::AskSaveFile(const SaveDialogRequest& request) {
  QString start = ToQ(request.folder);
  if (!request.fileName.empty()) start = start.isEmpty() ? ToQ(request.fileName) : QDir(start).filePath(ToQ(request.fileName));
  QFileDialog dlg(Owner(), ToQ(request.title), start, ToQ(request.filter));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  if (!request.defaultExtension.empty()) dlg.setDefaultSuffix(ToQ(request.defaultExtension));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  return FromQ(QDir::toNativeSeparators(dlg.selectedFiles().front()));
}

bool QtHost::OpenWithDesktop(std::string_view target) {
  QString t = ToQ(target);
  QUrl url = QFileInfo::exists(t) ? QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath()) : QUrl(t);
  return url.isValid() && QDesktopServices::openUrl(url);
}

HttpResult QtHost::HttpGet(std::string_view url, size_t maxBytes, int timeoutMs) {
  const std::string address(url);
  if (!QCoreApplication::instance()) return CurlHttpGet(address, maxBytes, timeoutMs);
  // The download blocks a thread of its own; this one keeps painting the windows meanwhile. The
  // engineer's input waits, so nothing the engineer does runs inside the download. The wait asks
  // the event dispatcher itself, which sleeps until an event or the worker's wake-up comes: an
  // event loop would return at once, over and over, once the application is told to quit.
  HttpResult result;
  std::atomic<bool> done{false};
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
  std::thread worker([&] {
    result = CurlHttpGet(address, maxBytes, timeoutMs);
    done = true;
    // A wake-up before the dispatcher sleeps is kept: its next sleep ends at once.
    if (dispatcher) dispatcher->wakeUp();
  });
  while (dispatcher && !done) dispatcher->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
  worker.join();
  return result;
}

void QtHost::Beep() { QApplication::beep(); }

std::time_t QtHost::Now() { return std::time(nullptr); }

void QtHost::SleepMs(int ms) { QThread::msleep(static_cast<unsigned long>(ms > 0 ? ms : 0)); }
