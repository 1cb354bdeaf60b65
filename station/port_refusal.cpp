/*
 * Collects what can be learnt about a failed port set-up, surest source first: the lock file's
 * owner, then a process holding the device open, then a guess from the adapter's facts.
 */
#include "station/port_refusal.h"

#include "link/port/lock_file.h"
#include "link/port/port_holders.h"

namespace volmar::station {

PortRefusal ExplainPortFailure(const PortSetupResult& result, const SerialHost& host) {
  PortRefusal refusal;
  refusal.device = result.device;
  refusal.status = result.status;
  refusal.passed_over = result.passed_over;
  // An owner of 0 means no lock named one; otherwise the lock settles it and nothing else is
  // looked up.
  if (result.status.lock_owner != 0) {
    refusal.holder = result.status.lock_owner;
    refusal.lock_directory = host.lock_directory;
    refusal.lock_file = LockFileName(result.device);
    return refusal;
  }
  if (result.status.error == PortError::Busy) {
    const std::vector<long> holders = ProcessesHolding(host.proc, result.device);
    if (!holders.empty()) {
      // Only the first holder found is told, even when several processes have the device open.
      refusal.holder = holders.front();
      return refusal;
    }
    if (result.facts) refusal.likely_holder = LikelyHolderWhenBusy(*result.facts);
  }
  if (result.status.error == PortError::PermissionDenied) {
    refusal.group = GroupOfNode(result.device, ThisAccount());
  }
  return refusal;
}

}  // namespace volmar::station
