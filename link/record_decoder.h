// Walks the record area of an accepted reply: tagged records whose size the
// tag fixes, or (tags 12 and 14) that a zero byte ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device_state.h"
#include "frame_codec.h"

namespace volmar {

class LinkListener;

// Decodes the records from `request[start]` on, `length` being the record-area
// length the reply announced. Stores each value in `state` and tells
// `listener` (may be null) about the fields that have a window field. Reads
// past the end of the buffer see zero bytes; a text stops at the end.
void DecodeRecords(const RequestBufferArea& request, uint8_t length, size_t start,
                   DeviceState& state, LinkListener* listener);

}  // namespace volmar
