// The program's HTTP GET against stand-in servers on the loopback: an answer larger than the bound
// asked for is given up at the bound, whether it is endless, announces a huge length, only grows
// large as its coding is undone, or never ends its head; a head that trickles ends at the time
// limit; moves are followed only as far as they stay as safe; a damaged answer (cut, badly framed,
// badly coded) is never taken as whole; an untrusted certificate fails.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "app/UpdateCheck.h"
#include "platform/CurlHttp.h"
#include "platform/ScriptedHost.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/HttpStandIn.h"

namespace {

constexpr size_t kBound = size_t{1} << 20;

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


std::string Hex(size_t n) {
  char text[24];
  snprintf(text, sizeof text, "%zx", n);
  return text;
}

// `text` as one gzip member, compressed by zlib.
std::string Gzip(std::string_view text) {
  z_stream z{};
  std::string out(text.size() + 64, '\0');
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

// Clears the machine's proxy settings for each test, so that nothing comes between a test and its
// stand-in.
class CurlHttp : public ::testing::Test {
  ScopedProxyEnvironment noProxy_;
};

TEST_F(CurlHttp, AnswersWithinTheBoundArriveWhole) {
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
      {"gzip, to the close", "", "Content-Encoding: gzip\r\n", Gzip(log), Framing::ToTheClose, log},
      {"after an interim answer", "HTTP/1.1 100 Continue\r\n\r\n", "", log, Framing::Length, log},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInServer server([&](StandInServer& s) {
      if (s.Send(c.before)) SendAnswer(s, c.fields, c.body, c.framing);
    });
    HttpResult r = CurlHttpGet(server.Url(), kBound, 20000);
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
// reason; the stand-in could send little more than the bound and the sockets' buffers hold.
TEST_F(CurlHttp, AnswersBeyondTheBoundAreGivenUp) {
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
      {"just over the bound, to the close",
       [&](StandInServer& s) {
         if (!s.Send("HTTP/1.1 200 OK\r\n\r\n")) return;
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
      r = CurlHttpGet(server.Url(), kBound, 20000);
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
TEST_F(CurlHttp, InflatingAnswersAreGivenUpAtTheUpdateLogsBound) {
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
      {"gzip to 255 MiB", "gzip", Wrap::Gzip, 255, Framing::Length},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bomb = CodedZeros((c.inflatedMiB << 20) / 258, ZeroCodes::OwnCodes, c.wrap);
    ASSERT_LT(bomb.size(), kUpdateLogMaxBytes);
    const std::string fields = std::string("Content-Encoding: ") + c.coding + "\r\n";
    StandInServer server([&](StandInServer& s) { SendAnswer(s, fields, bomb, c.framing); });
    HttpResult r = CurlHttpGet(server.Url(), kUpdateLogMaxBytes, 20000);
    server.Wait();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.tooLarge) << r.error;
    EXPECT_EQ(r.error, "the answer is larger than 256 KiB");
    EXPECT_TRUE(r.body.empty()) << r.body.size() << " bytes";
  }
}

// The same answer at the update check: the engineer is told why the check ended.
TEST_F(CurlHttp, UpdateCheckTellsAnInflatingAnswerIsTooLarge) {
  struct LoopbackHost : ScriptedHost {
    HttpResult HttpGet(std::string_view url, size_t maxBytes, int timeoutMs) override {
      httpRequests.emplace_back(url);
      return CurlHttpGet(url, maxBytes, timeoutMs);
    }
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

// A damaged answer that names a newer version never reaches the engineer as a question: the check
// ends silent, as at any other failed download.
TEST_F(CurlHttp, UpdateCheckAsksNothingFromADamagedAnswer) {
  const CurlHttpOptions trusting{StandInCertificateFile()};
  const std::string log =
      "HQX Title,File Title,File Name,Version\nZRG (Tolq Code Generator),ZRG Software,setup.exe,9.000.00\n";
  const std::string chunked = Hex(log.size()) + "\r\n" + log + "\r\n0\r\n\r\n";
  const std::string lengthAndChunks = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(chunked.size()) +
                                      "\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked;
  const std::string foldedFirst =
      "HTTP/1.1 200 OK\r\n X-Note: a\r\nContent-Length: " + std::to_string(log.size()) + "\r\n\r\n" + log;
  struct Case {
    const char* what;
    std::string answer;
    StandInServer::Kind kind;
  } cases[] = {
      {"a length and chunks", lengthAndChunks, StandInServer::Kind::Plain},
      {"https, a length and chunks", lengthAndChunks, StandInServer::Kind::Secure},
      {"the first field folded", foldedFirst, StandInServer::Kind::Plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct LoopbackHost : ScriptedHost {
      CurlHttpOptions options;
      HttpResult HttpGet(std::string_view url, size_t maxBytes, int timeoutMs) override {
        httpRequests.emplace_back(url);
        return CurlHttpGet(url, maxBytes, timeoutMs, options);
      }
    } host;
    host.options = trusting;
    host.yesNoAnswers.push_back(false);
    StandInServer server(
        [&](StandInServer& s) {
          if (c.kind == StandInServer::Kind::Secure) SendSecurely(s, c.answer);
          else s.Send(c.answer);
        },
        c.kind);
    SetHost(&host);
    SetUpdateServer(server.Base());
    EXPECT_EQ(RunUpdateCheck(), UpdateOutcome::NoUpdate);
    SetUpdateServer("");
    SetHost(nullptr);
    server.Wait();
    EXPECT_EQ(host.httpRequests, std::vector<std::string>{server.Url()});
    EXPECT_TRUE(host.questions.empty());
    EXPECT_TRUE(host.messages.empty());
  }
  std::remove(trusting.caFile.c_str());
}

// A head that never ends: sent as fast as it is taken, it is given up at the bound, as soon as it
// passes it; sent slowly, at the time limit, which also holds across a move. Either way the call
// is back within the limit and the connection is closed, so the stand-in sends little.
TEST_F(CurlHttp, EndlessHeadsAreGivenUpWithinTheLimits) {
  constexpr int kLimitMs = 1000;
  const std::string field = "X-Filler: " + std::string(100, 'a') + "\r\n";
  std::string fields;
  for (int i = 0; i < 100; ++i) fields += field;
  auto trickle = [&](StandInServer& s) {
    if (!s.Send("HTTP/1.1 200 OK\r\n")) return;
    for (int i = 0; i < 500 && s.Send(field); ++i) usleep(20000);
  };
  StandInServer trickling(trickle);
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
      {"trickling", trickle, false, "no whole answer within 1 s"},
      {"trickling after a move",
       [&](StandInServer& s) {
         usleep(500000);
         s.Send("HTTP/1.1 302 Found\r\nLocation: " + trickling.Url() + "\r\nContent-Length: 0\r\n\r\n");
       },
       false, "no whole answer within 1 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInServer server(c.answer);
    HttpResult r;
    const long long ms = MillisecondsOf([&] { r = CurlHttpGet(server.Url(), kUpdateLogMaxBytes, kLimitMs); });
    server.Wait();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.tooLarge, c.tooLarge);
    EXPECT_EQ(r.error, c.error);
    // Generous: the limit is what matters, not how soon within it.
    EXPECT_LT(ms, kLimitMs + 1000);
    EXPECT_LT(server.Sent(), uint64_t{32} << 20);
  }
}

// A name server that never answers: the whole exchange, the lookup included, ends at the time limit
// and not when the system's resolver gives up (10 s here). The lookup is made to hang in a child
// with a network and mount namespace of its own, whose resolv.conf names the loopback, where a
// socket takes the questions and never answers.
TEST_F(CurlHttp, ANameLookupThatNeverAnswersEndsAtTheLimit) {
  constexpr int kLimitMs = 500;
  if (geteuid() != 0) GTEST_SKIP() << "a mount namespace of its own needs root";
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const TempDir folder;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto tell = [&](const std::string& text, int code) {
      (void)!write(out[1], text.data(), text.size());
      _exit(code);
    };
    // A network of its own, where only the loopback exists (so nothing can leave the machine and
    // no name server of the machine is in the way), and files of its own at the system's names.
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      tell("SKIP no namespaces of its own: " + std::string(strerror(errno)), 0);
    ifreq lo{};
    std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
    const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (udp < 0 || ioctl(udp, SIOCGIFFLAGS, &lo) != 0) tell("SKIP no loopback: " + std::string(strerror(errno)), 0);
    lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
    if (ioctl(udp, SIOCSIFFLAGS, &lo) != 0) tell("SKIP no loopback: " + std::string(strerror(errno)), 0);
    // The name server: takes the questions and never answers.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      tell("SKIP no name server stand-in: " + std::string(strerror(errno)), 0);
    const std::string resolv = folder.File("resolv.conf"), nss = folder.File("nsswitch.conf");
    std::ofstream(resolv) << "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n";
    std::ofstream(nss) << "hosts: dns\n";
    if (mount(resolv.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0 ||
        mount(nss.c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) != 0)
      tell("SKIP resolv.conf not replaced: " + std::string(strerror(errno)), 0);
    HttpResult r;
    const long long ms =
        MillisecondsOf([&] { r = CurlHttpGet("http://updates.example/en/logs/hqxFileLog.csv", kUpdateLogMaxBytes, kLimitMs); });
    tell(std::to_string(ms) + " " + (r.ok ? "ok" : r.error), 0);
  }
  close(out[1]);
  std::string told;
  char buf[512];
  for (pollfd p{out[0], POLLIN, 0}; poll(&p, 1, 60000) == 1;) {
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    told.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (told.rfind("SKIP ", 0) == 0) GTEST_SKIP() << told.substr(5);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << told;
  const long long ms = std::stoll(told);
  EXPECT_EQ(told.substr(told.find(' ') + 1), "no whole answer within 1 s");
  // Generous: the limit is what matters, not how soon within it.
  EXPECT_LT(ms, kLimitMs + 1000) << "the lookup held the exchange past its limit";
}

// A move to another address is followed; one to an address the program does not fetch, a move
// from https down to http and an eleventh move are not.
TEST_F(CurlHttp, MovesAreFollowedWhileTheyStaySafe) {
  const std::string log = LogText(5000);
  StandInServer target([&](StandInServer& s) { SendAnswer(s, "", log, Framing::Length); });
  StandInServer moved([&](StandInServer& s) {
    s.Send("HTTP/1.1 302 Found\r\nLocation: " + target.Url() + "\r\nContent-Length: 0\r\n\r\n");
  });
  HttpResult r = CurlHttpGet(moved.Url(), kUpdateLogMaxBytes, 20000);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.body, log);

  StandInServer elsewhere([&](StandInServer& s) {
    s.Send("HTTP/1.1 301 Moved Permanently\r\nLocation: ftp://127.0.0.1/log.csv\r\nContent-Length: 0\r\n\r\n");
  });
  r = CurlHttpGet(elsewhere.Url(), kUpdateLogMaxBytes, 20000);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "not an http or https address: ftp://127.0.0.1/log.csv");

  // Servers each moving to the next; the last answers, or moves to where nothing listens.
  auto chain = [&](int moves, bool answerAtTheEnd) {
    std::vector<std::unique_ptr<StandInServer>> servers;
    std::string next = "http://127.0.0.1:9/log.csv";
    for (int i = answerAtTheEnd ? 0 : 1; i <= moves; ++i) {
      servers.push_back(std::make_unique<StandInServer>([to = i == 0 ? "" : next, &log](StandInServer& s) {
        if (to.empty()) SendAnswer(s, "", log, Framing::Length);
        else s.Send("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n");
      }));
      next = servers.back()->Url();
    }
    return servers;
  };
  const auto ten = chain(10, true);
  r = CurlHttpGet(ten.back()->Url(), kUpdateLogMaxBytes, 20000);
  EXPECT_TRUE(r.ok) << r.error;
  const auto eleven = chain(11, false);
  r = CurlHttpGet(eleven.back()->Url(), kUpdateLogMaxBytes, 20000);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "moved more than 10 times");
}

// Answers that are not whole, not readable or refused fail with the reason and no body, and are
// not taken for too large ones.
TEST_F(CurlHttp, BrokenAnswersFailWithTheirReason) {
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
      {"refused with a huge page", "HTTP/1.1 500 Oops\r\nContent-Length: 1099511627776\r\n\r\n" + log,
       "HTTP status 500"},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n" + log,
       "the connection closed before the answer was whole"},
      {"no answer", "", "the connection closed before the answer was whole"},
      {"a coding not asked for", "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\nContent-Length: 4\r\n\r\nabcd",
       "the answer came coded as \"br\", which was not asked for"},
      {"compressed data cut short",
       "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: 100\r\n\r\n" + zlib.substr(0, 100),
       "the answer's compressed data ends early"},
      {"gzip cut short",
       "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 30\r\n\r\n" + Gzip(log).substr(0, 30),
       "the answer's compressed data ends early"},
      {"compressed data damaged",
       "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + std::to_string(damaged.size()) +
           "\r\n\r\n" + damaged,
       "the answer's compressed data is damaged"},
      {"chunk framing damaged", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdefXY\r\n",
       "the answer broke off or is badly framed"},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", "the server's answer is not HTTP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInServer server([&](StandInServer& s) { s.Send(c.answer); });
    HttpResult r = CurlHttpGet(server.Url(), kUpdateLogMaxBytes, 20000);
    server.Wait();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.tooLarge);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.body.empty()) << r.body.size() << " bytes";
  }
}

// Damaged answers a hostile server or proxy may give, each once taken as whole: none is.
TEST_F(CurlHttp, DamagedAnswersAreNeverTakenWhole) {
  constexpr int kLimitMs = 5000;
  const std::string twoMembers = Gzip("hel") + Gzip("lo");
  const std::string junkAfter = Gzip("hello") + "junk";
  auto coded = [](const std::string& gzip) {
    return "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(gzip.size()) +
           "\r\n\r\n" + gzip;
  };
  struct Case {
    const char* what;
    StandInServer::Answer answer;
    bool throughProxy;
  } cases[] = {
      {"gzip body of two members", [&](StandInServer& s) { s.Send(coded(twoMembers)); }, false},
      {"junk after the end of the gzip data", [&](StandInServer& s) { s.Send(coded(junkAfter)); }, false},
      {"body to the close, cut by a reset",
       [&](StandInServer& s) {
         if (!s.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhello")) return;
         usleep(200000);
         s.Reset();
       },
       false},
      {"status 2000", [&](StandInServer& s) { s.Send("HTTP/1.1 2000 OK\r\nContent-Length: 5\r\n\r\nhello"); }, false},
      {"NUL byte in a field",
       [&](StandInServer& s) {
         const char answer[] = "HTTP/1.1 200 OK\r\nX-Note: a\0b\r\nContent-Length: 5\r\n\r\nhello";
         s.Send(std::string_view(answer, sizeof answer - 1));
       },
       false},
      {"a proxy's tunnel answer that never ends",
       [&](StandInServer& s) {
         if (!s.Send("HTTP/1.1 200 Connection established\r\n")) return;
         const std::string field = "X-Filler: " + std::string(1000, 'a') + "\r\n";
         while (s.UnderCap(uint64_t{64} << 20) && s.Send(field)) {
         }
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInServer server(c.answer);
    std::optional<ScopedProxyEnvironment> proxy;
    std::string url = server.Url();
    if (c.throughProxy) {
      proxy.emplace("", server.Base());
      url = "https://updates.example/en/logs/hqxFileLog.csv";
    }
    HttpResult r;
    const long long ms = MillisecondsOf([&] { r = CurlHttpGet(url, kUpdateLogMaxBytes, kLimitMs); });
    proxy.reset();
    server.Wait();
    EXPECT_FALSE(r.ok) << r.body.size() << " bytes: " << r.body.substr(0, 20);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.body.empty()) << r.body.size() << " bytes";
    EXPECT_LT(server.Sent(), uint64_t{32} << 20);
    EXPECT_LT(ms, kLimitMs + 1000);
  }
}

// Answers whose end is told twice, or in a way two readers of the same bytes may take differently,
// answers over TLS whose end is only the connection's close, heads cut, heads and trailers with a
// folded line, a line that is no field or a carriage return that ends no line, and status lines
// naming an HTTP version the connection does not speak: each is refused as damaged, in the
// program's own words (no body, not taken for a too large one, so the update check stays silent),
// whether it comes from the server, a web proxy or through a proxy's tunnel.
TEST_F(CurlHttp, BadlyFramedAnswersAreRefused) {
  const CurlHttpOptions trusting{StandInCertificateFile()};
  const std::string twice = "the answer tells its length more than once";
  const std::string notPlain = "the answer's length is not one plain number";
  const std::string notChunked = "the answer's transfer coding is not chunked alone";
  const std::string toTheClose =
      "the answer over https tells neither its length nor its chunks, so a cut can't be told from its end";
  const std::string cut = "the connection closed before the answer was whole";
  const std::string bareCr = "the answer's head has a carriage return that ends no line";
  const std::string folded = "the answer's head has a line folded onto the one before it";
  const std::string otherVersion = "the answer's status line names an HTTP version the connection does not speak";
  const std::string lengthAndChunks = "the answer tells its length both as a number and in chunks";
  const std::string notAField = "the answer's head or trailer has a line that is neither a field nor the rest of one";
  const std::string noName = "the answer's head has a field without a plain name right before its colon";
  const std::string trailerNoName = "the answer's trailer has a field without a plain name right before its colon";
  // Chunks whose coding a reader that drops the blank before the colon takes, and libcurl does
  // not: it reads the length, and would hand on "5\r\nhe".
  const std::string blankBeforeColon =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding : chunked\r\nContent-Length: 5\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
  const std::string nameless = "HTTP/1.1 200 OK\r\n: v\r\nContent-Length: 5\r\n\r\nhello";
  const std::string foldedChunked =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\n chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
  // A length that takes in the chunks' framing and stops short of their end: a reader of the length
  // and a reader of the chunks see the next answer start at different bytes.
  const std::string chunksInALength =
      "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
  const std::string chunksThenALength =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
  // The first field folded onto the status line: nothing before it to fold onto.
  const std::string foldedFirst = "HTTP/1.1 200 OK\r\n X-Note: a\r\nContent-Length: 5\r\n\r\nhello";
  constexpr auto kPlain = StandInServer::Kind::Plain;
  constexpr auto kSecure = StandInServer::Kind::Secure;
  // How the answer comes: from the server itself; from a web proxy, for a plain address; through
  // a proxy's tunnel, for an https one, after the proxy's own answer `tunnel`.
  enum class Via { Server, WebProxy, Tunnel };
  struct Case {
    const char* what;
    std::string answer;
    StandInServer::Kind kind;
    SecureEnd end;
    std::string error;
    Via via = Via::Server;
    std::string tunnel = "HTTP/1.1 200 Connection established\r\n\r\n";
  } cases[] = {
      {"a length and chunks", chunksInALength, kPlain, SecureEnd::TlsClose, lengthAndChunks},
      {"chunks and a length", chunksThenALength, kPlain, SecureEnd::TlsClose, lengthAndChunks},
      {"https, a length and chunks", chunksInALength, kSecure, SecureEnd::TlsClose, lengthAndChunks},
      {"a web proxy's answer with a length and chunks", chunksInALength, kPlain, SecureEnd::TlsClose,
       lengthAndChunks, Via::WebProxy},
      {"through a tunnel, a length and chunks", chunksInALength, kSecure, SecureEnd::TlsClose, lengthAndChunks,
       Via::Tunnel},
      {"a move with a length and chunks",
       "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
       "0\r\n\r\n",
       kPlain, SecureEnd::TlsClose, lengthAndChunks},
      {"the first field folded", foldedFirst, kPlain, SecureEnd::TlsClose, notAField},
      {"https, the first field folded", foldedFirst, kSecure, SecureEnd::TlsClose, notAField},
      {"a web proxy's answer, the first field folded", foldedFirst, kPlain, SecureEnd::TlsClose, notAField,
       Via::WebProxy},
      {"through a tunnel, the first field folded", foldedFirst, kSecure, SecureEnd::TlsClose, notAField,
       Via::Tunnel},
      {"an interim answer, its first field folded",
       "HTTP/1.1 100 Continue\r\n X-Note: a\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", kPlain,
       SecureEnd::TlsClose, notAField},
      {"a tunnel's answer, its first field folded", "", kSecure, SecureEnd::TlsClose, notAField, Via::Tunnel,
       "HTTP/1.1 200 Connection established\r\n\tX-Note: a\r\n\r\n"},
      {"a tunnel's answer, a field folded", "", kSecure, SecureEnd::TlsClose, folded, Via::Tunnel,
       "HTTP/1.1 200 Connection established\r\nX-Note: a\r\n b\r\n\r\n"},
      {"a tunnel's answer, a line without a name", "", kSecure, SecureEnd::TlsClose, notAField, Via::Tunnel,
       "HTTP/1.1 200 Connection established\r\nX-Note\r\n\r\n"},
      {"a trailer's first line folded",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n X-Sum: 1\r\n\r\n", kPlain,
       SecureEnd::TlsClose, folded},
      {"a trailer's line without a name",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nX-Sum\r\n\r\n", kPlain,
       SecureEnd::TlsClose, notAField},
      {"a blank before a field's colon", blankBeforeColon, kPlain, SecureEnd::TlsClose, noName},
      {"https, a blank before a field's colon", blankBeforeColon, kSecure, SecureEnd::TlsClose, noName},
      {"a web proxy's answer, a blank before a field's colon", blankBeforeColon, kPlain, SecureEnd::TlsClose, noName,
       Via::WebProxy},
      {"through a tunnel, a blank before a field's colon", blankBeforeColon, kSecure, SecureEnd::TlsClose, noName,
       Via::Tunnel},
      {"a tab before a field's colon",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding\t: chunked\r\nContent-Length: 5\r\n\r\n5\r\nhello\r\n0\r\n\r\n", kPlain,
       SecureEnd::TlsClose, noName},
      {"a field without a name", nameless, kPlain, SecureEnd::TlsClose, noName},
      {"https, a field without a name", nameless, kSecure, SecureEnd::TlsClose, noName},
      {"a web proxy's answer, a field without a name", nameless, kPlain, SecureEnd::TlsClose, noName, Via::WebProxy},
      {"through a tunnel, a field without a name", nameless, kSecure, SecureEnd::TlsClose, noName, Via::Tunnel},
      {"an interim answer, a field without a name",
       "HTTP/1.1 100 Continue\r\n: v\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", kPlain,
       SecureEnd::TlsClose, noName},
      {"a tunnel's answer, a field without a name", "", kSecure, SecureEnd::TlsClose, noName, Via::Tunnel,
       "HTTP/1.1 200 Connection established\r\n: v\r\n\r\n"},
      {"a tunnel's answer, a blank before a field's colon", "", kSecure, SecureEnd::TlsClose, noName, Via::Tunnel,
       "HTTP/1.1 200 Connection established\r\nX-Note : a\r\n\r\n"},
      {"a trailer's field without a name",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n: v\r\n\r\n", kPlain,
       SecureEnd::TlsClose, trailerNoName},
      {"https, a trailer's field without a name",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n: v\r\n\r\n", kSecure,
       SecureEnd::TlsClose, trailerNoName},
      {"a blank before a trailer field's colon",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nX-Sum : 1\r\n\r\n", kPlain,
       SecureEnd::TlsClose, trailerNoName},
      {"cut right after the status line", "HTTP/1.1 200 OK\r\n", kPlain, SecureEnd::TlsClose, cut},
      {"https, cut right after the status line", "HTTP/1.1 200 OK\r\n", kSecure, SecureEnd::TlsClose, cut},
      {"https, cut by a bare close after the status line", "HTTP/1.1 200 OK\r\n", kSecure, SecureEnd::BareClose,
       cut},
      {"cut after a field", "HTTP/1.1 200 OK\r\nX-Note: a\r\n", kPlain, SecureEnd::TlsClose, cut},
      {"a head ended by bare CRs", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\rhello", kPlain, SecureEnd::TlsClose,
       cut},
      {"https, a head ended by bare CRs", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\rhello", kSecure,
       SecureEnd::TlsClose, cut},
      {"a bare CR in a field", "HTTP/1.1 200 OK\r\nX-Note: a\rContent-Length: 3\r\nContent-Length: 5\r\n\r\nhello",
       kPlain, SecureEnd::TlsClose, bareCr},
      {"https, a bare CR in the status line", "HTTP/1.1 200 OK\rX: y\r\nContent-Length: 5\r\n\r\nhello", kSecure,
       SecureEnd::TlsClose, bareCr},
      {"an empty line of a bare CR and a LF", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\r\nhello", kPlain,
       SecureEnd::TlsClose, bareCr},
      {"a folded Transfer-Encoding", foldedChunked, kPlain, SecureEnd::TlsClose, folded},
      {"https, a folded Transfer-Encoding", foldedChunked, kSecure, SecureEnd::TlsClose, folded},
      {"a field folded with a tab", "HTTP/1.1 200 OK\r\nX-Note: a\r\n\tb\r\nContent-Length: 5\r\n\r\nhello", kPlain,
       SecureEnd::TlsClose, folded},
      {"https, HTTP/2 status line, cut", "HTTP/2 200\r\n\r\nhel", kSecure, SecureEnd::BareClose, otherVersion},
      {"https, HTTP/2 status line to the TLS close", "HTTP/2 200\r\n\r\nhello", kSecure, SecureEnd::TlsClose,
       otherVersion},
      {"HTTP/2.0 status line", "HTTP/2.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", kPlain, SecureEnd::TlsClose,
       otherVersion},
      {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 3\r\n\r\nhello",
       StandInServer::Kind::Plain, SecureEnd::TlsClose, twice},
      {"two equal lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello",
       StandInServer::Kind::Plain, SecureEnd::TlsClose, twice},
      {"two lengths in one field", "HTTP/1.1 200 OK\r\nContent-Length: 5, 3\r\n\r\nhello",
       StandInServer::Kind::Plain, SecureEnd::TlsClose, notPlain},
      {"an overlong length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nhello",
       StandInServer::Kind::Plain, SecureEnd::TlsClose, notPlain},
      {"a signed length", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nhello", StandInServer::Kind::Plain,
       SecureEnd::TlsClose, notPlain},
      {"chunked twice",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n"
       "5\r\nhello\r\n0\r\n\r\n",
       StandInServer::Kind::Plain, SecureEnd::TlsClose, notChunked},
      {"gzip, chunked",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       StandInServer::Kind::Plain, SecureEnd::TlsClose, notChunked},
      {"a move with two lengths",
       "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\nContent-Length: 40\r\n\r\n",
       StandInServer::Kind::Plain, SecureEnd::TlsClose, twice},
      {"https to a bare close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhel", StandInServer::Kind::Secure,
       SecureEnd::BareClose, toTheClose},
      {"https to the TLS close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhello",
       StandInServer::Kind::Secure, SecureEnd::TlsClose, toTheClose},
      {"https, HTTP/1.0 to the close", "HTTP/1.0 200 OK\r\n\r\nhello", StandInServer::Kind::Secure,
       SecureEnd::TlsClose, toTheClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A proxy reads the request, whichever kind of address it was asked for.
    StandInServer server(
        [&](StandInServer& s) {
          if (c.via == Via::Tunnel && !s.Send(c.tunnel)) return;
          if (c.kind == StandInServer::Kind::Secure) SendSecurely(s, c.answer, c.end);
          else s.Send(c.answer);
        },
        c.via == Via::Server ? c.kind : kPlain);
    std::optional<ScopedProxyEnvironment> proxy;
    std::string url = server.Url();
    if (c.via == Via::WebProxy) {
      proxy.emplace(server.Base());
      url = "http://updates.example/en/logs/hqxFileLog.csv";
    } else if (c.via == Via::Tunnel) {
      proxy.emplace("", server.Base());
      url = "https://localhost:9/en/logs/hqxFileLog.csv";
    }
    const HttpResult r = CurlHttpGet(url, kUpdateLogMaxBytes, 5000, trusting);
    proxy.reset();
    server.Wait();
    EXPECT_FALSE(r.ok) << r.body;
    EXPECT_FALSE(r.tooLarge);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.body.empty()) << r.body.size() << " bytes";
  }
  std::remove(trusting.caFile.c_str());
}

// Heads the damage checks must still take: lines ended by a LF alone, blanks and tabs inside a
// value, an empty value, a name of every sign a name may hold, a trailer after the chunks; over
// http and https.
TEST_F(CurlHttp, WellFormedHeadsStillArrive) {
  const CurlHttpOptions trusting{StandInCertificateFile()};
  struct Case {
    const char* what;
    std::string answer;
  } cases[] = {
      {"LF line ends", "HTTP/1.1 200 OK\nContent-Length: 5\nX-Note: a\n\nhello"},
      {"blanks and tabs inside a value, an empty value",
       "HTTP/1.1 200 OK\r\nX-Note: a \t b\t\r\nX-Empty:\r\nContent-Length: 5\r\n\r\nhello"},
      {"a name of every sign a name may hold",
       "HTTP/1.1 200 OK\r\nx-Z09!#$%&'*+-.^_`|~:v\r\nContent-Length: 5\r\n\r\nhello"},
      {"a trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nX-Sum: 1\r\n\r\n"},
      {"HTTP/1.0 with a length", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
  };
  for (const Case& c : cases) {
    for (StandInServer::Kind kind : {StandInServer::Kind::Plain, StandInServer::Kind::Secure}) {
      SCOPED_TRACE(std::string(c.what) + (kind == StandInServer::Kind::Secure ? ", https" : ", http"));
      StandInServer server(
          [&](StandInServer& s) {
            if (kind == StandInServer::Kind::Secure) SendSecurely(s, c.answer);
            else s.Send(c.answer);
          },
          kind);
      const HttpResult r = CurlHttpGet(server.Url(), kUpdateLogMaxBytes, 5000, trusting);
      server.Wait();
      EXPECT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.body, "hello");
    }
  }
  std::remove(trusting.caFile.c_str());
}

// An answer that truly comes in HTTP/2 frames ends with its stream, so over https it needs neither
// a length nor chunks (here nghttpd's, told to send no length); only its status line's word for
// the version would not tell it from an HTTP/1 answer cut at the connection's close.
TEST_F(CurlHttp, AnHttp2AnswerEndedByItsStreamArrives) {
  std::string nghttpd;
  for (const char* path : {"/usr/sbin/nghttpd", "/usr/bin/nghttpd"})
    if (access(path, X_OK) == 0) nghttpd = path;
  if (nghttpd.empty()) GTEST_SKIP() << "nghttpd (Debian: nghttp2-server) is not installed";
  const TempDir docs;
  std::filesystem::create_directories(docs.path() / "en" / "logs");
  const std::string log = LogText(5000);
  std::ofstream(docs.File("en/logs/hqxFileLog.csv"), std::ios::binary) << log;
  const CurlHttpOptions trusting{StandInCertificateFile()};
  const std::string key = StandInKeyFile();
  // A port free a moment ago.
  uint16_t port = 0;
  {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len), 0);
    port = ntohs(a.sin_port);
    close(probe);
  }
  const pid_t server = fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(nghttpd.c_str(), "nghttpd", "-a", "127.0.0.1", "-d", docs.path().c_str(), "--no-content-length",
          std::to_string(port).c_str(), key.c_str(), trusting.caFile.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until it listens.
  bool listening = false;
  for (int i = 0; i < 100 && !listening; ++i) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    listening = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    if (!listening) usleep(50000);
  }
  HttpResult r;
  if (listening)
    r = CurlHttpGet("https://127.0.0.1:" + std::to_string(port) + "/en/logs/hqxFileLog.csv", kUpdateLogMaxBytes, 5000,
                    trusting);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  std::remove(trusting.caFile.c_str());
  std::remove(key.c_str());
  ASSERT_TRUE(listening) << "nghttpd did not listen";
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.body == log) << r.body.size() << " bytes";
}

// A plain address goes through the web proxy the environment names, named whole in the request
// line; the proxy's answer is the answer.
TEST_F(CurlHttp, APlainAddressGoesThroughTheWebProxy) {
  const std::string log = LogText(5000);
  StandInServer proxy([&](StandInServer& s) { SendAnswer(s, "", log, Framing::Length); });
  HttpResult r;
  {
    const ScopedProxyEnvironment through(proxy.Base());
    r = CurlHttpGet("http://updates.example/en/logs/hqxFileLog.csv", kUpdateLogMaxBytes, 20000);
  }
  proxy.Wait();
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.body, log);
  EXPECT_EQ(proxy.Request().substr(0, proxy.Request().find("\r\n")),
            "GET http://updates.example/en/logs/hqxFileLog.csv HTTP/1.1");
  EXPECT_NE(proxy.Request().find("\r\nHost: updates.example\r\n"), std::string::npos) << proxy.Request();
}

// An https address: the answer arrives whole, with its length or in chunks, also through a
// proxy's tunnel; a certificate the program does not trust fails; a move from https to a plain
// address is not followed.
TEST_F(CurlHttp, SecureAnswersAreCheckedAndStaySecure) {
  const CurlHttpOptions trusting{StandInCertificateFile()};
  const std::string log = LogText(200000);
  HttpResult r;
  for (Framing framing : {Framing::Length, Framing::Chunked}) {
    StandInServer whole(
        [&](StandInServer& s) {
          std::string answer = "HTTP/1.1 200 OK\r\n";
          if (framing == Framing::Length) answer += "Content-Length: " + std::to_string(log.size()) + "\r\n\r\n" + log;
          else answer += "Transfer-Encoding: chunked\r\n\r\n" + Hex(log.size()) + "\r\n" + log + "\r\n0\r\n\r\n";
          SendSecurely(s, answer);
        },
        StandInServer::Kind::Secure);
    // Shorter than the stand-in waits for the client's close: the answer ends where it says.
    r = CurlHttpGet(whole.Url(), kUpdateLogMaxBytes, 5000, trusting);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.body == log) << r.body.size() << " bytes";
  }

  // The system's store does not hold the stand-in's certificate.
  bool answered = true;
  StandInServer untrusted([&](StandInServer& s) { answered = SendSecurely(s, "HTTP/1.1 200 OK\r\n\r\n" + log); },
                          StandInServer::Kind::Secure);
  r = CurlHttpGet(untrusted.Url(), kUpdateLogMaxBytes, 5000);
  untrusted.Wait();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "the server's certificate is not trusted");
  EXPECT_FALSE(answered);

  // Through the web proxy https_proxy names: a tunnel, with TLS to the end (here the proxy itself).
  StandInServer tunnel([&](StandInServer& s) {
    if (s.Send("HTTP/1.1 200 Connection established\r\n\r\n"))
      SendSecurely(s, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(log.size()) + "\r\n\r\n" + log);
  });
  {
    const ScopedProxyEnvironment through("", tunnel.Base());
    r = CurlHttpGet("https://localhost:9/en/logs/hqxFileLog.csv", kUpdateLogMaxBytes, 5000, trusting);
  }
  tunnel.Wait();
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.body == log) << r.body.size() << " bytes";
  EXPECT_EQ(tunnel.Request().substr(0, tunnel.Request().find("\r\n")), "CONNECT localhost:9 HTTP/1.1");

  StandInServer down(
      [&](StandInServer& s) {
        SendSecurely(s, "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/log.csv\r\nContent-Length: 0\r\n\r\n");
      },
      StandInServer::Kind::Secure);
  r = CurlHttpGet(down.Url(), kUpdateLogMaxBytes, 20000, trusting);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "moved from https to a less safe address");
  std::remove(trusting.caFile.c_str());
}
