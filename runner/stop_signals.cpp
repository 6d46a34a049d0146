#include "runner/stop_signals.h"

#include <csignal>

namespace photonsim::batch {
namespace {

// A signal handler can reach only what is static; lock-free atomics are
// safe to store from one.
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

constexpr int HandledSignals[] = {SIGINT, SIGTERM};

extern "C" void RequestStop(int signal) {
  stopSignal.store(signal);
  stopRequested.store(true);
}

void Handle(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  for (const int signal : HandledSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

StopSignals::StopSignals() {
  stopRequested.store(false);
  stopSignal.store(0);
  // SA_RESETHAND: the handler runs once, and a second signal ends the process.
  Handle(RequestStop, SA_RESETHAND | SA_RESTART);
}

StopSignals::~StopSignals() { Handle(SIG_DFL, 0); }

const std::atomic<bool>* StopSignals::Flag() const { return &stopRequested; }

int StopSignals::Signal() const { return stopSignal.load(); }

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

}  // namespace photonsim::batch
