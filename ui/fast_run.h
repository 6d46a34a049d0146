#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "simulation/medium/random_source.h"
#include "simulation/parameters/parameters.h"
#include "simulation/path/path_tracer.h"

namespace photonsim {

// Paths of the window's run traced on threads of their own, each taking the
// next path no thread has taken. A path is handed on as soon as it and every
// path before it are finished, rather than a batch at a time, so that the
// window's counts follow a dense medium's slow paths closely.
class FastRun {
 public:
  FastRun() = default;
  FastRun(const FastRun&) = delete;
  FastRun& operator=(const FastRun&) = delete;
  ~FastRun() { Finish(); }

  // Paths [0, count) with their media drawn from `origin` on; a path that
  // reaches `maxScatterings` ends there as trapped.
  void Start(const Parameters& parameters, RandomSource origin, std::int64_t count, int threads,
             std::int32_t maxScatterings);
  // The records handed on since the last call, in path order. The first
  // failing path ends the run once the paths before it are handed on.
  std::vector<PathRecord> TakeRecords();
  // Paths finished so far, in any order: more than the records handed on
  // while an earlier path is still being traced.
  std::int64_t Finished() const { return finished_; }
  bool Done() const { return done_; }
  // After Done: the failing path's message, if a path failed.
  std::optional<std::string> Failure() const;
  // Stops within a few thousand steps, even inside a path, and waits for the
  // threads; the paths handed on before the stop stay to be taken.
  void Finish();

 private:
  struct Outcome {
    PathRecord record;
    std::optional<std::string> failure;
  };
  void TracePaths(PathTracer tracer);
  void HandOn(std::int64_t path, Outcome outcome);

  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<std::int64_t> next_{0};
  std::atomic<std::int64_t> finished_{0};
  std::atomic<int> tracing_{0};  // threads still taking paths
  std::int64_t count_ = 0;
  mutable std::mutex mutex_;
  // Finished while a path before them is still traced. A path's steps are
  // bounded by the scattering limit, so this stays a few seconds' worth.
  std::map<std::int64_t, Outcome> ahead_;
  std::int64_t handedOn_ = 0;
  std::vector<PathRecord> records_;
  std::optional<std::string> failure_;
  std::vector<std::thread> threads_;
};

}  // namespace photonsim
