#include "app/ui/QtHost.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <QUrl>

#ifdef BRENLO_HAVE_QT_NETWORK
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#endif

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>

#include "app/ui/Utf8Text.h"
#include "platform/Text.h"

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
  HttpResult result;
#ifdef BRENLO_HAVE_QT_NETWORK
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(ToQ(url))};
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = manager.get(request);
  // Left alone, Qt reads the whole answer ahead of the program into the reply, however large,
  // and its progress signal comes only every so often: an endless answer on a fast line filled
  // gigabytes before it. With a read buffer Qt reads from the socket only as the program takes
  // the data, so the data is taken as it comes (after Qt has undone a gzip or deflate coding,
  // so the bound holds for what the answer inflates to) and given up past the bound.
  constexpr qint64 kStep = 64 * 1024;
  reply->setReadBufferSize(kStep);
  const qint64 bound = static_cast<qint64>(std::min<size_t>(maxBytes, static_cast<size_t>(INT32_MAX - 1)));
  QByteArray body;
  bool tooLarge = false, timedOut = false;
  auto giveUp = [&] {
    tooLarge = true;
    reply->abort();
  };
  auto take = [&] {
    while (!tooLarge && reply->bytesAvailable() > 0) {
      // At most one byte past the bound is ever held: that byte tells the answer is larger.
      const QByteArray part = reply->read(std::min<qint64>(kStep, bound + 1 - body.size()));
      if (part.isEmpty()) break;
      body += part;
      if (body.size() > bound) giveUp();
    }
  };
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
  // A length announced beyond the bound (of the answer as sent, before any decoding) is given
  // up before its data comes; the count of what came, as sent, holds the bound for an answer
  // whose coding yields little.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > bound && !tooLarge) giveUp();
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
    if (received > bound && !tooLarge) giveUp();
  });
  // The time-out is for the whole answer, not for a pause in it: a trickle never lasts longer.
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  if (timeoutMs > 0) timer.start(timeoutMs);
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  timer.stop();
  if (!tooLarge && !timedOut && reply->isOpen()) take();
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (tooLarge) {
    result.tooLarge = true;
    result.error = "the answer is larger than " + SizeText(maxBytes);
  } else if (timedOut) {
    result.error = "no whole answer within " + std::to_string((timeoutMs + 999) / 1000) + " s";
  } else if (reply->error() != QNetworkReply::NoError) {
    result.error = reply->errorString().toStdString();
  } else {
    result.body.assign(body.constData(), static_cast<size_t>(body.size()));
    result.ok = result.status == 200;
    if (!result.ok) result.error = "HTTP status " + std::to_string(result.status);
  }
  // The reply's handlers refer to this frame: none may run once it is gone.
  QObject::disconnect(reply, nullptr, &loop, nullptr);
  reply->deleteLater();
#else
  (void)url;
  (void)maxBytes;
  (void)timeoutMs;
  result.error = "no network support in this build";
#endif
  return result;
}

void QtHost::Beep() { QApplication::beep(); }

std::time_t QtHost::Now() { return std::time(nullptr); }

void QtHost::SleepMs(int ms) { QThread::msleep(static_cast<unsigned long>(ms > 0 ? ms : 0)); }
