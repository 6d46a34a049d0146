/*
 * Traces a run's paths on several threads and hands their records on in path order. Threads pull
 * indices from a shared atomic counter. Outcomes wait in a map until every earlier path is in,
 * then join the records that TakeRecords swaps out. Finish, which Start and the destructor also
 * call, stops and joins the threads.
 */
#include "ui/fast_run.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "simulation/numbers/floating_point.h"
#include "simulation/path/media_source.h"

namespace photonsim {

void FastRun::Start(const Parameters& parameters, RandomSource origin, std::int64_t count, int threads,
                    std::int32_t maxScatterings) {
  // Joins any earlier run's threads before the state they write into is reset.
  Finish();
  stop_ = false;
  next_ = 0;
  finished_ = 0;
  count_ = count;
  ahead_.clear();
  handedOn_ = 0;
  records_.clear();
  failure_.reset();
  const int started = std::max(threads, 1);
  tracing_ = started;
  done_ = false;
  MediaSource media;
  media.origin = origin;
  for (int thread = 0; thread < started; ++thread)
    threads_.emplace_back(&FastRun::TracePaths, this,
                          PathTracer(parameters, SearchMethod::Grid, media, maxScatterings));
}

// One tracer a thread keeps its medium's storage from path to path.
void FastRun::TracePaths(PathTracer tracer) {
  // A thread starts with its creator's floating-point flags, which the window's drawing may have raised.
  ClearFloatingPointFaults();
  for (std::int64_t path = 0; !stop_ && (path = next_++) < count_;) {
    Outcome outcome;
    try {
      outcome.record = tracer.Trace(path, &stop_);
    } catch (const TraceStopped&) {
      break;
    } catch (const std::exception& error) {
      outcome.failure = error.what();
    }
    ++finished_;
    HandOn(path, std::move(outcome));
  }
  // Only the last thread to leave sets done_, so Done turns true once no thread is still taking
  // paths.
  if (--tracing_ == 0) done_ = true;
}

void FastRun::HandOn(std::int64_t path, Outcome outcome) {
  const std::lock_guard lock(mutex_);
  if (failure_) return;
  ahead_.emplace(path, std::move(outcome));
  // Hands on outcomes from the lowest path while it is the one due. With handedOn_ at 3 and paths
  // 4 and 5 waiting, path 3's arrival hands on 3, 4 and 5 and leaves handedOn_ at 6.
  for (auto first = ahead_.begin(); first != ahead_.end() && first->first == handedOn_; first = ahead_.erase(first)) {
    if (first->second.failure) {
      failure_ = std::move(first->second.failure);
      stop_ = true;
      ahead_.clear();
      return;
    }
    records_.push_back(std::move(first->second.record));
    ++handedOn_;
  }
}

std::vector<PathRecord> FastRun::TakeRecords() {
  const std::lock_guard lock(mutex_);
  std::vector<PathRecord> taken;
  taken.swap(records_);
  return taken;
}

std::optional<std::string> FastRun::Failure() const {
  const std::lock_guard lock(mutex_);
  return failure_;
}

void FastRun::Finish() {
  stop_ = true;
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace photonsim
