// Moves the station's waiting records to the line's server, by UUID: a
// record sent twice is stored once, and one the server never took waits on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
// runs inside a procedure or holds the program: at first, whenever poked, and
// again every kRetry while records wait or the server failed. Every server
// call is bounded by the limits, and ending the forwarder cancels the one in
// flight.
class Forwarder {
 public:
  static constexpr std::chrono::seconds kRetry{10};
  // The most the end waits for the thread.
  static constexpr std::chrono::milliseconds kEndWait{500};

  // Called on the forwarding thread after each attempt, never once the
  // forwarder is being destroyed.
  using Report = std::function<void(const ForwardResult& result)>;

  // The first attempt: at once, for what earlier runs left waiting, or when
  // first poked.
  enum class FirstAttempt : uint8_t { AtOnce, WhenPoked };

  Forwarder(std::string database_path, std::string server_url, Report report = {},
            ServerLimits limits = {}, FirstAttempt first = FirstAttempt::AtOnce);
  // Cancels the call in flight and ends the thread: milliseconds, whatever
  // the server does. What was not forwarded waits in the file. A thread held
  // by what no deadline reaches (the resolver looking up the server's name,
  // another program locking the file) is left to end on its own after
  // kEndWait: it holds nothing of the forwarder's owner and reports nothing.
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
  // What the thread uses, shared with it so that it may outlive the
  // forwarder.
  struct State;
  static void Loop(const std::shared_ptr<State>& state);
  static ForwardResult Attempt(State& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace volmar::records
