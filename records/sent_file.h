// What the records keep of a file sent to a terminal: the size and SHA-256
// of the bytes the procedure sent from it, beside the file's own size.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "records/record.h"

namespace volmar::records {

// The SHA-256 of `bytes` as 64 lower-case hex digits; empty only when the
// library has no memory for it.
std::string Sha256Hex(std::span<const uint8_t> bytes);

// The file chosen as `name`, of `whole_size` bytes, of which the procedure
// sent `sent`.
SentFile SentFileOf(std::string name, std::span<const uint8_t> sent, uint64_t whole_size);

}  // namespace volmar::records
