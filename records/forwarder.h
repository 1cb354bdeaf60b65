// Moves the station's waiting records to the line's server, by UUID: a
// record sent twice is stored once, and one the server never took waits on.
#pragma once

#include <cstddef>
#include <string>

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

}  // namespace volmar::records
