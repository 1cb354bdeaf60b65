/*
 * Picks one sentence for a port that would not open, from the most specific cause to the least: a
 * known holder, a group permission the operator can fix, a likely holder, then the port layer's
 * reason with the system's words.
 */
#include "cli/port_refusal_text.h"
#include "cli/messages.h"

namespace volmar::cli {

std::string PortRefusalText(const station::PortRefusal& refusal) {
  const PortStatus& status = refusal.status;
  if (refusal.holder != 0 && !refusal.lock_file.empty()) {
    return Fill(_("held by another program: process %1, by its lock file %2/%3"),
                {std::to_string(refusal.holder), refusal.lock_directory, refusal.lock_file});
  }
  // A holder of 0 means that no process is known.
  if (refusal.holder != 0) {
    return Fill(_("held by another program: process %1"), {std::to_string(refusal.holder)});
  }
  const char* reason = _(PortErrorText(status.error));
  if (status.error == PortError::PermissionDenied) {
    const NodeGroup& group = refusal.group;
    // The two standings need different fixes; with another standing the general reason below is
    // used.
    if (group.standing == GroupStanding::Outside) {
      return Fill(_("permission denied: the device belongs to the group %1; add your account to "
                    "it, then log out and in again: sudo usermod -aG %1 $USER"),
                  {group.name});
    }
    if (group.standing == GroupStanding::NotInThisLogin) {
      return Fill(_("permission denied: your account is in the group %1, but not in this login; "
                    "log out and in again"),
                  {group.name});
    }
  }
  if (refusal.likely_holder == LikelyHolder::ModemManager) {
    return Fill(_("%1 (%2)"),
                {reason, _("ModemManager most likely probes it; the README's udev rule keeps it "
                           "off, or: sudo systemctl stop ModemManager")});
  }
  // Without a system text the reason stands alone, not followed by empty brackets.
  const std::string system_text = status.SystemText();
  return system_text.empty() ? std::string(reason) : Fill(_("%1 (%2)"), {reason, system_text});
}

}  // namespace volmar::cli
