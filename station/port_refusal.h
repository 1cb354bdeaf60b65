// Why a slot's or a run's port could not be opened, as facts for the
// operator's text: the program that holds it (by its lock file or by its
// open descriptor), the group that a permission refusal asks for, the
// program that most likely probes it. The command line and the windows word
// it each in their own language.
#pragma once

#include <string>
#include <vector>

#include "link/link.h"
#include "link/port/port_advice.h"
#include "link/port/serial_discovery.h"

namespace volmar::station {

struct PortRefusal {
  std::string device;  // the device behind the name; empty when none was found
  PortStatus status;
  // The process that holds the port; 0 when none is known.
  long holder = 0;
  // The lock file that names `holder`, in its folder; empty when it was
  // found by its open descriptor.
  std::string lock_directory;
  std::string lock_file;
  // PermissionDenied: the node's group and where this account stands in it.
  NodeGroup group;
  // Busy without a known holder: the program that most likely probes it.
  LikelyHolder likely_holder = LikelyHolder::None;
  std::vector<PassedOverPort> passed_over;
};

// The facts of a failed set-up, looked up on `host`.
PortRefusal ExplainPortFailure(const PortSetupResult& result, const SerialHost& host);

}  // namespace volmar::station
