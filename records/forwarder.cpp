#include "records/forwarder.h"

#include <algorithm>
#include <exception>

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

Forwarder::Forwarder(std::string database_path, std::string server_url, Report report,
                     ServerLimits limits)
    : database_path_(std::move(database_path)),
      server_url_(std::move(server_url)),
      report_(std::move(report)),
      limits_(limits),
      thread_([this] { Loop(); }) {}

Forwarder::~Forwarder() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  call_stop_.Stop();
  wake_.notify_one();
  thread_.join();
}

void Forwarder::Poke() {
  {
    std::lock_guard lock(mutex_);
    poked_ = true;
  }
  wake_.notify_one();
}

ForwardResult Forwarder::Flush(std::chrono::milliseconds bound,
                               std::chrono::milliseconds patience) {
  using std::chrono::steady_clock;
  std::unique_lock lock(mutex_);
  const auto deadline = steady_clock::now() + bound;
  // An attempt under way may have read the waiting records before the last
  // one was written: the attempt wanted is one that begins after this call.
  const uint64_t wanted = attempts_ + (busy_ ? 2 : 1);
  poked_ = true;
  wake_.notify_one();
  for (;;) {
    if (attempts_ >= wanted) return last_;
    const auto now = steady_clock::now();
    const bool silent = busy_ && now - attempt_started_ > patience;
    if (silent || now >= deadline) {
      ForwardResult result = last_;
      if (result.error.empty()) {
        result.error = RecordStoreError(RecordStoreError::Kind::Unreachable,
                                        UrlForMessages(server_url_), "no answer in time")
                           .what();
      }
      return result;
    }
    changed_.wait_until(lock, busy_ ? std::min(deadline, attempt_started_ + patience) : deadline);
  }
}

void Forwarder::Loop() {
  std::unique_lock lock(mutex_);
  bool retry = false;
  for (;;) {
    const auto woken = [this] { return stopping_ || poked_; };
    if (retry) {
      wake_.wait_for(lock, kRetry, woken);
    } else {
      wake_.wait(lock, woken);
    }
    if (stopping_) return;
    poked_ = false;
    busy_ = true;
    attempt_started_ = std::chrono::steady_clock::now();
    changed_.notify_all();
    lock.unlock();
    const ForwardResult result = Attempt();
    lock.lock();
    busy_ = false;
    ++attempts_;
    last_ = result;
    retry = result.waiting > 0 || !result.error.empty();
    // Under the lock: once the destructor has said stop, no report runs.
    if (!stopping_ && report_) report_(result);
    changed_.notify_all();
  }
}

ForwardResult Forwarder::Attempt() {
  ForwardResult result;
  try {
    if (!local_) local_ = std::make_unique<SqliteStore>(database_path_);
    if (!server_) server_ = std::make_unique<PostgresStore>(server_url_, limits_, &call_stop_);
    result = ForwardPending(*local_, *server_);
    // A connection that failed is made afresh next time.
    if (!result.error.empty()) server_.reset();
  } catch (const std::exception& error) {
    // The file or the server cannot be used now; the next attempt opens it
    // again.
    result.error = error.what();
    server_.reset();
    try {
      if (local_) result.waiting = local_->CountPending();
    } catch (const std::exception&) {
      local_.reset();
    }
  }
  return result;
}

}  // namespace volmar::records
