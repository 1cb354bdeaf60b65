/*
 * Scans the process directories and compares each readable descriptor link with the device's path,
 * both as given and resolved. Directories that cannot be read are passed over, so an empty result
 * does not prove the device is free.
 */
#include "link/port/port_holders.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace volmar {

std::vector<long> ProcessesHolding(const std::string& proc_root, const std::string& device_path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path device = fs::path(device_path).lexically_normal();
  // Yields an empty path on failure, which the comparison below must not use.
  const fs::path resolved = fs::canonical(device_path, error);
  const long self = static_cast<long>(::getpid());
  std::vector<long> holders;
  for (const auto& process : fs::directory_iterator(proc_root, error)) {
    const std::string name = process.path().filename().string();
    long pid = 0;
    const auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must be a number: "1234" passes, "self" and "12ab" do not.
    if (parsed != std::errc() || end != name.data() + name.size() || pid == self) continue;
    std::error_code fd_error;
    for (const auto& descriptor : fs::directory_iterator(process.path() / "fd", fd_error)) {
      std::error_code link_error;
      const fs::path target = fs::read_symlink(descriptor.path(), link_error);
      if (link_error) continue;
      if (target == device || (!resolved.empty() && target == resolved)) {
        holders.push_back(pid);
        // One match is enough; going on could list the process twice.
        break;
      }
    }
  }
  std::sort(holders.begin(), holders.end());
  return holders;
}

}  // namespace volmar
