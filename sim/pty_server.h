// The simulated line behind two pseudo-terminals on real time, for the demo
// and the end-to-end tests: the console opens MainPath() as its main port and
// AuxPath() as its auxiliary port, as it would open real devices. The
// terminals live on the server's own thread; other threads reach them only
// through WithLine().
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>

#include "link/clock.h"
#include "sim/simulated_line.h"

namespace volmar::sim {

class PtyServer {
 public:
  // Creates the pseudo-terminals and starts serving, with terminals at `addresses`.
  explicit PtyServer(std::initializer_list<uint8_t> addresses = {1});
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // False when the pseudo-terminals could not be created; nothing is served then.
  bool ok() const { return ok_; }
  const std::string& MainPath() const { return main_path_; }
  const std::string& AuxPath() const { return aux_path_; }

  // Runs `change` on the line under the server's lock, with the terminals'
  // lively values brought up to now. Returns what `change` returns.
  template <typename Change>
  auto WithLine(Change&& change) {
    std::lock_guard lock(mutex_);
    line_.AdvanceTo(clock_.NowUs());
    struct Wake {
      PtyServer& server;
      ~Wake() { server.Wake(); }
    } wake{*this};
    return change(line_);
  }

  uint64_t NowUs() { return clock_.NowUs(); }

 private:
  struct Pty {
    int master = -1;
    int slave = -1;  // held open so that the master never sees a hang-up
    std::string path;
  };

  static bool OpenPty(Pty& pty);
  static void ClosePty(Pty& pty);
  void Serve();
  void Deliver(uint64_t now_us);
  void Listen(int fd, bool main);
  void Wake();

  SystemClock clock_;
  std::mutex mutex_;
  SimulatedLine line_;
  Pty main_;
  Pty aux_;
  int wake_fd_ = -1;
  bool ok_ = false;
  std::string main_path_;
  std::string aux_path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace volmar::sim
