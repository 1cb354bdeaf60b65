// What the records keep of a file sent to a terminal: its size and SHA-256.
#pragma once

#include <optional>
#include <string>

#include "records/record.h"

namespace volmar::records {

// The file at `path` as it is now; nullopt when it cannot be read (the
// procedure tells why).
std::optional<SentFile> ReadSentFile(const std::string& path);

}  // namespace volmar::records
