#include "ui/fast_run.h"

#include "simulation/run.h"

namespace photonsim {

void FastRun::Start(const Parameters& parameters, RandomSource origin, std::int64_t count, int threads,
                    std::int32_t maxScatterings) {
  Finish();
  stop_ = false;
  done_ = false;
  failure_.reset();
  finished_.clear();
  worker_ = std::thread([this, parameters, origin, count, threads, maxScatterings] {
    RunOptions run;
    run.count = count;
    run.threads = threads;
    run.maxScatterings = maxScatterings;
    run.media.origin = origin;
    run.stop = &stop_;
    RunSummary summary;
    try {
      RunPaths(parameters, run, summary, [this](const PathRecord& record) {
        const std::lock_guard lock(mutex_);
        finished_.push_back(record);
        return true;
      });
    } catch (const std::exception& error) {
      const std::lock_guard lock(mutex_);
      failure_ = error.what();
    }
    done_ = true;
  });
}

std::vector<PathRecord> FastRun::TakeRecords() {
  const std::lock_guard lock(mutex_);
  std::vector<PathRecord> taken;
  taken.swap(finished_);
  return taken;
}

std::optional<std::string> FastRun::Failure() const {
  const std::lock_guard lock(mutex_);
  return failure_;
}

void FastRun::Finish() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

}  // namespace photonsim
