#include "app/ui/BoundedHttp.h"

#ifdef BRENLO_HAVE_QT_NETWORK

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkProxyFactory>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtNetwork/qtnetworkglobal.h>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "app/ui/Utf8Text.h"
#include "platform/Text.h"

namespace {

// What is taken off the socket at a time; Qt buffers no more than this ahead of the program.
constexpr qint64 kHttpStep = 64 * 1024;
constexpr int kHttpMaxMoves = 10;
// A chunk's size line is a few characters; a longer one is no chunked framing.
constexpr size_t kHttpMaxChunkLine = 1024;

bool HttpIsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one answer as its bytes come off the connection: undoes the framing and the content
// coding and counts the head, the body as sent and the body as decoded against the bound as they
// come, so that no part is ever held beyond the bound and one byte.
class HttpAnswerReader {
 public:
  enum class Stage { Head, Body, Whole, TooLarge, Broken };

  explicit HttpAnswerReader(size_t bound) : bound_(bound) {}
  ~HttpAnswerReader() {
    if (inflating_) inflateEnd(&z_);
  }
  HttpAnswerReader(const HttpAnswerReader&) = delete;
  HttpAnswerReader& operator=(const HttpAnswerReader&) = delete;

  void Take(std::string_view data) {
    while (!data.empty() && !Over()) data = stage_ == Stage::Head ? TakeHead(data) : TakeBody(data);
  }
  // The server closed the connection: the end of an answer that runs to the close, else too early.
  void Closed() {
    if (Over()) return;
    if (stage_ == Stage::Body && framing_ == Framing::UntilClose) return Finish();
    Fail("the connection closed before the answer was whole");
  }

  bool Over() const { return stage_ != Stage::Head && stage_ != Stage::Body; }
  Stage stage() const { return stage_; }
  int status() const { return status_; }
  const std::string& location() const { return location_; }
  std::string& body() { return body_; }
  const std::string& problem() const { return problem_; }

 private:
  enum class Framing { Length, Chunked, UntilClose };
  enum class Coding { Identity, Gzip, Deflate };
  enum class Chunk { Size, Data, DataEnd, Trailer };

  void Fail(std::string why) {
    stage_ = Stage::Broken;
    problem_ = std::move(why);
  }

  // Up to the blank line that ends the head. An interim answer (1xx) is followed by the real one,
  // whose head counts against the same bound.
  std::string_view TakeHead(std::string_view data) {
    size_t used = 0;
    bool ended = false;
    while (used < data.size() && !ended) {
      const char c = data[used++];
      if (c == '\n') {
        ended = headLine_ == 0;
        headLine_ = 0;
      } else if (c != '\r') {
        ++headLine_;
      }
    }
    if (headBytes_ + used > bound_) {
      stage_ = Stage::TooLarge;
      return {};
    }
    headBytes_ += used;
    head_.append(data.substr(0, used));
    if (ended) ReadHead();
    return data.substr(used);
  }

  void ReadHead() {
    std::string transfer, coding, length;
    location_.clear();
    std::string_view rest = head_;
    bool first = true;
    while (!rest.empty()) {
      const size_t nl = rest.find('\n');
      const std::string_view line = TrimmedBlanks(rest.substr(0, nl));
      rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
      if (first) {
        first = false;
        // "HTTP/1.1 200 OK"
        const size_t sp = line.find(' ');
        const std::string_view code = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1, 3);
        if (line.substr(0, 5) != "HTTP/" || code.size() != 3 || !std::all_of(code.begin(), code.end(), HttpIsDigit))
          return Fail("the server's answer is not HTTP");
        status_ = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
        continue;
      }
      const size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string name = ToLower(TrimmedBlanks(line.substr(0, colon)));
      const std::string_view value = TrimmedBlanks(line.substr(colon + 1));
      // A field given twice counts as one list, as HTTP reads it.
      auto add = [&](std::string& to) { to += (to.empty() ? "" : ",") + std::string(value); };
      if (name == "transfer-encoding") add(transfer);
      else if (name == "content-encoding") add(coding);
      else if (name == "content-length") add(length);
      else if (name == "location") location_ = std::string(value);
    }
    head_.clear();
    if (status_ >= 100 && status_ < 200) {
      if (status_ == 101) return Fail("the server switched to another protocol");
      return;  // an interim answer: the real one follows
    }
    // Only the answer the program takes needs its body: a move or a refusal is told by its status.
    if (status_ != 200) {
      stage_ = Stage::Whole;
      return;
    }
    stage_ = Stage::Body;
    if (!ReadCoding(ToLower(coding))) return;
    transfer = ToLower(transfer);
    if (transfer == "chunked") {
      framing_ = Framing::Chunked;
    } else if (!transfer.empty() && transfer != "identity") {
      Fail("the answer is framed as \"" + transfer + "\", which this program does not read");
    } else if (!length.empty()) {
      ReadLength(length);
    } else {
      framing_ = Framing::UntilClose;
    }
  }

  bool ReadCoding(const std::string& coding) {
    if (coding.empty() || coding == "identity") coding_ = Coding::Identity;
    else if (coding == "gzip" || coding == "x-gzip") coding_ = Coding::Gzip;
    else if (coding == "deflate") coding_ = Coding::Deflate;
    else Fail("the answer came coded as \"" + coding + "\", which was not asked for");
    return !Over();
  }

  // A length announced beyond the bound is given up before its data comes.
  void ReadLength(const std::string& list) {
    std::string_view rest = list;
    uint64_t length = 0;
    bool any = false;
    while (true) {
      const size_t comma = rest.find(',');
      const std::string_view item = TrimmedBlanks(rest.substr(0, comma));
      uint64_t value = 0;
      if (item.empty() || item.size() > 19 || !std::all_of(item.begin(), item.end(), HttpIsDigit))
        return Fail("the answer's length is not a number");
      for (char c : item) value = value * 10 + static_cast<uint64_t>(c - '0');
      if (any && value != length) return Fail("the answer gives two lengths");
      length = value;
      any = true;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (length > bound_) {
      stage_ = Stage::TooLarge;
      return;
    }
    framing_ = Framing::Length;
    remaining_ = length;
    if (remaining_ == 0) Finish();
  }

  std::string_view TakeBody(std::string_view data) {
    if (framing_ == Framing::Chunked) return TakeChunked(data);
    size_t n = data.size();
    if (framing_ == Framing::Length) n = static_cast<size_t>(std::min<uint64_t>(n, remaining_));
    Decode(data.substr(0, n));
    if (framing_ == Framing::Length && !Over() && (remaining_ -= n) == 0) Finish();
    return data.substr(n);
  }

  std::string_view TakeChunked(std::string_view data) {
    while (!data.empty() && !Over()) {
      if (chunk_ == Chunk::Data) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(data.size(), remaining_));
        Decode(data.substr(0, n));
        data.remove_prefix(n);
        if ((remaining_ -= n) == 0) chunk_ = Chunk::DataEnd;
        continue;
      }
      // A line of the framing: a chunk's size, the line end after its data, or a trailer field
      // (the trailer counts as head).
      const size_t nl = data.find('\n');
      const size_t n = nl == std::string_view::npos ? data.size() : nl + 1;
      if (chunk_ == Chunk::Trailer) {
        if ((headBytes_ += n) > bound_) {
          stage_ = Stage::TooLarge;
          return {};
        }
      } else if (line_.size() + n > kHttpMaxChunkLine) {
        Fail("the answer's chunked framing is damaged");
        return {};
      }
      line_.append(data.substr(0, n));
      data.remove_prefix(n);
      if (nl != std::string_view::npos) EndChunkLine();
    }
    return data;
  }

  void EndChunkLine() {
    std::string_view line = TrimmedBlanks(line_);
    switch (chunk_) {
      case Chunk::Size: {
        line = TrimmedBlanks(line.substr(0, line.find(';')));
        uint64_t size = 0;
        bool valid = !line.empty();
        for (char c : line) {
          const char lower = static_cast<char>(c | 0x20);
          const int digit = HttpIsDigit(c) ? c - '0' : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
          valid = valid && digit >= 0 && size <= (UINT64_MAX >> 4);
          if (!valid) break;
          size = size << 4 | static_cast<uint64_t>(digit);
        }
        if (!valid) return Fail("the answer's chunked framing is damaged");
        if (size > bound_ - std::min<uint64_t>(bound_, sentBytes_)) {
          stage_ = Stage::TooLarge;
          break;
        }
        remaining_ = size;
        chunk_ = size == 0 ? Chunk::Trailer : Chunk::Data;
        break;
      }
      case Chunk::DataEnd:
        if (!line.empty()) return Fail("the answer's chunked framing is damaged");
        chunk_ = Chunk::Size;
        break;
      case Chunk::Trailer:
        if (line.empty()) Finish();
        break;
      case Chunk::Data: break;
    }
    line_.clear();
  }

  // The body as sent, in the order it came.
  void Decode(std::string_view data) {
    if ((sentBytes_ += data.size()) > bound_) {
      stage_ = Stage::TooLarge;
      return;
    }
    if (coding_ == Coding::Identity) {
      body_.append(data);
      return;
    }
    if (!inflating_) {
      // "deflate" is meant as a zlib stream; some servers send the bare deflate data. The first two
      // bytes tell which.
      lead_.append(data);
      if (coding_ == Coding::Deflate && lead_.size() < 2) return;
      int bits = 16 + MAX_WBITS;
      if (coding_ == Coding::Deflate) {
        const unsigned b0 = static_cast<unsigned char>(lead_[0]), b1 = static_cast<unsigned char>(lead_[1]);
        bits = (b0 & 0x0F) == Z_DEFLATED && (b0 >> 4) <= 7 && ((b0 << 8) | b1) % 31 == 0 ? MAX_WBITS : -MAX_WBITS;
      }
      if (inflateInit2(&z_, bits) != Z_OK) return Fail("no memory to undo the answer's coding");
      inflating_ = true;
      const std::string lead = std::move(lead_);
      lead_.clear();
      return Inflate(lead);
    }
    Inflate(data);
  }

  // Never more than the bound and one byte is inflated: that byte tells the answer is larger.
  void Inflate(std::string_view data) {
    if (inflated_) return;  // what follows the end of the coded data is no part of the answer
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z_.avail_in = static_cast<uInt>(data.size());
    while (true) {
      const size_t before = body_.size();
      const size_t room = std::min<size_t>(bound_ + 1 - before, kHttpStep);
      body_.resize(before + room);
      z_.next_out = reinterpret_cast<Bytef*>(body_.data() + before);
      z_.avail_out = static_cast<uInt>(room);
      const int rc = inflate(&z_, Z_NO_FLUSH);
      body_.resize(before + room - z_.avail_out);
      if (body_.size() > bound_) {
        stage_ = Stage::TooLarge;
        return;
      }
      if (rc == Z_STREAM_END) {
        inflated_ = true;
        return;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) return Fail("the answer's compressed data is damaged");
      // Room left over: all the input is taken and nothing more comes out of it yet.
      if (z_.avail_out > 0) return;
    }
  }

  void Finish() {
    if (coding_ != Coding::Identity && !inflated_) return Fail("the answer's compressed data ends early");
    stage_ = Stage::Whole;
  }

  const size_t bound_;
  Stage stage_ = Stage::Head;
  std::string head_;
  size_t headBytes_ = 0, headLine_ = 0;
  int status_ = 0;
  std::string location_;
  Framing framing_ = Framing::UntilClose;
  Coding coding_ = Coding::Identity;
  Chunk chunk_ = Chunk::Size;
  std::string line_;
  uint64_t remaining_ = 0, sentBytes_ = 0;
  std::string lead_;
  z_stream z_{};
  bool inflating_ = false, inflated_ = false;
  std::string body_;
  std::string problem_;
};

// How one exchange ended besides what the reader holds.
struct HttpExchangeEnd {
  bool timedOut = false;
  std::string error;
};

// One request and its answer on a connection of its own, within what is left of the time.
HttpExchangeEnd HttpExchange(const QUrl& url, HttpAnswerReader& reader, const QDeadlineTimer& deadline) {
  HttpExchangeEnd end;
  const bool tls = url.scheme() == "https";
  std::unique_ptr<QTcpSocket> socket;
  if (tls) {
#if QT_CONFIG(ssl)
    if (QSslSocket::supportsSsl()) socket = std::make_unique<QSslSocket>();
#endif
    if (!socket) {
      end.error = "no TLS on this system for an https address";
      return end;
    }
  } else {
    socket = std::make_unique<QTcpSocket>();
  }
  socket->setReadBufferSize(kHttpStep);

  QString host = url.host(QUrl::FullyEncoded);
  const quint16 port = static_cast<quint16>(url.port(tls ? 443 : 80));
  QString hostField = host.contains(':') ? "[" + host + "]" : host;
  if (url.port() != -1) hostField += ":" + QString::number(url.port());
  QString target = url.path(QUrl::FullyEncoded);
  if (target.isEmpty()) target = "/";
  if (url.hasQuery()) target += "?" + url.query(QUrl::FullyEncoded);

  // The proxy the application's settings give for the address, as Qt's own network access would
  // take it: a web proxy is handed a plain address whole; a secure one goes through it as a tunnel.
  QString connectHost = host;
  quint16 connectPort = port;
  std::string proxyField;
  const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
  const QNetworkProxy proxy = proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.front();
  const bool webProxy = proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy;
  if (webProxy && !tls) {
    target = url.toString(QUrl::FullyEncoded | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    connectHost = proxy.hostName();
    connectPort = proxy.port();
    if (!proxy.user().isEmpty()) {
      const QByteArray credentials = (proxy.user() + ":" + proxy.password()).toUtf8().toBase64();
      proxyField = "Proxy-Authorization: Basic " + credentials.toStdString() + "\r\n";
    }
    socket->setProxy(QNetworkProxy::NoProxy);
  } else {
    socket->setProxy(proxy.type() == QNetworkProxy::HttpCachingProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy);
  }
  const QByteArray request = ("GET " + target.toStdString() + " HTTP/1.1\r\nHost: " + hostField.toStdString() +
                              "\r\nAccept-Encoding: gzip, deflate\r\nConnection: close\r\nUser-Agent: Brenlo\r\n" +
                              proxyField + "\r\n")
                                 .c_str();

  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  // A signal may come before the loop runs; a quit then would be lost.
  bool done = false;
  auto stop = [&] {
    done = true;
    loop.quit();
  };
  auto takeAll = [&] {
    while (!reader.Over() && socket->bytesAvailable() > 0) {
      const QByteArray part = socket->read(kHttpStep);
      if (part.isEmpty()) break;
      reader.Take(std::string_view(part.constData(), static_cast<size_t>(part.size())));
    }
    if (reader.Over()) stop();
  };
  QTcpSocket* s = socket.get();
#if QT_CONFIG(ssl)
  if (tls) QObject::connect(static_cast<QSslSocket*>(s), &QSslSocket::encrypted, &loop, [&] { s->write(request); });
#endif
  if (!tls) QObject::connect(s, &QAbstractSocket::connected, &loop, [&] { s->write(request); });
  QObject::connect(s, &QIODevice::readyRead, &loop, takeAll);
  // The server's close ends an answer that runs to it. A secure socket tells the close only as an
  // error, without the disconnected signal.
  auto closed = [&] {
    takeAll();
    reader.Closed();
    stop();
  };
  QObject::connect(s, &QAbstractSocket::disconnected, &loop, closed);
  QObject::connect(s, &QAbstractSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
    if (error == QAbstractSocket::RemoteHostClosedError) return closed();
    if (!reader.Over()) end.error = FromQ(socket->errorString());
    stop();
  });
  // The time is for the whole answer, not for a pause in it: a trickle never lasts longer.
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    end.timedOut = true;
    stop();
  });
  if (!deadline.isForever()) timer.start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT32_MAX)));
#if QT_CONFIG(ssl)
  if (tls) static_cast<QSslSocket*>(s)->connectToHostEncrypted(connectHost, connectPort);
#endif
  if (!tls) s->connectToHost(connectHost, connectPort);
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  timer.stop();
  // The handlers refer to this frame: none may run once it is gone.
  QObject::disconnect(s, nullptr, &loop, nullptr);
  s->abort();
  return end;
}

bool HttpIsMove(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

HttpResult BoundedHttpGet(std::string_view address, size_t maxBytes, int timeoutMs) {
  HttpResult result;
  const QDeadlineTimer deadline = timeoutMs > 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
  QUrl url(ToQ(address));
  for (int moves = 0;; ++moves) {
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != "http" && url.scheme() != "https")) {
      result.error = "not an http or https address: " + FromQ(url.toString());
      return result;
    }
    HttpAnswerReader reader(maxBytes);
    const HttpExchangeEnd end = HttpExchange(url, reader, deadline);
    result.status = reader.status();
    if (reader.stage() == HttpAnswerReader::Stage::TooLarge) {
      result.tooLarge = true;
      result.error = "the answer is larger than " + SizeText(maxBytes);
      return result;
    }
    if (end.timedOut) {
      result.error = "no whole answer within " + std::to_string((timeoutMs + 999) / 1000) + " s";
      return result;
    }
    if (!end.error.empty() || reader.stage() != HttpAnswerReader::Stage::Whole) {
      result.error = !end.error.empty() ? end.error : reader.problem();
      return result;
    }
    if (HttpIsMove(result.status) && !reader.location().empty()) {
      // Followed as far as it stays as safe: never from https down to plain http.
      const QUrl next = url.resolved(QUrl(ToQ(reader.location())));
      if (moves == kHttpMaxMoves) {
        result.error = "moved more than " + std::to_string(kHttpMaxMoves) + " times";
        return result;
      }
      if (url.scheme() == "https" && next.scheme() != "https") {
        result.error = "moved from https to a less safe address";
        return result;
      }
      url = next;
      continue;
    }
    result.ok = result.status == 200;
    if (result.ok) result.body = std::move(reader.body());
    else result.error = "HTTP status " + std::to_string(result.status);
    return result;
  }
}

#else

HttpResult BoundedHttpGet(std::string_view, size_t, int) {
  HttpResult result;
  result.error = "no network support in this build";
  return result;
}

#endif
