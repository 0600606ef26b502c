// The Qt host's HTTP: the download runs while the event loop goes on, so the windows stay painted,
// and its answer is the client's. The client itself is tested headless (tests/app/http_test.cpp).
#include <gtest/gtest.h>

#include <unistd.h>

#include <QTimer>

#include <string>

#include "app/UpdateCheck.h"
#include "app/ui/QtHost.h"
#include "tests/support/HttpStandIn.h"

TEST(QtHostHttp, EventsRunWhileItDownloads) {
  const ScopedProxyEnvironment noProxy;
  const std::string log(5000, 'x');
  // About half a second from the request to the last byte.
  StandInServer server([&](StandInServer& s) {
    if (!s.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(log.size()) + "\r\n\r\n")) return;
    for (size_t at = 0; at < log.size(); at += 500) {
      usleep(50000);
      if (!s.Send(log.substr(at, 500))) return;
    }
  });
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  QtHost host;
  const HttpResult r = host.HttpGet(server.Url(), kUpdateLogMaxBytes, 20000);
  timer.stop();
  server.Wait();
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.body, log);
  EXPECT_GE(ticks, 5);

  // A refusal comes back as the client tells it.
  StandInServer refusing([](StandInServer& s) { s.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"); });
  const HttpResult refused = host.HttpGet(refusing.Url(), kUpdateLogMaxBytes, 20000);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "HTTP status 404");
}
