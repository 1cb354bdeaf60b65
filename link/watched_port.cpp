/*
 * Passes each call on to the port it owns and shows the bytes that went through to a LineTap, when
 * there is one.
 */
#include "watched_port.h"

#include "line_tap.h"

namespace volmar {

WatchedPort::WatchedPort(std::unique_ptr<Port> port, LineTap* const& tap)
    : port_(std::move(port)), tap_(tap) {}

bool WatchedPort::Configure(uint32_t baud) {
  return port_->Configure(baud);
}

size_t WatchedPort::Waiting() {
  return port_->Waiting();
}

long WatchedPort::Read(uint8_t* data, size_t count) {
  const long got = port_->Read(data, count);
  // Reports only the bytes received, not `count`; a zero or negative result is returned
  // unreported.
  if (got > 0 && tap_) tap_->AuxRead({data, static_cast<size_t>(got)});
  return got;
}

void WatchedPort::Write(const uint8_t* data, size_t count) {
  port_->Write(data, count);
  if (tap_) tap_->AuxWritten({data, count});
}

}  // namespace volmar
