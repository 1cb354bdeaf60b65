// A console's line as Wireshark's capture: the pcapng stream the console
// sends is checked block by block and copied whole into Wireshark's pipe.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "link/tap/tap_client.h"

namespace volmar::extcap {

// The largest block a console sends: a packet of the longest frame, far
// below this.
inline constexpr uint32_t kMaxBlock = 64 * 1024;

struct RelayEnd {
  enum class Why : uint8_t {
    ReaderGone,       // Wireshark closed its pipe: the capture was stopped
    ConsoleGone,      // the console closed the connection: it exited, or let us go
    MalformedStream,  // the console sent what is no pcapng block
  } why = Why::ReaderGone;
  uint64_t lost = 0;  // packets the console could not send us in time
};

// Copies the capture of `connection` to `fifo_fd` until either end closes.
RelayEnd Relay(tap::Connection connection, int fifo_fd);

}  // namespace volmar::extcap
