/*
 * Traces a run's paths in batches spread over threads, then takes their results in path order.
 * RunPaths gives each thread its own PathTracer, and TraceBatch fills one reused slot per path
 * with a record or a caught exception; afterwards the calling thread walks the slots in order,
 * counting each record, handing it to the consumer and asking whether the precision targets allow
 * a stop. An untraced slot ends the run as stopped, and a failed one is rethrown with its path
 * number. StoppedBy turns how a run ended into a phrase.
 */
#include "simulation/run.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace photonsim {
namespace {

// Paths traced in parallel before their results are taken in path order.
constexpr std::int64_t PathsPerThreadAndBatch = 256;

// One slot per path of the batch; traced stays false when the stop flag or TraceStopped ended the
// work before this path was traced.
struct TracedPath {
  PathRecord record;
  std::exception_ptr failure;
  bool traced = false;
};

// The threads take the batch's paths one at a time, so slow paths balance.
void TraceBatch(std::vector<PathTracer>& tracers, std::int64_t first, std::vector<TracedPath>& traced,
                std::size_t count, const std::atomic<bool>* stop) {
  // The slots are reused from batch to batch, so a slot left from the last batch would otherwise
  // look traced.
  for (std::size_t i = 0; i < count; ++i) traced[i].traced = false;
  // fetch_add hands each index to exactly one thread, so no two threads write the same slot.
  std::atomic<std::size_t> next{0};
  const auto work = [&](PathTracer& tracer) {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      // Checked before each path: the thread returns and the remaining slots stay untraced, which
      // the ordered pass reads as a stop.
      if (stop && stop->load()) return;
      try {
        traced[i] = {tracer.Trace(first + static_cast<std::int64_t>(i), stop), nullptr, true};
      } catch (const TraceStopped&) {
        // A stopped trace records nothing, so its slot also reads as untraced.
        return;
      } catch (...) {
        // Any other failure is kept with traced set, to be rethrown when the ordered pass reaches
        // this path.
        traced[i] = {{}, std::current_exception(), true};
      }
    }
  };
  // The jthreads join when TraceBatch returns, so every slot is written before RunPaths reads it;
  // the calling thread works with tracers[0] and each helper with its own tracer.
  std::vector<std::jthread> helpers;
  for (std::size_t t = 1; t < tracers.size(); ++t) helpers.emplace_back(work, std::ref(tracers[t]));
  work(tracers[0]);
}

}  // namespace

RunEnd RunPaths(const Parameters& parameters, const RunOptions& paths, RunSummary& summary,
                const PathConsumer& consume) {
  const int threads = std::max(paths.threads, 1);
  std::vector<PathTracer> tracers(static_cast<std::size_t>(threads),
                                  PathTracer(parameters, paths.search, paths.media, paths.maxScatterings));
  const std::int64_t batch = PathsPerThreadAndBatch * threads;
  // For example 4 threads give a batch of 1024; a count of 300 needs only 300 slots, and a
  // negative count none.
  std::vector<TracedPath> traced(static_cast<std::size_t>(std::clamp<std::int64_t>(paths.count, 0, batch)));
  for (std::int64_t done = 0; done < paths.count;) {
    // The last batch may be shorter: 2500 paths in batches of 1024 run as 1024, 1024 and 452.
    const auto count = static_cast<std::size_t>(std::min(batch, paths.count - done));
    const std::int64_t first = paths.first + done;
    TraceBatch(tracers, first, traced, count, paths.stop);
    // In path order, as one thread would have: a failure ends the run there.
    for (std::size_t i = 0; i < count; ++i) {
      const TracedPath& path = traced[i];
      // Paths after an untraced one are not counted, even if another thread traced them.
      if (!path.traced) return RunEnd::Stopped;
      if (path.failure) {
        try {
          std::rethrow_exception(path.failure);
        } catch (const SimulationError& error) {
          // Only a SimulationError is wrapped with its path number; any other exception leaves the
          // rethrow unchanged.
          throw PathError(first + static_cast<std::int64_t>(i), error);
        }
      }
      summary.Count(path.record);
      if (consume && !consume(path.record)) return RunEnd::ConsumerDeclined;
      // Given the number of paths counted so far in this run, the current one included.
      if (MayStopAt(paths.until, done + static_cast<std::int64_t>(i) + 1, summary)) return RunEnd::PrecisionReached;
    }
    done += static_cast<std::int64_t>(count);
  }
  return RunEnd::AllTraced;
}

// A failure takes precedence over how the run ended; AllTraced and ConsumerDeclined both yield the
// limit's words, e.g. limit L with 1000 paths and unmet targets gives "L (1000 paths), before
// every precision target was met".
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
