#include "cli/interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>

namespace volmar::cli {

namespace {
// Read by every slot's thread as well as the main one: an atomic, which a
// signal handler may set as long as it is lock-free.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int /*signal*/) {
  const int saved = errno;
  interrupted.store(true, std::memory_order_relaxed);
  errno = saved;
}

void Catch(int signal) {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Restarted calls: a write to the port or a sleep goes on to its end.
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}
}  // namespace

void CatchInterrupt() {
  Catch(SIGINT);
}

void CatchTermination() {
  Catch(SIGTERM);
}

bool Interrupted() {
  return interrupted.load(std::memory_order_relaxed);
}

}  // namespace volmar::cli
