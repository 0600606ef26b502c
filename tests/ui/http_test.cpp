// The Qt host's HTTP against a stand-in server on the loopback: an answer larger than the bound
// asked for is given up at the bound, whether it is endless, announces a huge length or only grows
// large when Qt decompresses it; the program never holds more than about the bound.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "app/ui/QtHost.h"

namespace {

constexpr size_t kBound = size_t{1} << 20;
// What the stand-in sends at most before it gives up on a client that keeps reading.
constexpr uint64_t kServerCap = uint64_t{256} << 20;

// One connection, answered by `answer` on its own thread. `sent` counts the bytes the client
// took off the socket (and the kernel's buffers hold): an upper bound of what it buffered.
class StandInServer {
 public:
  using Answer = std::function<void(StandInServer&)>;
  explicit StandInServer(Answer answer) : answer_(std::move(answer)) {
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
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/en/logs/hqxFileLog.csv"; }
  uint64_t Sent() const { return sent_; }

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
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd r{fd_, POLLIN, 0};
      if (poll(&r, 1, 15000) != 1) break;
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    answer_(*this);
    close(fd_);
  }

  Answer answer_;
  int listen_ = -1, fd_ = -1;
  uint16_t port_ = 0;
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

// A zlib stream that inflates to `matches` * 258 + 1 zero bytes from about 1/160 of that: one
// literal zero, then copies of 258 bytes at distance 1, in a block of the fixed codes.
std::string ZerosBomb(size_t matches) {
  std::string z = "\x78\x01";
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
  put(1, 1);            // the last block
  put(1, 2);            // fixed codes
  code(0x30, 8);        // literal 0
  for (size_t i = 0; i < matches; ++i) {
    code(0xC5, 8);      // length 258
    code(0, 5);         // distance 1
  }
  code(0, 7);           // end of block
  if (bits) put(0, 8 - bits);
  const uint64_t size = uint64_t{matches} * 258 + 1;
  const uint32_t adler = static_cast<uint32_t>(size % 65521) << 16 | 1u;
  for (int shift = 24; shift >= 0; shift -= 8) z += static_cast<char>(adler >> shift & 0xFF);
  return z;
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

TEST(QtHostHttp, AnswersWithinTheBoundArriveWhole) {
  const std::string log = LogText(kBound);
  struct Case {
    const char* what;
    std::string head, body;
  } cases[] = {
      {"with a length", "Content-Length: " + std::to_string(log.size()) + "\r\n", log},
      {"chunked", "Transfer-Encoding: chunked\r\n", ""},
      {"compressed", "Content-Encoding: deflate\r\nContent-Length: " + std::to_string(Stored(log.substr(0, 60000)).size()) +
                         "\r\n",
       Stored(log.substr(0, 60000))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool chunked = c.body.empty();
    StandInServer server([&](StandInServer& s) {
      if (!s.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n" + c.head + "\r\n")) return;
      if (!chunked) {
        s.Send(c.body);
        return;
      }
      for (size_t at = 0; at < log.size(); at += 0x10000) {
        char size[16];
        snprintf(size, sizeof size, "%zx\r\n", std::min<size_t>(0x10000, log.size() - at));
        if (!s.Send(size) || !s.Send(std::string_view(log).substr(at, 0x10000)) || !s.Send("\r\n")) return;
      }
      s.Send("0\r\n\r\n");
    });
    QtHost host;
    HttpResult r = host.HttpGet(server.Url(), kBound, 20000);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.tooLarge);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, c.what == std::string("compressed") ? log.substr(0, 60000) : log);
  }
}

// An endless chunked answer, one that announces a length far beyond the bound, and one whose
// content coding inflates a small answer far beyond it are given up at the bound with the
// reason; the stand-in could send no more than the bound and the sockets' buffers hold.
TEST(QtHostHttp, AnswersBeyondTheBoundAreGivenUp) {
  const std::string chunk = LogText(0x10000);
  const std::string bomb = ZerosBomb((size_t{128} << 20) / 258);  // 128 MiB from about 800 KiB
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
