// The Qt host's HTTP against stand-in servers on the loopback: an answer larger than the bound
// asked for is given up at the bound, whether it is endless, announces a huge length, only grows
// large as its coding is undone, or never ends its head; the program never holds more than about
// the bound, and a head that trickles ends at the time limit.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <zlib.h>

#include "app/UpdateCheck.h"
#include "app/ui/QtHost.h"
#include "platform/ScriptedHost.h"

namespace {

constexpr size_t kBound = size_t{1} << 20;
// What the stand-in sends at most before it gives up on a client that keeps reading.
constexpr uint64_t kServerCap = uint64_t{256} << 20;

// One connection, answered by `answer` on its own thread. `sent` counts the bytes the client
// took off the socket (and the kernel's buffers hold): an upper bound of what it buffered.
class StandInServer {
 public:
  using Answer = std::function<void(StandInServer&)>;
  // A plain server reads the request before it answers; a secure one reads it itself.
  enum class Kind { Plain, Secure };
  explicit StandInServer(Answer answer, Kind kind = Kind::Plain) : answer_(std::move(answer)), kind_(kind) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 1) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ADD_FAILURE() << "no loopback socket";
      return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~StandInServer() {
    Wait();
    if (listen_ >= 0) close(listen_);
  }
  // Until the answer is over: the client has closed its end, so the next send ends it.
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }
  uint16_t Port() const { return port_; }
  std::string Base() const {
    return (kind_ == Kind::Secure ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
  }
  std::string Url() const { return Base() + "/en/logs/hqxFileLog.csv"; }
  int Fd() const { return fd_; }
  uint64_t Sent() const { return sent_; }
  // The client's request: read before the answer starts.
  const std::string& Request() const { return request_; }

  // False once the client is gone (or stopped reading for long).
  bool Send(std::string_view data) {
    while (!data.empty()) {
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, 15000) != 1) return false;
      const ssize_t n = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent_ += static_cast<uint64_t>(n);
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  bool UnderCap() const { return sent_ < kServerCap; }

 private:
  void Serve() {
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) return;
    fd_ = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd_ < 0) return;
    char buf[4096];
    while (kind_ == Kind::Plain && request_.find("\r\n\r\n") == std::string::npos) {
      pollfd r{fd_, POLLIN, 0};
      if (poll(&r, 1, 15000) != 1) break;
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      request_.append(buf, static_cast<size_t>(n));
    }
    answer_(*this);
    close(fd_);
  }

  Answer answer_;
  Kind kind_;
  int listen_ = -1, fd_ = -1;
  uint16_t port_ = 0;
  std::string request_;
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};

// A text of the tool-file log's kind, `size` bytes long.
std::string LogText(size_t size) {
  std::string s;
  while (s.size() < size) s += "a,b,ZRG (Tolq Code Generator),ZRG Software,setup.exe,,,,1.000.00\n";
  s.resize(size);
  return s;
}

uint32_t Adler32(std::string_view data) {
  uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// A zlib stream ("deflate" content coding) holding `text` in one stored block.
std::string Stored(std::string_view text) {
  std::string z = "\x78\x01";
  z += '\x01';  // the last block, stored
  const uint16_t len = static_cast<uint16_t>(text.size());
  z += static_cast<char>(len & 0xFF);
  z += static_cast<char>(len >> 8);
  z += static_cast<char>(~len & 0xFF);
  z += static_cast<char>((~len >> 8) & 0xFF);
  z += text;
  const uint32_t adler = Adler32(text);
  for (int shift = 24; shift >= 0; shift -= 8) z += static_cast<char>(adler >> shift & 0xFF);
  return z;
}

enum class ZeroCodes { Fixed, OwnCodes };

// A bare deflate stream that inflates to `matches` * 258 + 1 zero bytes: one literal zero, then
// copies of 258 bytes at distance 1. In a block of the fixed codes a copy takes 13 bits (the
// stream is about 1/160 of what it gives); in a block with codes of its own, one bit for the
// length and one for the distance (about 1/1000).
std::string DeflatedZeros(size_t matches, ZeroCodes codes) {
  std::string z;
  uint32_t acc = 0;
  int bits = 0;
  auto put = [&](uint32_t value, int n) {  // LSB first
    for (int i = 0; i < n; ++i) {
      acc |= ((value >> i) & 1u) << bits;
      if (++bits == 8) {
        z += static_cast<char>(acc);
        acc = 0;
        bits = 0;
      }
    }
  };
  auto code = [&](uint32_t value, int n) {  // Huffman codes go MSB first
    for (int i = n - 1; i >= 0; --i) put((value >> i) & 1u, 1);
  };
  put(1, 1);  // the last block
  if (codes == ZeroCodes::Fixed) {
    put(1, 2);
    code(0x30, 8);  // literal 0
    for (size_t i = 0; i < matches; ++i) {
      code(0xC5, 8);  // length 258
      code(0, 5);     // distance 1
    }
    code(0, 7);  // end of block
  } else {
    put(2, 2);
    put(29, 5);  // 286 literal/length codes
    put(0, 5);   // 1 distance code
    put(14, 4);  // 18 code length codes, in their order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1
    for (uint32_t len : {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2}) put(len, 3);
    // Code lengths, told with the code length codes 18 = 0, 1 = 10, 2 = 11: literal 0 and the end
    // of block take 2 bits, length 258 and distance 1 one bit; 18 is a run of 11 + 7 bits zeros.
    code(3, 2);  // literal 0
    for (uint32_t run : {138, 117}) {  // literals 1 to 255 unused
      code(0, 1);
      put(run - 11, 7);
    }
    code(3, 2);  // end of block
    code(0, 1);  // lengths 3 to 227 unused
    put(28 - 11, 7);
    code(2, 2);  // length 258
    code(2, 2);  // distance 1
    // The data: with these codes literal 0 is 10, the end of block 11, length 258 and distance 1 are 0.
    code(2, 2);
    for (size_t i = 0; i < matches; ++i) code(0, 2);  // length 258, distance 1
    code(3, 2);                                       // end of block
  }
  if (bits) put(0, 8 - bits);
  return z;
}

enum class Wrap { Zlib, Bare, Gzip };

// Zeros as an answer sends them under a content coding: "deflate" as meant (a zlib stream),
// "deflate" as some servers send it (the bare stream), or "gzip".
std::string CodedZeros(size_t matches, ZeroCodes codes, Wrap wrap) {
  const uint64_t size = uint64_t{matches} * 258 + 1;
  auto le32 = [](uint32_t v) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(v >> shift & 0xFF);
    return out;
  };
  const std::string raw = DeflatedZeros(matches, codes);
  if (wrap == Wrap::Bare) return raw;
  if (wrap == Wrap::Zlib) {
    const uint32_t adler = static_cast<uint32_t>(size % 65521) << 16 | 1u;
    std::string z = "\x78\x01" + raw;
    for (int shift = 24; shift >= 0; shift -= 8) z += static_cast<char>(adler >> shift & 0xFF);
    return z;
  }
  // The check sum of the zeros, doubled up from that of one zero.
  const unsigned char zero = 0;
  uLong crc = crc32(0, nullptr, 0), piece = crc32(0, &zero, 1);
  for (uint64_t n = size, len = 1; n; n >>= 1, len *= 2) {
    if (n & 1) crc = crc32_combine(crc, piece, static_cast<z_off_t>(len));
    piece = crc32_combine(piece, piece, static_cast<z_off_t>(len));
  }
  return std::string("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10) + raw + le32(static_cast<uint32_t>(crc)) +
         le32(static_cast<uint32_t>(size));
}

// A certificate for the secure stand-in (127.0.0.1 and "localhost", valid from 2000 to 2100) and
// its key, made for these tests alone.
const char kStandInCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBaDCCAQ2gAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAlsb2NhbGhv
c3QwIBcNMDAwMTAxMDAwMDAwWhgPMjEwMDAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM
CWxvY2FsaG9zdDBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABJmHmj4tPBNMDyLi
wqoUjZdUTiWXbD9T1o6xJKZHJ73QKLVTVph8nsexO28vJu3t2iXfk5i3h2ii4A7t
ab7wg26jTjBMMBoGA1UdEQQTMBGCCWxvY2FsaG9zdIcEfwAAATAPBgNVHRMBAf8E
BTADAQH/MB0GA1UdDgQWBBRZH8nUfJSe4OjEScmxw6xHwCBhHzAKBggqhkjOPQQD
AgNJADBGAiEAkuH2LF8ZUl0d9lcXJRrVtF16RdDmSID0L1DfBDIB2iUCIQD9I+cb
P1E52jLPVbp6nBjJUpPRC7dIdMOlewK5tiv0gA==
-----END CERTIFICATE-----
)";
const char kStandInKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgwYsldZ6fEhV1naRB
+TvDiUr02QqMbWKtuvZ1odnWqdyhRANCAASZh5o+LTwTTA8i4sKqFI2XVE4ll2w/
U9aOsSSmRye90Ci1U1aYfJ7HsTtvLybt7dol35OYt4doouAO7Wm+8INu
-----END PRIVATE KEY-----
)";

// While it lives, the program trusts the secure stand-in's certificate.
class TrustedStandIn {
 public:
  TrustedStandIn() : before_(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration trusting = before_;
    trusting.addCaCertificate(QSslCertificate(QByteArray(kStandInCertificate)));
    QSslConfiguration::setDefaultConfiguration(trusting);
  }
  ~TrustedStandIn() { QSslConfiguration::setDefaultConfiguration(before_); }

 private:
  QSslConfiguration before_;
};

// Answers over TLS on a secure stand-in's connection, then ends it as some secure servers do: the
// TLS close, while the connection stays open until the client closes its end.
void SendSecurely(StandInServer& s, std::string_view answer) {
  QSslSocket tls;
  if (!tls.setSocketDescriptor(dup(s.Fd()))) return;
  tls.setLocalCertificate(QSslCertificate(QByteArray(kStandInCertificate)));
  tls.setPrivateKey(QSslKey(QByteArray(kStandInKey), QSsl::Ec));
  tls.startServerEncryption();
  if (!tls.waitForEncrypted(10000)) return;
  QByteArray request;
  while (!(request += tls.readAll()).contains("\r\n\r\n") && tls.waitForReadyRead(10000)) {
  }
  tls.write(answer.data(), static_cast<qint64>(answer.size()));
  while (tls.bytesToWrite() > 0 && tls.waitForBytesWritten(10000)) {
  }
  tls.disconnectFromHost();
  if (tls.state() != QAbstractSocket::UnconnectedState) tls.waitForDisconnected(10000);
  char byte;
  for (pollfd p{s.Fd(), POLLIN, 0}; poll(&p, 1, 10000) == 1 && recv(s.Fd(), &byte, 1, 0) > 0;) {
  }
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}


enum class Framing { Length, Chunked, ToTheClose };

// A "200 OK" answer with `fields` (each ending in CRLF) and `body` in the framing given.
void SendAnswer(StandInServer& s, const std::string& fields, std::string_view body, Framing framing) {
  std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n" + fields;
  if (framing == Framing::Length) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (framing == Framing::Chunked) head += "Transfer-Encoding: chunked\r\n";
  if (!s.Send(head + "\r\n")) return;
  if (framing != Framing::Chunked) {
    s.Send(body);
    return;
  }
  for (size_t at = 0; at < body.size(); at += 0x10000) {
    char size[16];
    snprintf(size, sizeof size, "%zx\r\n", std::min<size_t>(0x10000, body.size() - at));
    if (!s.Send(size) || !s.Send(body.substr(at, 0x10000)) || !s.Send("\r\n")) return;
  }
  s.Send("0\r\n\r\n");
}

// Runs `fn` and gives the milliseconds it took.
template <typename Fn>
long long MillisecondsOf(Fn&& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(QtHostHttp, AnswersWithinTheBoundArriveWhole) {
  const std::string log = LogText(kBound);
  const std::string zeros(258 * 1000 + 1, '\0');
  struct Case {
    const char* what;
    std::string before, fields, body;
    Framing framing;
    std::string expected;
  } cases[] = {
      {"with a length", "", "", log, Framing::Length, log},
      {"chunked", "", "", log, Framing::Chunked, log},
      {"compressed", "", "Content-Encoding: deflate\r\n", Stored(log.substr(0, 60000)), Framing::Length,
       log.substr(0, 60000)},
      {"gzip, chunked", "", "Content-Encoding: gzip\r\n", CodedZeros(1000, ZeroCodes::OwnCodes, Wrap::Gzip),
       Framing::Chunked, zeros},
      {"bare deflate, to the close", "", "Content-Encoding: deflate\r\n",
       CodedZeros(1000, ZeroCodes::OwnCodes, Wrap::Bare), Framing::ToTheClose, zeros},
      {"after an interim answer", "HTTP/1.1 100 Continue\r\n\r\n", "", log, Framing::Length, log},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInServer server([&](StandInServer& s) {
      if (s.Send(c.before)) SendAnswer(s, c.fields, c.body, c.framing);
    });
    QtHost host;
    HttpResult r = host.HttpGet(server.Url(), kBound, 20000);
    server.Wait();
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.tooLarge);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body == c.expected) << r.body.size() << " bytes";
    EXPECT_NE(server.Request().find("\r\nAccept-Encoding: gzip, deflate\r\n"), std::string::npos) << server.Request();
  }
}

// An endless chunked answer, one that announces a length far beyond the bound, and one whose
// content coding inflates a small answer far beyond it are given up at the bound with the
// reason; the stand-in could send no more than the bound and the sockets' buffers hold.
TEST(QtHostHttp, AnswersBeyondTheBoundAreGivenUp) {
  const std::string chunk = LogText(0x10000);
  // 128 MiB from about 800 KiB
  const std::string bomb = CodedZeros((size_t{128} << 20) / 258, ZeroCodes::Fixed, Wrap::Zlib);
  ASSERT_LT(bomb.size(), kBound);
  struct Case {
    const char* what;
    StandInServer::Answer answer;
    bool measureSent;
  } cases[] = {
      {"inflating far beyond the bound",
       [&](StandInServer& s) {
         if (!s.Send("HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + std::to_string(bomb.size()) +
                     "\r\n\r\n"))
           return;
         s.Send(bomb);
       },
       false},
      {"a length just over the bound",
       [&](StandInServer& s) {
         if (!s.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBound + 1) + "\r\n\r\n")) return;
         s.Send(LogText(kBound + 1));
       },
       false},
      {"endless chunked",
       [&](StandInServer& s) {
         if (!s.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
         const std::string framed = "10000\r\n" + chunk + "\r\n";
         while (s.UnderCap() && s.Send(framed)) {
         }
       },
       true},
      {"a huge length",
       [&](StandInServer& s) {
         if (!s.Send("HTTP/1.1 200 OK\r\nContent-Length: 1099511627776\r\n\r\n")) return;
         while (s.UnderCap() && s.Send(chunk)) {
         }
       },
       true},
  };
  // The peak only grows: the answer that inflates comes first, before the others raised it.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long before = PeakKiB();
    uint64_t sent = 0;
    HttpResult r;
    {
      StandInServer server(c.answer);
      QtHost host;
      r = host.HttpGet(server.Url(), kBound, 20000);
      server.Wait();
      sent = server.Sent();
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.tooLarge);
    EXPECT_EQ(r.error, "the answer is larger than 1 MiB");
    EXPECT_EQ(r.body, "");
    if (c.measureSent) {
      EXPECT_LT(sent, uint64_t{32} << 20);
    }
    EXPECT_LT(PeakKiB() - before, 48 * 1024) << "KiB more at the peak";
  }
}

// The update log's bound against answers that inflate far beyond it from less than it: in both
// content codings, from the data sent as one piece, in chunks or to the close, and from so little
// that the data sent alone never comes near the bound.
TEST(QtHostHttp, InflatingAnswersAreGivenUpAtTheUpdateLogsBound) {
  struct Case {
    const char* what;
    const char* coding;
    Wrap wrap;
    size_t inflatedMiB;
    Framing framing;
  } cases[] = {
      {"deflate to 64 MiB", "deflate", Wrap::Zlib, 64, Framing::Length},
      {"bare deflate to 64 MiB", "deflate", Wrap::Bare, 64, Framing::Chunked},
      {"gzip to 64 MiB", "gzip", Wrap::Gzip, 64, Framing::ToTheClose},
      {"deflate to 255 MiB", "deflate", Wrap::Zlib, 255, Framing::Chunked},
      {"bare deflate to 255 MiB", "deflate", Wrap::Bare, 255, Framing::ToTheClose},
      {"gzip to 255 MiB", "gzip", Wrap::Gzip, 255, Framing::Length},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bomb = CodedZeros((c.inflatedMiB << 20) / 258, ZeroCodes::OwnCodes, c.wrap);
    ASSERT_LT(bomb.size(), kUpdateLogMaxBytes);
    const std::string fields = std::string("Content-Encoding: ") + c.coding + "\r\n";
    StandInServer server([&](StandInServer& s) { SendAnswer(s, fields, bomb, c.framing); });
    QtHost host;
    HttpResult r = host.HttpGet(server.Url(), kUpdateLogMaxBytes, 20000);
    server.Wait();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.tooLarge) << r.error;
    EXPECT_EQ(r.error, "the answer is larger than 256 KiB");
    EXPECT_TRUE(r.body.empty()) << r.body.size() << " bytes";
  }
}

// The same answer at the update check: the engineer is told why the check ended.
TEST(QtHostHttp, UpdateCheckTellsAnInflatingAnswerIsTooLarge) {
  struct LoopbackHost : ScriptedHost {
    HttpResult HttpGet(std::string_view url, size_t maxBytes, int timeoutMs) override {
      httpRequests.emplace_back(url);
      return qt.HttpGet(url, maxBytes, timeoutMs);
    }
    QtHost qt;
  } host;
  const std::string bomb = CodedZeros((size_t{64} << 20) / 258, ZeroCodes::OwnCodes, Wrap::Zlib);
  StandInServer server(
      [&](StandInServer& s) { SendAnswer(s, "Content-Encoding: deflate\r\n", bomb, Framing::Length); });
  SetHost(&host);
  SetUpdateServer(server.Base());
  EXPECT_EQ(RunUpdateCheck(), UpdateOutcome::GivenUp);
  SetUpdateServer("");
  SetHost(nullptr);
  server.Wait();
  EXPECT_EQ(host.httpRequests, std::vector<std::string>{server.Url()});
  EXPECT_TRUE(host.questions.empty());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "The update check was given up: the update server's answer is larger than 256 KiB.");
  EXPECT_EQ(host.messages[0].icon, MsgIcon::Warning);
}

// A head that never ends: sent as fast as it is taken, it is given up at the bound, as soon as it
// passes it; sent slowly, at the time limit. Either way the call is back within the limit and
// the connection is closed, so the stand-in sends little.
TEST(QtHostHttp, EndlessHeadsAreGivenUpWithinTheLimits) {
  constexpr int kLimitMs = 1000;
  const std::string field = "X-Filler: " + std::string(100, 'a') + "\r\n";
  std::string fields;
  for (int i = 0; i < 100; ++i) fields += field;
  struct Case {
    const char* what;
    StandInServer::Answer answer;
    bool tooLarge;
    std::string error;
  } cases[] = {
      {"flooding",
       [&](StandInServer& s) {
         if (!s.Send("HTTP/1.1 200 OK\r\n")) return;
         while (s.UnderCap() && s.Send(fields)) {
         }
       },
       true, "the answer is larger than 256 KiB"},
      {"trickling",
       [&](StandInServer& s) {
         if (!s.Send("HTTP/1.1 200 OK\r\n")) return;
         for (int i = 0; i < 500 && s.Send(field); ++i) usleep(20000);
       },
       false, "no whole answer within 1 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInServer server(c.answer);
    QtHost host;
    HttpResult r;
    const long long ms = MillisecondsOf([&] { r = host.HttpGet(server.Url(), kUpdateLogMaxBytes, kLimitMs); });
    server.Wait();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.tooLarge, c.tooLarge);
    EXPECT_EQ(r.error, c.error);
    // Generous: the limit is what matters, not how soon within it.
    EXPECT_LT(ms, kLimitMs + 1000);
    EXPECT_LT(server.Sent(), uint64_t{32} << 20);
  }
}

// A move to another address is followed, within the same time; one the program cannot read fails.
TEST(QtHostHttp, MovesAreFollowed) {
  const std::string log = LogText(5000);
  StandInServer target([&](StandInServer& s) { SendAnswer(s, "", log, Framing::Length); });
  StandInServer moved([&](StandInServer& s) {
    s.Send("HTTP/1.1 302 Found\r\nLocation: " + target.Url() + "\r\nContent-Length: 0\r\n\r\n");
  });
  QtHost host;
  HttpResult r = host.HttpGet(moved.Url(), kUpdateLogMaxBytes, 20000);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.body, log);

  StandInServer elsewhere([&](StandInServer& s) {
    s.Send("HTTP/1.1 301 Moved Permanently\r\nLocation: ftp://127.0.0.1/log.csv\r\nContent-Length: 0\r\n\r\n");
  });
  r = host.HttpGet(elsewhere.Url(), kUpdateLogMaxBytes, 20000);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "not an http or https address: ftp://127.0.0.1/log.csv");
}

// Answers that are not whole, not readable or refused fail with the reason and no body, and are
// not taken for too large ones.
TEST(QtHostHttp, BrokenAnswersFailWithTheirReason) {
  const std::string log = LogText(5000);
  const std::string zlib = CodedZeros(1000, ZeroCodes::OwnCodes, Wrap::Zlib);
  std::string damaged = zlib;
  damaged.back() = static_cast<char>(damaged.back() ^ 1);  // the check sum at its end
  struct Case {
    const char* what;
    std::string answer;
    std::string error;
  } cases[] = {
      {"refused", "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\nnone.", "HTTP status 404"},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n" + log,
       "the connection closed before the answer was whole"},
      {"a coding not asked for", "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\nContent-Length: 4\r\n\r\nabcd",
       "the answer came coded as \"br\", which was not asked for"},
      {"compressed data cut short",
       "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: 100\r\n\r\n" + zlib.substr(0, 100),
       "the answer's compressed data ends early"},
      {"compressed data damaged",
       "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + std::to_string(damaged.size()) +
           "\r\n\r\n" + damaged,
       "the answer's compressed data is damaged"},
      {"chunk framing damaged", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdefXY\r\n",
       "the answer's chunked framing is damaged"},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", "the server's answer is not HTTP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInServer server([&](StandInServer& s) { s.Send(c.answer); });
    QtHost host;
    HttpResult r = host.HttpGet(server.Url(), kUpdateLogMaxBytes, 20000);
    server.Wait();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.tooLarge);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.body.empty()) << r.body.size() << " bytes";
  }
}

// A plain address goes through the application's web proxy, named whole in the request line.
TEST(QtHostHttp, APlainAddressGoesThroughTheWebProxy) {
  const std::string log = LogText(5000);
  StandInServer proxy([&](StandInServer& s) { SendAnswer(s, "", log, Framing::Length); });
  const QNetworkProxy before = QNetworkProxy::applicationProxy();
  QNetworkProxy::setApplicationProxy(
      QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.Port()));
  QtHost host;
  HttpResult r = host.HttpGet("http://updates.example/en/logs/hqxFileLog.csv", kUpdateLogMaxBytes, 20000);
  QNetworkProxy::setApplicationProxy(before);
  proxy.Wait();
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.body, log);
  EXPECT_EQ(proxy.Request().substr(0, proxy.Request().find("\r\n")),
            "GET http://updates.example/en/logs/hqxFileLog.csv HTTP/1.1");
  EXPECT_NE(proxy.Request().find("\r\nHost: updates.example\r\n"), std::string::npos) << proxy.Request();
}

// An https address: the answer arrives whole up to the server's secure close, and a move from it
// to a plain address is not followed.
TEST(QtHostHttp, SecureAnswersArriveWholeAndStaySecure) {
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS on this system";
  const TrustedStandIn trust;
  const std::string log = LogText(200000);
  StandInServer whole([&](StandInServer& s) { SendSecurely(s, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + log); },
                      StandInServer::Kind::Secure);
  QtHost host;
  // Shorter than the stand-in waits for the client's close: the answer ends at the TLS close.
  HttpResult r = host.HttpGet(whole.Url(), kUpdateLogMaxBytes, 5000);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.body == log) << r.body.size() << " bytes";

  StandInServer down(
      [&](StandInServer& s) {
        SendSecurely(s, "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/log.csv\r\nContent-Length: 0\r\n\r\n");
      },
      StandInServer::Kind::Secure);
  r = host.HttpGet(down.Url(), kUpdateLogMaxBytes, 20000);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "moved from https to a less safe address");
}
