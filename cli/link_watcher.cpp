/*
 * Tells the user on a stream when the line's device goes away, comes back or cannot be opened.
 * ConnectionChanged takes a state, has ConnectionSentence put it into words with the cause from
 * Reason, and adds a second line when HolderAdvice has something to say about the program that
 * probably took the device.
 */
#include "cli/link_watcher.h"

#include <ostream>
#include <string>

#include "cli/messages.h"

namespace volmar::cli {

namespace {

// Why the device is gone or cannot be opened, in the system's own words
// where they say more than the port layer's.
std::string Reason(const PortStatus& reason) {
  switch (reason.error) {
    case PortError::Busy:
      // A lock owner of 0 means the process is not known; the case then falls through to the
      // general text for the error.
      if (reason.lock_owner != 0) {
        return Fill(_("held by process %1"), {std::to_string(reason.lock_owner)});
      }
      [[fallthrough]];
    case PortError::PermissionDenied:
    case PortError::Missing:
      return _(PortErrorText(reason.error));
    default:
      // An error number of 0 leaves the system with nothing to say, so a text of our own is used.
      return reason.system_error == 0 ? _("hung up") : reason.SystemText();
  }
}

}  // namespace

std::string ConnectionSentence(const ConnectionState& state) {
  const std::string reason = Reason(state.reason);
  // Whole seconds, with the fraction dropped: 5000 gives 5 and 2500 gives 2.
  const std::string seconds = std::to_string(state.retry_ms / 1000);
  switch (state.connection) {
    case Connection::Connected:
      // An empty moved_from means there is no change of USB place to report.
      if (!state.moved_from.empty()) {
        return Fill(_("%1 is back, moved from USB %2 to USB %3, and set up as before"),
                    {state.device, state.moved_from, state.moved_to});
      }
      return Fill(_("%1 is back and set up as before"), {state.device});
    case Connection::Gone:
      // A wait of 0 means no further search, so the sentence then promises none.
      return state.retry_ms != 0
                 ? Fill(_("%1 is gone (%2); looking for it every second"), {state.device, reason})
                 : Fill(_("%1 is gone (%2)"), {state.device, reason});
    case Connection::Held:
      return state.lasting
                 ? Fill(_("%1 is back but cannot be opened: %2; trying again every %3 s"),
                        {state.device, reason, seconds})
                 : Fill(_("%1 is back but cannot be opened yet: %2; trying again in %3 s"),
                        {state.device, reason, seconds});
  }
  return {};
}

std::string HolderAdvice(LikelyHolder holder) {
  switch (holder) {
    case LikelyHolder::ModemManager:
      return _(
          "ModemManager most likely probes it; the README's udev rule keeps it off, or: "
          "sudo systemctl stop ModemManager");
    case LikelyHolder::Brltty:
      return _(
          "If it was not unplugged, brltty most likely took it for a braille display: "
          "sudo apt remove brltty");
    case LikelyHolder::None:
      break;
  }
  // The empty string means no advice, and ConnectionChanged then leaves out the second line.
  return {};
}

void LinkWatcher::ConnectionChanged(const char* /*port_name*/, const ConnectionState& state) {
  // The stream is optional, so this test has to come before the first write.
  if (notes_ == nullptr) return;
  *notes_ << "volmar50-cli: " << ConnectionSentence(state) << '\n';
  if (const std::string holder = HolderAdvice(state.likely_holder); !holder.empty())
    *notes_ << "volmar50-cli: " << holder << '\n';
  *notes_ << std::flush;
}

}  // namespace volmar::cli
