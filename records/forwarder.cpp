#include "records/forwarder.h"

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

}  // namespace volmar::records
