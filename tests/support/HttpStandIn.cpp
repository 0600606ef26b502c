#include "HttpStandIn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

StandInServer::StandInServer(Answer answer, Kind kind) : answer_(std::move(answer)), kind_(kind) {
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

StandInServer::~StandInServer() {
  Wait();
  if (listen_ >= 0) close(listen_);
}

void StandInServer::Wait() {
  if (thread_.joinable()) thread_.join();
}

std::string StandInServer::Base() const {
  return (kind_ == Kind::Secure ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

bool StandInServer::Send(std::string_view data) {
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

void StandInServer::Reset() {
  linger l{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  close(fd_);
  fd_ = -1;
}

void StandInServer::Serve() {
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
  if (fd_ >= 0) close(fd_);
}

// Made for these tests alone.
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

namespace {

const char kStandInKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgwYsldZ6fEhV1naRB
+TvDiUr02QqMbWKtuvZ1odnWqdyhRANCAASZh5o+LTwTTA8i4sKqFI2XVE4ll2w/
U9aOsSSmRye90Ci1U1aYfJ7HsTtvLybt7dol35OYt4doouAO7Wm+8INu
-----END PRIVATE KEY-----
)";

struct SslFree {
  void operator()(SSL_CTX* p) const { SSL_CTX_free(p); }
  void operator()(SSL* p) const { SSL_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};

}  // namespace

namespace {
std::string WrittenBesideTheTests(const std::string& name, const char* text) {
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path path =
      std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("brenlo-standin-" + std::to_string(getpid()) + name);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path.string();
}
}  // namespace

std::string StandInCertificateFile() { return WrittenBesideTheTests(".pem", kStandInCertificate); }

std::string StandInKeyFile() { return WrittenBesideTheTests("-key.pem", kStandInKey); }

bool SendSecurely(StandInServer& s, std::string_view answer, SecureEnd end) {
  std::unique_ptr<SSL_CTX, SslFree> ctx(SSL_CTX_new(TLS_server_method()));
  std::unique_ptr<BIO, SslFree> certBio(BIO_new_mem_buf(kStandInCertificate, -1));
  std::unique_ptr<BIO, SslFree> keyBio(BIO_new_mem_buf(kStandInKey, -1));
  std::unique_ptr<X509, SslFree> cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
  std::unique_ptr<EVP_PKEY, SslFree> key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  if (!ctx || !cert || !key || SSL_CTX_use_certificate(ctx.get(), cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx.get(), key.get()) != 1) {
    ADD_FAILURE() << "no TLS for the stand-in";
    return false;
  }
  std::unique_ptr<SSL, SslFree> tls(SSL_new(ctx.get()));
  // The socket blocks; the client's time limit ends a stalled exchange by closing its end.
  SSL_set_fd(tls.get(), s.Fd());
  if (SSL_accept(tls.get()) != 1) {
    ERR_clear_error();
    return false;
  }
  std::string request;
  char buf[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const int n = SSL_read(tls.get(), buf, sizeof buf);
    if (n <= 0) return false;
    request.append(buf, static_cast<size_t>(n));
  }
  bool sent = answer.empty() || SSL_write(tls.get(), answer.data(), static_cast<int>(answer.size())) > 0;
  if (end == SecureEnd::BareClose) {
    ERR_clear_error();
    return sent;
  }
  SSL_shutdown(tls.get());
  for (pollfd p{s.Fd(), POLLIN, 0}; poll(&p, 1, 10000) == 1 && recv(s.Fd(), buf, 1, 0) > 0;) {
  }
  ERR_clear_error();
  return sent;
}

namespace {
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
}

ScopedProxyEnvironment::ScopedProxyEnvironment(std::string_view httpProxy, std::string_view httpsProxy) {
  for (const char* name : kProxyVariables) {
    const char* value = std::getenv(name);
    before_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    unsetenv(name);
  }
  if (!httpProxy.empty()) setenv("http_proxy", std::string(httpProxy).c_str(), 1);
  if (!httpsProxy.empty()) setenv("https_proxy", std::string(httpsProxy).c_str(), 1);
}

ScopedProxyEnvironment::~ScopedProxyEnvironment() {
  for (const auto& [name, value] : before_) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}
