// Moves the station's waiting records to the line's server, by UUID: a
// record sent twice is stored once, and one the server never took waits on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "records/postgres_store.h"
#include "records/sqlite_store.h"

namespace volmar::records {

struct ForwardResult {
  size_t forwarded = 0;  // records the server took
  size_t waiting = 0;    // records still waiting afterwards
  std::string error;     // why it stopped early; empty when it did not
};

// Forwards every waiting record of `local` to `server`, in batches. A fault
// of the server ends it with the error; what was sent before stays sent.
ForwardResult ForwardPending(SqliteStore& local, PostgresStore& server);

// Forwards the records of a station's file on a thread of its own, with its
// own connections to the file and the server, so that no call to the server
// runs inside a procedure or holds the program: at once, whenever poked, and
// again every kRetry while records wait or the server failed. Every server
// call is bounded by the limits, and ending the forwarder cancels the one in
// flight.
class Forwarder {
 public:
  static constexpr std::chrono::seconds kRetry{10};

  // Called on the forwarding thread after each attempt, never once the
  // forwarder is being destroyed.
  using Report = std::function<void(const ForwardResult& result)>;

  Forwarder(std::string database_path, std::string server_url, Report report = {},
            ServerLimits limits = {});
  // Cancels the call in flight and ends the thread: milliseconds, whatever
  // the server does. What was not forwarded waits in the file.
  ~Forwarder();
  Forwarder(const Forwarder&) = delete;
  Forwarder& operator=(const Forwarder&) = delete;

  // Forward now (a run was recorded).
  void Poke();

  // Forwards what waits now and waits for it, for at most `bound`; a server
  // that has kept the attempt under way waiting for longer than `patience` is
  // not waited for. Returns that attempt's result, or why it was not waited
  // for.
  ForwardResult Flush(std::chrono::milliseconds bound, std::chrono::milliseconds patience);

 private:
  void Loop();
  ForwardResult Attempt();

  const std::string database_path_;
  const std::string server_url_;
  const Report report_;
  const ServerLimits limits_;
  CallStop call_stop_;
  // The thread's own.
  std::unique_ptr<SqliteStore> local_;
  std::unique_ptr<PostgresStore> server_;

  std::mutex mutex_;
  std::condition_variable wake_;     // the thread waits on it
  std::condition_variable changed_;  // Flush waits on it
  bool poked_ = true;                // records of an earlier run may wait
  bool stopping_ = false;
  bool busy_ = false;  // an attempt is under way
  std::chrono::steady_clock::time_point attempt_started_;
  uint64_t attempts_ = 0;  // ended
  ForwardResult last_;

  std::thread thread_;  // last: it starts when everything above is set
};

}  // namespace volmar::records
