// Walks the record area of an accepted reply: tagged records whose size the
// tag fixes, or (tags 12 and 14) that a zero byte ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/protocol/device_state.h"
#include "link/protocol/frame_codec.h"

namespace volmar {

class LinkListener;

// Told about each record right after it took effect, with the state it set
// (the line monitor puts the records into words this way).
class RecordWatcher {
 public:
  virtual ~RecordWatcher() = default;
  virtual void RecordDecoded(uint8_t tag, const DeviceState& state) = 0;
};

// Decodes the records from `request[start]` on, `length` being the record-area
// length the reply announced. Stores each value in `state` and tells
// `listener` (may be null) about the fields that have a window field, and
// `watcher` (may be null) about every record. Reads past the end of the
// buffer see zero bytes; a text stops at the end.
void DecodeRecords(const RequestBufferArea& request, uint8_t length, size_t start,
                   DeviceState& state, LinkListener* listener, RecordWatcher* watcher = nullptr);

}  // namespace volmar
