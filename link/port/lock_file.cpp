/*
 * Finds the running process that claims a serial device through a lock file. LockFileOwner tries
 * the device's name as given, then the name its link resolves to; for each, LiveOwner reads and
 * parses the file and checks that the process exists. Failures come back as 0, so an unreadable,
 * malformed or stale file counts as no lock.
 */
#include "link/port/lock_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace volmar {
namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

long ReadOwner(const std::string& lock_path) {
  const int fd = ::open(lock_path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t got = ::read(fd, text, sizeof text);
  ::close(fd);
  return got > 0 ? LockFileProcess(std::string_view(text, static_cast<size_t>(got))) : 0;
}

bool Runs(long process) {
  // Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but
  // belongs to another user.
  return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

long LiveOwner(const std::string& lock_path) {
  const long owner = ReadOwner(lock_path);
  // 0 has to be ruled out before Runs, since kill(0, 0) addresses the caller's own process group
  // and would succeed.
  if (owner == 0 || owner == static_cast<long>(::getpid()) || !Runs(owner)) return 0;
  return owner;
}

}  // namespace

long LockFileProcess(std::string_view contents) {
  // Process numbers stay below 2^22, so the high byte of a native int is zero,
  // which no text lock file holds: its low bytes may well be ASCII digits.
  if (contents.size() == sizeof(int32_t) && contents.back() == '\0') {
    int32_t binary = 0;
    std::memcpy(&binary, contents.data(), sizeof binary);
    return binary > 0 ? binary : 0;
  }
  char text[32] = {};
  // The last byte must stay zero for strtol to stop at: 31 characters fit, 32 are refused.
  if (contents.size() >= sizeof text) return 0;
  std::memcpy(text, contents.data(), contents.size());
  char* end = nullptr;
  errno = 0;
  const long owner = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || owner <= 0 || owner > INT_MAX) return 0;
  return owner;
}

std::string LockFileName(const std::string& device_path) {
  return "LCK.." + BaseName(device_path);
}

long LockFileOwner(const std::string& directory, const std::string& device_path) {
  if (const long owner = LiveOwner(directory + '/' + LockFileName(device_path))) return owner;
  char resolved[PATH_MAX];
  if (::realpath(device_path.c_str(), resolved) == nullptr) return 0;
  // An equal base name would only read the same lock file again.
  if (BaseName(resolved) == BaseName(device_path)) return 0;
  return LiveOwner(directory + '/' + LockFileName(resolved));
}

}  // namespace volmar
