/*
 * Nonblocking MPI messaging over MPI_COMM_WORLD, driven by polling instead of blocking waits.
 * Sends keeps each outgoing buffer in a list node until MPI_Test reports its MPI_Isend complete,
 * because the send reads that memory after Start returns. Receives takes each arrived message with
 * MPI_Improbe, sizes a buffer from its status and starts MPI_Imrecv on the matched handle. It
 * returns only the messages whose receives have completed. Integers travel as their raw native
 * bytes through BytesOf and Int64Of.
 */
#include "mpi/messages.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace photonsim::mpi {
namespace {

// Short beside a block's time (milliseconds), long beside a poll.
constexpr std::chrono::microseconds PollPause{200};

bool Finished(MPI_Request& request) {
  int done = 0;
  MPI_Test(&request, &done, MPI_STATUS_IGNORE);
  return done != 0;
}

}  // namespace

std::vector<std::byte> BytesOf(std::int64_t value) {
  std::vector<std::byte> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

std::int64_t Int64Of(const std::vector<std::byte>& bytes) {
  std::int64_t value = 0;
  // Copies at most eight bytes; a shorter vector fills only the leading bytes of the zeroed value.
  std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
  return value;
}

void PauseBeforeNextPoll() { std::this_thread::sleep_for(PollPause); }

void Sends::Start(std::vector<std::byte> bytes, int destination, int tag) {
  // The node enters the list before MPI_Isend takes its buffer's address; list nodes never move,
  // so that address holds until Progress erases the node.
  Pending& send = pending_.emplace_back(Pending{std::move(bytes), MPI_REQUEST_NULL});
  MPI_Isend(send.bytes.data(), static_cast<int>(send.bytes.size()), MPI_BYTE, destination, tag, MPI_COMM_WORLD,
            &send.request);
}

void Sends::Progress() {
  pending_.remove_if([](Pending& send) { return Finished(send.request); });
}

void Sends::WaitAll() {
  for (Progress(); !Empty(); Progress()) PauseBeforeNextPoll();
}

std::vector<Message> Receives::Poll() {
  for (;;) {
    int arrived = 0;
    MPI_Message handle;
    MPI_Status status;
    MPI_Improbe(source_, MPI_ANY_TAG, MPI_COMM_WORLD, &arrived, &handle, &status);
    if (!arrived) break;
    int size = 0;
    MPI_Get_count(&status, MPI_BYTE, &size);
    Pending& receive = pending_.emplace_back(Pending{
        {status.MPI_SOURCE, status.MPI_TAG, std::vector<std::byte>(static_cast<std::size_t>(size))}, MPI_REQUEST_NULL});
    MPI_Imrecv(receive.message.bytes.data(), size, MPI_BYTE, &handle, &receive.request);
  }
  std::vector<Message> whole;
  for (auto receive = pending_.begin(); receive != pending_.end();) {
    if (Finished(receive->request)) {
      whole.push_back(std::move(receive->message));
      receive = pending_.erase(receive);
    } else {
      ++receive;
    }
  }
  return whole;
}

}  // namespace photonsim::mpi
