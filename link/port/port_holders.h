// Which processes hold a device open, found by their open descriptors in
// /proc without opening the device. Only the processes this user may look
// into are seen; a lock file (lock_file.h) names the others that write one.
#pragma once

#include <string>
#include <vector>

namespace volmar {

// The processes under `proc_root` with a descriptor open on the device at
// `device_path` (or on what its link leads to), this one left out, in
// ascending order.
std::vector<long> ProcessesHolding(const std::string& proc_root, const std::string& device_path);

// Whether this process has a descriptor open on the device, as one of its
// own windows or threads holds it.
bool ThisProcessHolds(const std::string& proc_root, const std::string& device_path);

}  // namespace volmar
