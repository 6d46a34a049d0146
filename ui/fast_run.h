#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "simulation/parameters.h"
#include "simulation/path_tracer.h"
#include "simulation/random_source.h"

namespace photonsim {

// Paths of the window's run traced on a thread of their own, which in turn
// uses every core; the window takes the finished records when it repaints.
class FastRun {
 public:
  FastRun() = default;
  FastRun(const FastRun&) = delete;
  FastRun& operator=(const FastRun&) = delete;
  ~FastRun() { Finish(); }

  // Paths [0, count) with their media drawn from `origin` on.
  void Start(const Parameters& parameters, RandomSource origin, std::int64_t count, int threads);
  // Asks the run to end after the paths already traced; returns at once.
  void RequestStop() { stop_ = true; }
  // The records finished since the last call, in path order.
  std::vector<PathRecord> TakeRecords();
  bool Done() const { return done_; }
  // After Done: the failing path's message, if a path failed.
  std::optional<std::string> Failure() const;
  // Stops, waits for the thread and forgets the run.
  void Finish();

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  mutable std::mutex mutex_;
  std::vector<PathRecord> finished_;
  std::optional<std::string> failure_;
  std::thread worker_;
};

}  // namespace photonsim
