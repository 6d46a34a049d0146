#include "simulation/run/run.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace photonsim {
namespace {

// Paths traced in parallel before their results are taken in path order.
constexpr std::int64_t PathsPerThreadAndBatch = 256;

struct TracedPath {
  PathRecord record;
  std::exception_ptr failure;
  bool traced = false;
};

// Paths [first, first + count), traced by any number of threads at once:
// each takes the next path no thread has taken, so slow paths balance.
class Batch {
 public:
  void Reset(std::int64_t first, std::size_t count) {
    if (paths_.size() < count) paths_.resize(count);
    for (std::size_t i = 0; i < count; ++i) paths_[i].traced = false;
    first_ = first;
    count_ = count;
    next_ = 0;
    abandoned_ = false;
  }

  // Until every path is taken, the run is stopped or the batch abandoned.
  void Trace(PathTracer& tracer, const std::atomic<bool>* stop) {
    for (std::size_t i; !abandoned_.load() && (i = next_.fetch_add(1)) < count_;) {
      if (stop && stop->load()) return;
      try {
        paths_[i] = {tracer.Trace(first_ + static_cast<std::int64_t>(i), stop), nullptr, true};
      } catch (const TraceStopped&) {
        return;
      } catch (...) {
        paths_[i] = {{}, std::current_exception(), true};
      }
    }
  }

  // The threads take no further path; those taken are finished.
  void Abandon() { abandoned_ = true; }

  std::int64_t First() const { return first_; }
  std::size_t Count() const { return count_; }
  const TracedPath& operator[](std::size_t i) const { return paths_[i]; }

 private:
  std::vector<TracedPath> paths_;
  std::int64_t first_ = 0;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> abandoned_{false};
};

// Abandons a batch when it goes out of scope, before the threads tracing it
// are joined. A batch whose paths are all taken loses nothing by it.
class AbandonOnExit {
 public:
  explicit AbandonOnExit(Batch& batch) : batch_(batch) {}
  AbandonOnExit(const AbandonOnExit&) = delete;
  AbandonOnExit& operator=(const AbandonOnExit&) = delete;
  ~AbandonOnExit() { batch_.Abandon(); }

 private:
  Batch& batch_;
};

// Counts the batch's paths in order and hands them on, as one thread would
// have: a failure ends the run there. Returns how the run ended, if it did.
std::optional<RunEnd> TakeInOrder(const Batch& batch, std::int64_t done, const RunOptions& paths, RunSummary& summary,
                                  const PathConsumer& consume) {
  for (std::size_t i = 0; i < batch.Count(); ++i) {
    const TracedPath& path = batch[i];
    if (!path.traced) return RunEnd::Stopped;
    if (path.failure) {
      try {
        std::rethrow_exception(path.failure);
      } catch (const SimulationError& error) {
        throw PathError(batch.First() + static_cast<std::int64_t>(i), error);
      }
    }
    summary.Count(path.record);
    if (consume && !consume(path.record)) return RunEnd::ConsumerDeclined;
    if (MayStopAt(paths.until, done + static_cast<std::int64_t>(i) + 1, summary)) return RunEnd::PrecisionReached;
  }
  return std::nullopt;
}

}  // namespace

RunEnd RunPaths(const Parameters& parameters, const RunOptions& paths, RunSummary& summary,
                const PathConsumer& consume) {
  const int threads = std::max(paths.threads, 1);
  std::vector<PathTracer> tracers(static_cast<std::size_t>(threads),
                                  PathTracer(parameters, paths.search, paths.media, paths.maxScatterings));
  const std::int64_t batchPaths = PathsPerThreadAndBatch * threads;
  const auto sizeAfter = [&](std::int64_t done) {
    return static_cast<std::size_t>(std::min(batchPaths, paths.count - done));
  };
  std::array<Batch, 2> batches;
  Batch* current = &batches[0];
  Batch* next = &batches[1];
  if (paths.count <= 0) return RunEnd::AllTraced;
  current->Reset(paths.first, sizeAfter(0));
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < tracers.size(); ++t) {
      helpers.emplace_back([&, t] { current->Trace(tracers[t], paths.stop); });
    }
    current->Trace(tracers[0], paths.stop);
  }
  // While the calling thread takes one batch in order, the other threads
  // trace the next; then it joins them.
  for (std::int64_t done = 0; done < paths.count;) {
    const std::int64_t after = done + static_cast<std::int64_t>(current->Count());
    std::vector<std::jthread> helpers;
    const AbandonOnExit abandon(*next);  // before the helpers are joined, however the loop is left
    if (after < paths.count) {
      next->Reset(paths.first + after, sizeAfter(after));
      for (std::size_t t = 1; t < tracers.size(); ++t) {
        helpers.emplace_back([&, t] { next->Trace(tracers[t], paths.stop); });
      }
    }
    if (const std::optional<RunEnd> end = TakeInOrder(*current, done, paths, summary, consume)) return *end;
    done = after;
    if (done < paths.count) next->Trace(tracers[0], paths.stop);
    helpers.clear();
    std::swap(current, next);
  }
  return RunEnd::AllTraced;
}

std::string StoppedBy(const RunEndWords& words) {
  const std::string paths = std::to_string(words.paths) + " paths";
  if (words.failed) return "a failure, after " + paths;
  switch (words.end) {
    case RunEnd::PrecisionReached:
      return "the precision targets, all met after " + paths;
    case RunEnd::Stopped:
      return words.stopper + ", after " + paths;
    case RunEnd::AllTraced:
    case RunEnd::ConsumerDeclined:
      break;
  }
  return words.limit + " (" + paths + (words.targetsUnmet ? "), before every precision target was met" : ")");
}

}  // namespace photonsim
