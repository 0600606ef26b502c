// Stand-in web servers on the loopback for the HTTP tests: one connection each, answered on a
// thread of its own by a function of the test, plainly or over TLS with a certificate made for
// these tests alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

class StandInServer {
 public:
  using Answer = std::function<void(StandInServer&)>;
  // A plain server reads the request before it answers; the answer of a secure one talks TLS on
  // the connection itself (SendSecurely).
  enum class Kind { Plain, Secure };
  // What it sends at most before it gives up on a client that keeps reading.
  static constexpr uint64_t kCap = uint64_t{256} << 20;

  explicit StandInServer(Answer answer, Kind kind = Kind::Plain);
  ~StandInServer();
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  // Until the answer is over.
  void Wait();
  uint16_t Port() const { return port_; }
  std::string Base() const;
  std::string Url() const { return Base() + "/en/logs/hqxFileLog.csv"; }
  int Fd() const { return fd_; }
  // The bytes the client took off the socket (and the kernel's buffers hold): an upper bound of
  // what it buffered.
  uint64_t Sent() const { return sent_; }
  const std::string& Request() const { return request_; }

  // False once the client is gone (or stopped reading for long).
  bool Send(std::string_view data);
  bool UnderCap(uint64_t cap = kCap) const { return sent_ < cap; }
  // Ends the connection with a reset in place of the orderly close.
  void Reset();

 private:
  void Serve();

  Answer answer_;
  Kind kind_;
  int listen_ = -1, fd_ = -1;
  uint16_t port_ = 0;
  std::string request_;
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};

// The stand-in's certificate (127.0.0.1 and "localhost", valid from 2000 to 2100), in PEM.
extern const char kStandInCertificate[];
// A file holding it, for a client told to trust it.
std::string StandInCertificateFile();
// A file holding its private key, for a server of another program's that answers in its name.
std::string StandInKeyFile();

// How a secure stand-in ends its answer: as some secure servers do, with the TLS close while the
// connection stays open until the client closes its end; or as anyone on the path could cut it,
// with the bare connection's close and no TLS close.
enum class SecureEnd { TlsClose, BareClose };

// Answers over TLS on a secure stand-in's connection, then ends it as told. False when the client
// gave up before the answer (a certificate it does not trust).
bool SendSecurely(StandInServer& s, std::string_view answer, SecureEnd end = SecureEnd::TlsClose);

// The variables that name a web proxy, cleared (or set) while it lives, so that no proxy of the
// machine running the tests comes between a test and its stand-in.
class ScopedProxyEnvironment {
 public:
  // An empty address leaves that variable unset.
  explicit ScopedProxyEnvironment(std::string_view httpProxy = {}, std::string_view httpsProxy = {});
  ~ScopedProxyEnvironment();
  ScopedProxyEnvironment(const ScopedProxyEnvironment&) = delete;
  ScopedProxyEnvironment& operator=(const ScopedProxyEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> before_;
};
