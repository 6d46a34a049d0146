#pragma once

#include <mpi.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

namespace photonsim::mpi {

// Rank 0 hands out blocks and merges them; the other ranks only trace.
inline constexpr int LeadRank = 0;

enum Tag : int {
  AssignTag = 1,  // lead to worker: a block number, or StopBlock
  ResultTag = 2,  // worker to lead: a packed BlockResult
  DoneTag = 3,    // worker to lead, last: every result sent
  StopTag = 4,    // worker to lead: the signal that stopped it, for the whole run
};

// Sent after a worker's last block: it traces no more.
inline constexpr std::int64_t StopBlock = -1;

std::vector<std::byte> BytesOf(std::int64_t value);
std::int64_t Int64Of(const std::vector<std::byte>& bytes);

// A message received whole.
struct Message {
  int source = 0;
  int tag = 0;
  std::vector<std::byte> bytes;
};

// OpenMPI's blocking calls spin on a core, which a rank that also traces
// would lose; so every wait here polls, sleeping this long between polls.
void PauseBeforeNextPoll();

// Sends under way, each keeping its bytes until it is done.
class Sends {
 public:
  void Start(std::vector<std::byte> bytes, int destination, int tag);
  void Progress();  // forgets the sends that are done
  bool Empty() const { return pending_.empty(); }
  void WaitAll();

 private:
  struct Pending {
    std::vector<std::byte> bytes;
    MPI_Request request;
  };
  std::list<Pending> pending_;
};

// Receives under way, started for whatever message has arrived from `source`
// (or any source), so that a large one never holds the receiver up.
class Receives {
 public:
  explicit Receives(int source) : source_(source) {}
  // Starts receiving the messages that have arrived; returns those now whole.
  // A source's messages start in the order it sent them, so a receiver that
  // waits until Empty() after a source's last message has all before it.
  std::vector<Message> Poll();
  bool Empty() const { return pending_.empty(); }

 private:
  struct Pending {
    Message message;
    MPI_Request request;
  };
  int source_;
  std::list<Pending> pending_;
};

}  // namespace photonsim::mpi
