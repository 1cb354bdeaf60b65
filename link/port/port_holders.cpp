/*
 * Finds who has a device open by comparing the links under each process's fd directory with the
 * device's names. Both public functions go through HasOpen: one for every other process, one for
 * this process alone. A directory that cannot be opened gives no entries, so an empty or false
 * answer does not prove the device free.
 */
#include "link/port/port_holders.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace volmar {

namespace {

namespace fs = std::filesystem;

// What `path` leads to; empty when it leads nowhere.
fs::path Resolved(const std::string& path) {
  std::error_code error;
  return fs::canonical(path, error);
}

// The device as a descriptor's link names it: as given, and what it leads to.
struct DeviceNames {
  // For a by-id link to /dev/ttyUSB0, `given` keeps the link's path and `resolved` holds
  // /dev/ttyUSB0.
  explicit DeviceNames(const std::string& device_path)
      : given(fs::path(device_path).lexically_normal()), resolved(Resolved(device_path)) {}
  fs::path given;
  fs::path resolved;
};

bool HasOpen(const fs::path& process, const DeviceNames& device) {
  std::error_code fd_error;
  for (const auto& descriptor : fs::directory_iterator(process / "fd", fd_error)) {
    std::error_code link_error;
    const fs::path target = fs::read_symlink(descriptor.path(), link_error);
    // A descriptor may be closed between the listing and this read; only that one is skipped.
    if (link_error) continue;
    if (target == device.given || (!device.resolved.empty() && target == device.resolved))
      return true;
  }
  return false;
}

}  // namespace

std::vector<long> ProcessesHolding(const std::string& proc_root, const std::string& device_path) {
  const DeviceNames device(device_path);
  const long self = static_cast<long>(::getpid());
  std::vector<long> holders;
  std::error_code error;
  for (const auto& process : fs::directory_iterator(proc_root, error)) {
    const std::string name = process.path().filename().string();
    long pid = 0;
    const auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must be a number: "12ab" parses as 12 but stops at "a", so it is skipped.
    if (parsed != std::errc() || end != name.data() + name.size() || pid == self) continue;
    if (HasOpen(process.path(), device)) holders.push_back(pid);
  }
  // Directory iteration promises no order.
  std::sort(holders.begin(), holders.end());
  return holders;
}

bool ThisProcessHolds(const std::string& proc_root, const std::string& device_path) {
  return HasOpen(fs::path(proc_root) / std::to_string(::getpid()), DeviceNames(device_path));
}

}  // namespace volmar
