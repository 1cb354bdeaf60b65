// Where `records`, `report` and `yield` read: the line's server with
// --records, else the station's file, opened for reading.
#pragma once

#include <memory>

#include "cli/cli_options.h"
#include "records/record_store.h"

namespace volmar::cli {

// The store to read; none when the station has recorded nothing yet. Throws
// when the server URL carries a password, and RecordStoreError when the
// store cannot be read.
std::unique_ptr<records::RecordStore> OpenRecordsToRead(const CliOptions& options);

}  // namespace volmar::cli
