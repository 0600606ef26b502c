// The Qt host's HTTP: the download runs while the event loop goes on, so the windows stay painted,
// and its answer is the client's. The client itself is tested headless (tests/app/http_test.cpp).
#include <gtest/gtest.h>

#include <time.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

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

namespace {
long long ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}
}  // namespace

// A download asked for after the program was told to quit (QCoreApplication::exit) ends at its
// time limit with the client's answer, and the waiting thread sleeps meanwhile.
TEST(QtHostHttp, TheWaitEndsAndSleepsWhileTheProgramQuits) {
  const ScopedProxyEnvironment noProxy;
  // Takes the request and never answers, until the client closes its end.
  StandInServer silent([](StandInServer& s) {
    char c;
    for (pollfd p{s.Fd(), POLLIN, 0}; poll(&p, 1, 10000) == 1 && recv(s.Fd(), &c, 1, 0) > 0;) {
    }
  });
  // Should the wait never end, the test ends the run with the reason instead of hanging.
  std::mutex m;
  std::condition_variable cv;
  bool over = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return over; })) {
      std::fprintf(stderr, "QtHostHttp: the download's wait never ended once the program was told to quit\n");
      std::_Exit(1);
    }
  });
  QtHost host;
  HttpResult r;
  long long cpuMs = -1;
  QTimer::singleShot(0, [&] {
    QCoreApplication::exit(0);
    const long long before = ThreadCpuMs();
    r = host.HttpGet(silent.Url(), kUpdateLogMaxBytes, 1000);
    cpuMs = ThreadCpuMs() - before;
  });
  // Ends as the application's own loop would, once the quit it was told is handled.
  QCoreApplication::exec();
  {
    std::lock_guard<std::mutex> lock(m);
    over = true;
  }
  cv.notify_one();
  watchdog.join();
  silent.Wait();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "no whole answer within 1 s");
  // A second of waiting: a spinning wait takes all of it.
  EXPECT_LT(cpuMs, 250) << "ms of the waiting thread's CPU time";
}
