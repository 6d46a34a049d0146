#pragma once

// A deadline of its own for an operation that a fault makes hang (a stop
// never seen, blocks never merged): the test fails within seconds, saying
// what hung, instead of waiting for CTest's timeout.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace photonsim {

// `seconds` of a normal build, ten times as many in the sanitizer build,
// whose Debug code under AddressSanitizer runs that much slower.
inline std::chrono::seconds BuildSeconds(int seconds) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr int SlowerBuild = 10;
#else
  constexpr int SlowerBuild = 1;
#endif
  return std::chrono::seconds(seconds * SlowerBuild);
}

// From its making to its end a thread waits; should `limit` pass first, the
// test fails with `what` and the process ends there, since a thread that
// hangs cannot be made to return.
class Deadline {
 public:
  Deadline(std::chrono::seconds limit, std::string what)
      : what_(std::move(what)), watcher_([this, limit] { Watch(limit); }) {}
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  ~Deadline() {
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
    }
    endedChanged_.notify_one();
    watcher_.join();
  }

 private:
  void Watch(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    if (endedChanged_.wait_for(lock, limit, [this] { return ended_; })) return;
    ADD_FAILURE() << what_ << " did not end within " << limit.count() << " s";
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }

  std::string what_;
  std::mutex mutex_;
  std::condition_variable endedChanged_;
  bool ended_ = false;
  std::thread watcher_;  // last: it starts once the rest is made
};

}  // namespace photonsim
