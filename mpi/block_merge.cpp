#include "mpi/block_merge.h"

#include <utility>


namespace photonsim::mpi {

BlockMerge::BlockMerge(const BlockPlan& plan, RowWriter write, batch::ProgressLine& progress)
    : plan_(plan), write_(std::move(write)), progress_(progress) {}

void BlockMerge::Take(BlockResult result) {
  if (Done() || result.block < next_ || result.block >= plan_.Blocks()) return;
  const std::int64_t block = result.block;
  waiting_.insert_or_assign(block, std::move(result));
  for (auto first = waiting_.begin(); !Done() && first != waiting_.end() && first->first == next_;
       first = waiting_.begin()) {
    Merge(first->second);
    waiting_.erase(first);
    ++next_;
  }
  if (Done()) waiting_.clear();
}

bool BlockMerge::Done() const { return failure_ || next_ == plan_.Blocks(); }

void BlockMerge::Merge(const BlockResult& result) {
  if (write_) {
    for (const PathRecord& record : result.records) write_(record);
  }
  summary_.Add(result.summary);
  progress_(plan_.FirstPath(result.block) + result.summary.paths - plan_.first);
  if (result.failure) failure_ = "path " + std::to_string(result.failure->path) + ": " + result.failure->message;
}

}  // namespace photonsim::mpi
