// The console expects a port without a line discipline: whatever bytes the
// terminal sends arrive unchanged, and what the console writes leaves as
// written. So the port is put in raw mode (no echo, no canonical input, no
// CR/LF translation, no XON/XOFF) with reads that never block; only the
// baud rate and 8N1 are set on top. Hardware flow control stays as found.
#include "link/port/posix_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace volmar {
namespace {

bool BaudConstant(uint32_t baud, speed_t& out) {
  switch (baud) {
    case 9600:
      out = B9600;
      return true;
    case 19200:
      out = B19200;
      return true;
    case 38400:
      out = B38400;
      return true;
    case 57600:
      out = B57600;
      return true;
    case 115200:
      out = B115200;
      return true;
    default:
      return false;
  }
}

// How long a write may take before the console gives up on it: the line time
// of the bytes plus a margin, so a port whose flow control holds the output
// cannot hang the window.
constexpr uint64_t kWriteMarginUs = 200'000;

PortStatus SystemFailure(PortError error) {
  return {error, errno};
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
  // Exclusive use is a mark on the tty itself, which outlives this descriptor
  // when someone else holds the device open: take it back.
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
}

PortStatus PosixPort::Configure(uint32_t baud) {
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0) return SystemFailure(PortError::SettingsRefused);
  speed_t speed{};
  if (!BaudConstant(baud, speed)) return {PortError::SettingsRefused, EINVAL};
  const tcflag_t flow = settings.c_cflag & CRTSCTS;
  ::cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD | flow;
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (::cfsetispeed(&settings, speed) != 0 || ::cfsetospeed(&settings, speed) != 0 ||
      ::tcsetattr(fd_, TCSANOW, &settings) != 0)
    return SystemFailure(PortError::SettingsRefused);
  baud_ = baud;
  return {};
}

size_t PosixPort::Waiting() {
  int count = 0;
  if (::ioctl(fd_, FIONREAD, &count) != 0 || count < 0) return 0;
  return static_cast<size_t>(count);
}

long PosixPort::Read(uint8_t* data, size_t count) {
  const ssize_t got = ::read(fd_, data, count);
  if (got < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  return static_cast<long>(got);
}

PortStatus PosixPort::Write(const uint8_t* data, size_t count) {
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
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      return SystemFailure(PortError::WriteFailed);
    pollfd out{fd_, POLLOUT, 0};
    const int timeout = remaining_ms();
    if (timeout == 0) return {PortError::WriteFailed, ETIMEDOUT};
    const int ready = ::poll(&out, 1, timeout);
    if (ready < 0) return SystemFailure(PortError::WriteFailed);
    if (ready == 0) return {PortError::WriteFailed, ETIMEDOUT};
  }

  // Wait until the driver's queue has gone out, sleeping for the line time
  // of what is still queued rather than spinning; then let the UART's own
  // FIFO empty with tcdrain, which can no longer be held up for long.
  for (;;) {
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
    const int timeout = remaining_ms();
    if (timeout == 0) return {PortError::WriteFailed, ETIMEDOUT};
    const uint64_t line_ms = (static_cast<uint64_t>(queued) * ByteTimeUs(baud_) + 999) / 1000;
    clock_.SleepMs(static_cast<uint32_t>(std::clamp<uint64_t>(line_ms, 1, uint64_t(timeout))));
  }
  if (::tcdrain(fd_) != 0) return SystemFailure(PortError::WriteFailed);
  return {};
}

OpenedPort PosixPortProvider::Open(std::string_view name) {
  const auto device = devices_.find(name);
  if (device == devices_.end()) return {nullptr, {PortError::Missing, 0}};
  OpenedPort opened;
  opened.device = device->second;
  opened.port = PosixPort::Open(device->second, clock_, &opened.status, lock_directory_);
  return opened;
}

}  // namespace volmar
