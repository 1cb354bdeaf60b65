#include "records/forwarder.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace volmar::records {

namespace {
// Records per transaction on the server.
constexpr size_t kBatch = 500;
}  // namespace

ForwardResult ForwardPending(SqliteStore& local, PostgresStore& server) {
  ForwardResult result;
  try {
    for (;;) {
      const std::vector<SqliteStore::Waiting> batch = local.Pending(kBatch);
      if (batch.empty()) break;
      std::vector<Record> records;
      records.reserve(batch.size());
      for (const SqliteStore::Waiting& waiting : batch) records.push_back(waiting.record);
      // Committed on the server before it is marked here: a fault in between
      // sends the batch again, and the server keeps each record once.
      server.PutAll(records);
      local.MarkForwarded(batch);
      result.forwarded += batch.size();
      // A record written again meanwhile waits for the next call.
      if (batch.size() < kBatch) break;
    }
  } catch (const RecordStoreError& error) {
    result.error = error.what();
  }
  try {
    result.waiting = local.CountPending();
  } catch (const RecordStoreError& error) {
    if (result.error.empty()) result.error = error.what();
  }
  return result;
}

struct Forwarder::State {
  State(std::string path, std::string url, Report on_attempt, ServerLimits server_limits,
        FirstAttempt first)
      : database_path(std::move(path)),
        server_url(std::move(url)),
        report(std::move(on_attempt)),
        limits(server_limits),
        poked(first == FirstAttempt::AtOnce) {}

  const std::string database_path;
  const std::string server_url;
  const Report report;
  const ServerLimits limits;
  CallStop call_stop;
  // The thread's own.
  std::unique_ptr<SqliteStore> local;
  std::unique_ptr<PostgresStore> server;

  std::mutex mutex;
  std::condition_variable wake;     // the thread waits on it
  std::condition_variable changed;  // Flush and the end wait on it
  bool poked;
  bool stopping = false;
  bool ended = false;  // the thread is done
  bool busy = false;   // an attempt is under way
  std::chrono::steady_clock::time_point attempt_started;
  uint64_t attempts = 0;  // ended
  ForwardResult last;
};

Forwarder::Forwarder(std::string database_path, std::string server_url, Report report,
                     ServerLimits limits, FirstAttempt first)
    : state_(std::make_shared<State>(std::move(database_path), std::move(server_url),
                                     std::move(report), limits, first)),
      thread_([state = state_] { Loop(state); }) {}

Forwarder::~Forwarder() {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  s.stopping = true;
  s.call_stop.Stop();
  s.wake.notify_one();
  const bool ended = s.changed.wait_for(lock, kEndWait, [&s] { return s.ended; });
  lock.unlock();
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void Forwarder::Poke() {
  {
    std::lock_guard lock(state_->mutex);
    state_->poked = true;
  }
  state_->wake.notify_one();
}

ForwardResult Forwarder::Flush(std::chrono::milliseconds bound,
                               std::chrono::milliseconds patience) {
  using std::chrono::steady_clock;
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  const auto deadline = steady_clock::now() + bound;
  // An attempt under way may have read the waiting records before the last
  // one was written: the attempt wanted is one that begins after this call.
  const uint64_t wanted = s.attempts + (s.busy ? 2 : 1);
  s.poked = true;
  s.wake.notify_one();
  for (;;) {
    if (s.attempts >= wanted) return s.last;
    const auto now = steady_clock::now();
    const bool silent = s.busy && now - s.attempt_started > patience;
    if (silent || now >= deadline) {
      ForwardResult result = s.last;
      if (result.error.empty()) {
        result.error = RecordStoreError(RecordStoreError::Kind::Unreachable,
                                        UrlForMessages(s.server_url), "no answer in time")
                           .what();
      }
      return result;
    }
    s.changed.wait_until(lock,
                         s.busy ? std::min(deadline, s.attempt_started + patience) : deadline);
  }
}

void Forwarder::Loop(const std::shared_ptr<State>& state) {
  State& s = *state;
  std::unique_lock lock(s.mutex);
  bool retry = false;
  for (;;) {
    const auto woken = [&s] { return s.stopping || s.poked; };
    if (retry) {
      s.wake.wait_for(lock, kRetry, woken);
    } else {
      s.wake.wait(lock, woken);
    }
    if (s.stopping) break;
    s.poked = false;
    s.busy = true;
    s.attempt_started = std::chrono::steady_clock::now();
    s.changed.notify_all();
    lock.unlock();
    const ForwardResult result = Attempt(s);
    lock.lock();
    s.busy = false;
    ++s.attempts;
    s.last = result;
    retry = result.waiting > 0 || !result.error.empty();
    // Under the lock: once the end has begun, no report runs.
    if (!s.stopping && s.report) s.report(result);
    s.changed.notify_all();
  }
  s.ended = true;
  s.changed.notify_all();
}

ForwardResult Forwarder::Attempt(State& s) {
  ForwardResult result;
  try {
    if (!s.local) s.local = std::make_unique<SqliteStore>(s.database_path);
    if (!s.server) s.server = std::make_unique<PostgresStore>(s.server_url, s.limits, &s.call_stop);
    result = ForwardPending(*s.local, *s.server);
    // A connection that failed is made afresh next time.
    if (!result.error.empty()) s.server.reset();
  } catch (const std::exception& error) {
    // The file or the server cannot be used now; the next attempt opens it
    // again.
    result.error = error.what();
    s.server.reset();
    try {
      if (s.local) result.waiting = s.local->CountPending();
    } catch (const std::exception&) {
      s.local.reset();
    }
  }
  return result;
}

}  // namespace volmar::records
