// The console expects a port without a line discipline: whatever bytes the
// terminal sends arrive unchanged, and what the console writes leaves as
// written. So the port is put in raw mode (no echo, no canonical input, no
// CR/LF translation, no XON/XOFF) with reads that never block; only the
// baud rate and 8N1 are set on top. Hardware flow control stays as found.
#include "link/port/posix_port.h"

#include <fcntl.h>
#include <linux/major.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "link/port/baud_items.h"

namespace volmar {
namespace {

// How long a write may take before the console gives up on it: the line time
// of the bytes plus a margin, so a port whose flow control holds the output
// cannot hang the window.
constexpr uint64_t kWriteMarginUs = 200'000;

PortStatus SystemFailure(PortError error) {
  return {error, errno};
}

// A pseudo-terminal's own node (/dev/pts/N): once its far side has closed,
// the kernel hands that name to the next terminal anyone opens, a shell's as
// likely as not. A name bound to one (a symlink) stays whoever's binds it.
bool IsPseudoTerminalNode(const std::string& path) {
  struct stat node {};
  if (::lstat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return false;
  const unsigned kind = major(node.st_rdev);
  return kind >= UNIX98_PTY_SLAVE_MAJOR && kind < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
}

}  // namespace

std::unique_ptr<PosixPort> PosixPort::Open(const std::string& path, Clock& clock,
                                           PortStatus* status, const std::string& lock_directory) {
  PortStatus outcome;
  // O_NONBLOCK: the open must not wait for a carrier; reads only ever take
  // bytes that already wait, and writes wait through poll().
  const int descriptor = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    outcome = SystemFailure(OpenErrorFromErrno(errno));
  } else if (!::isatty(descriptor)) {
    outcome = SystemFailure(PortError::NotATerminal);
  } else if (const long owner = LockFileOwner(lock_directory, path)) {
    outcome = {PortError::Busy, EBUSY, owner};
  } else if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 || ::ioctl(descriptor, TIOCEXCL) != 0) {
    outcome = SystemFailure(OpenErrorFromErrno(errno));
  }
  if (status) *status = outcome;
  if (!outcome.ok()) {
    if (descriptor >= 0) ::close(descriptor);
    return nullptr;
  }
  return std::unique_ptr<PosixPort>(new PosixPort(descriptor, clock));
}

PosixPort::~PosixPort() {
  if (fd_ < 0) return;
  // Exclusive use is a mark on the tty itself, which outlives this descriptor
  // when someone else holds the device open: take it back.
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
}

// A device that is gone (an adapter unplugged, a pseudo-terminal's far side
// closed) is hung up by the kernel: its descriptor reads end of file, polls
// hung up and fails everything else with EIO for good. It is closed at once,
// so that nothing spins on it and an adapter plugged in again is not kept
// from its old node name by a descriptor still held.
void PosixPort::CloseLost(int system_error) {
  lost_ = {PortError::Gone, system_error};
  ::close(fd_);
  fd_ = -1;
}

bool PosixPort::GoneAfter(int system_error) {
  if (!DeviceGoneErrno(system_error)) return false;
  CloseLost(system_error);
  return true;
}

bool PosixPort::Poll(short events, short& revents) const {
  pollfd fd{fd_, events, 0};
  const bool ready = ::poll(&fd, 1, 0) > 0;
  revents = ready ? fd.revents : short{0};
  return ready;
}

PortStatus PosixPort::Configure(uint32_t baud) {
  if (fd_ < 0) return lost_;
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0) {
    if (GoneAfter(errno)) return lost_;
    return SystemFailure(PortError::SettingsRefused);
  }
  const BaudItem* item = FindBaudItem(baud);
  if (item == nullptr) return {PortError::SettingsRefused, EINVAL};
  const auto speed = static_cast<speed_t>(item->speed);
  const tcflag_t flow = settings.c_cflag & CRTSCTS;
  ::cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD | flow;
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (::cfsetispeed(&settings, speed) != 0 || ::cfsetospeed(&settings, speed) != 0 ||
      ::tcsetattr(fd_, TCSANOW, &settings) != 0) {
    if (GoneAfter(errno)) return lost_;
    return SystemFailure(PortError::SettingsRefused);
  }
  baud_ = baud;
  return {};
}

size_t PosixPort::Waiting() {
  if (fd_ < 0) return 0;
  int count = 0;
  if (::ioctl(fd_, FIONREAD, &count) != 0) {
    GoneAfter(errno);
    return 0;
  }
  return count < 0 ? 0 : static_cast<size_t>(count);
}

long PosixPort::Read(uint8_t* data, size_t count) {
  if (fd_ < 0) return -1;
  ssize_t got = ::read(fd_, data, count);
  if (got == 0 && count > 0) {
    // Nothing waiting reads as 0 bytes too (the port never blocks). A
    // descriptor that polls hung up, or readable and then gives nothing
    // again, is at its end.
    short revents = 0;
    if (!Poll(POLLIN, revents)) return 0;
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
      CloseLost(0);
      return -1;
    }
    got = ::read(fd_, data, count);
    if (got == 0) {
      CloseLost(0);
      return -1;
    }
  }
  if (got < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    GoneAfter(errno);
    return -1;
  }
  return static_cast<long>(got);
}

PortStatus PosixPort::Write(const uint8_t* data, size_t count) {
  if (fd_ < 0) return lost_;
  const uint64_t deadline = clock_.NowUs() + count * ByteTimeUs(baud_) + kWriteMarginUs;
  auto remaining_ms = [&]() -> int {
    const uint64_t now = clock_.NowUs();
    return now >= deadline ? 0 : static_cast<int>((deadline - now + 999) / 1000);
  };

  size_t sent = 0;
  while (sent < count) {
    const ssize_t n = ::write(fd_, data + sent, count - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      if (GoneAfter(errno)) return lost_;
      return SystemFailure(PortError::WriteFailed);
    }
    pollfd out{fd_, POLLOUT, 0};
    const int timeout = remaining_ms();
    if (timeout == 0) return {PortError::WriteFailed, ETIMEDOUT};
    const int ready = ::poll(&out, 1, timeout);
    if (ready < 0) return SystemFailure(PortError::WriteFailed);
    if (ready == 0) return {PortError::WriteFailed, ETIMEDOUT};
    if (out.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      CloseLost(0);
      return lost_;
    }
  }

  // Wait until the driver's queue has gone out, sleeping for the line time
  // of what is still queued rather than spinning; then let the UART's own
  // FIFO empty with tcdrain, which can no longer be held up for long.
  for (;;) {
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) {
      if (GoneAfter(errno)) return lost_;
      break;
    }
    if (queued <= 0) break;
    const int timeout = remaining_ms();
    if (timeout == 0) return {PortError::WriteFailed, ETIMEDOUT};
    const uint64_t line_ms = (static_cast<uint64_t>(queued) * ByteTimeUs(baud_) + 999) / 1000;
    clock_.SleepMs(static_cast<uint32_t>(std::clamp<uint64_t>(line_ms, 1, uint64_t(timeout))));
  }
  if (::tcdrain(fd_) != 0) {
    if (GoneAfter(errno)) return lost_;
    return SystemFailure(PortError::WriteFailed);
  }
  return {};
}

OpenedPort PosixPort::OpenDevice(const std::string& path, Clock& clock,
                                 const std::string& lock_directory) {
  OpenedPort opened;
  opened.device = path;
  opened.port = Open(path, clock, &opened.status, lock_directory);
  if (!IsPseudoTerminalNode(path)) {
    opened.reopen = [path, &clock, lock_directory] {
      return OpenDevice(path, clock, lock_directory);
    };
  }
  return opened;
}

OpenedPort PosixPortProvider::Open(std::string_view name) {
  const auto device = devices_.find(name);
  if (device == devices_.end()) return {nullptr, {PortError::Missing, 0}};
  return PosixPort::OpenDevice(device->second, clock_, lock_directory_);
}

std::optional<SerialPortFacts> PosixPortProvider::DeviceFor(std::string_view name) {
  const auto device = devices_.find(name);
  if (device == devices_.end()) return std::nullopt;
  SerialPortFacts facts;
  facts.path = device->second;
  facts.name = facts.path.substr(facts.path.rfind('/') + 1);
  return facts;
}

}  // namespace volmar
