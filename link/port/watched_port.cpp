/*
 * Passes each call on to the port it owns and tells the tap afterwards, if one is set at that
 * moment.
 */
#include "link/port/watched_port.h"

#include "link/monitor/line_tap.h"

namespace volmar {

WatchedPort::WatchedPort(std::unique_ptr<Port> port, LineTap* const& tap)
    : port_(std::move(port)), tap_(tap) {}

PortStatus WatchedPort::Configure(uint32_t baud) {
  return port_->Configure(baud);
}

size_t WatchedPort::Waiting() {
  return port_->Waiting();
}

long WatchedPort::Read(uint8_t* data, size_t count) {
  const long got = port_->Read(data, count);
  // A failed read gives a negative count, which as size_t would become a huge length.
  if (got > 0 && tap_) tap_->AuxRead({data, static_cast<size_t>(got)});
  return got;
}

PortStatus WatchedPort::Write(const uint8_t* data, size_t count) {
  const PortStatus status = port_->Write(data, count);
  // The tap gets all count bytes, whatever the status.
  if (tap_) tap_->AuxWritten({data, count});
  return status;
}

}  // namespace volmar
