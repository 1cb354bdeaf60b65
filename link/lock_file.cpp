#include "lock_file.h"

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

// The process number in a lock file: ten ASCII digits and a newline as most
// programs write it, or four bytes of a native int as the oldest did. 0 for
// anything else.
long ReadOwner(const std::string& lock_path) {
  const int fd = ::open(lock_path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got == static_cast<ssize_t>(sizeof(int32_t))) {
    int32_t binary = 0;
    std::memcpy(&binary, text, sizeof binary);
    // Four ASCII digits are a text file, not a binary one.
    if (binary > 0 && !(text[0] >= '0' && text[0] <= '9')) return binary;
  }
  if (got <= 0) return 0;
  char* end = nullptr;
  errno = 0;
  const long owner = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || owner <= 0 || owner > INT_MAX) return 0;
  return owner;
}

bool Runs(long process) {
  return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

long LiveOwner(const std::string& lock_path) {
  const long owner = ReadOwner(lock_path);
  if (owner == 0 || owner == static_cast<long>(::getpid()) || !Runs(owner)) return 0;
  return owner;
}

}  // namespace

std::string LockFileName(const std::string& device_path) {
  return "LCK.." + BaseName(device_path);
}

long LockFileOwner(const std::string& directory, const std::string& device_path) {
  if (const long owner = LiveOwner(directory + '/' + LockFileName(device_path))) return owner;
  char resolved[PATH_MAX];
  if (::realpath(device_path.c_str(), resolved) == nullptr) return 0;
  if (BaseName(resolved) == BaseName(device_path)) return 0;
  return LiveOwner(directory + '/' + LockFileName(resolved));
}

}  // namespace volmar
