#include "cli/link_watcher.h"

#include <ostream>

namespace volmar::cli {

namespace {

// Why the device is gone or cannot be opened, in the system's own words
// where they say more than the port layer's.
void WriteReason(std::ostream& out, const PortStatus& reason) {
  switch (reason.error) {
    case PortError::Busy:
      if (reason.lock_owner != 0) {
        out << "held by process " << reason.lock_owner;
        return;
      }
      [[fallthrough]];
    case PortError::PermissionDenied:
    case PortError::Missing:
      out << PortErrorText(reason.error);
      return;
    default:
      out << (reason.system_error == 0 ? "hung up" : reason.SystemText());
  }
}

}  // namespace

void LinkWatcher::ConnectionChanged(const char* /*port_name*/, const ConnectionState& state) {
  if (notes_ == nullptr) return;
  std::ostream& out = *notes_;
  out << "volmar50-cli: " << state.device;
  switch (state.connection) {
    case Connection::Connected:
      out << " is back and set up as before";
      break;
    case Connection::Gone:
      out << " is gone (";
      WriteReason(out, state.reason);
      out << ')';
      if (state.retry_ms != 0) out << "; looking for it every second";
      break;
    case Connection::Held:
      out << " is back but cannot be opened" << (state.lasting ? ": " : " yet: ");
      WriteReason(out, state.reason);
      out << (state.lasting ? "; trying again every " : "; trying again in ")
          << state.retry_ms / 1000 << " s";
      break;
  }
  out << '\n' << std::flush;
}

}  // namespace volmar::cli
