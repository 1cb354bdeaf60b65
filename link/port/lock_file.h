// Lock files of older terminal programs: before opening a serial device they
// write their process number into /var/lock/LCK..<device name> and open the
// device without any mark on it, so an exclusive open of ours still succeeds.
// The console reads such a file to tell the operator who holds the port; it
// never creates one, and a file whose process is gone counts for nothing.
#pragma once

#include <string>
#include <string_view>

namespace volmar {

inline constexpr const char* kLockDirectory = "/var/lock";

// The process number a lock file's contents name: ten ASCII digits and a
// newline as most programs write it, or four bytes of a native int as the
// oldest did. 0 for anything else.
long LockFileProcess(std::string_view contents);

// The name of the lock file for the device at `device_path` ("LCK..ttyS0").
std::string LockFileName(const std::string& device_path);

// The process that holds the device at `device_path` by a lock file in
// `directory` (under the device's name as given or as its link resolves), or
// 0 when there is none, it names no process that still runs, or it names this
// one, which never writes one.
long LockFileOwner(const std::string& directory, const std::string& device_path);

}  // namespace volmar
