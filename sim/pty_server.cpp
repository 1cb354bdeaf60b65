// Pseudo-terminals through the POSIX calls: posix_openpt, grantpt, unlockpt.
// The server keeps a descriptor of each slave open itself, because a master
// whose slave is closed reports a hang-up on every poll and would spin the
// thread. Waiting is a ppoll on the masters and a wake-up eventfd, with a
// timeout until the next reply byte is due, so an idle server uses no CPU.
#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace volmar::sim {
namespace {

uint32_t BaudOf(speed_t speed) {
  switch (speed) {
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    default:
      return 0;
  }
}

// Writes what the master takes now; a console that does not read loses the
// rest, as a real port's full input queue would.
void WriteSome(int fd, const uint8_t* data, size_t count) {
  if (count > 0) (void)::write(fd, data, count);
}

// The demo runs for hours: the line remembers only the recent requests, and
// the terminals the recent bytes of their auxiliary ports.
constexpr size_t kLogLimit = 1000;

}  // namespace

PtyServer::PtyServer(std::initializer_list<uint8_t> addresses) {
  for (uint8_t address : addresses) line_.AddTerminal(address);
  line_.set_log_limit(kLogLimit);
  wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ok_ = wake_fd_ >= 0 && OpenPty(main_) && OpenPty(aux_);
  if (!ok_) return;
  main_path_ = main_.path;
  aux_path_ = aux_.path;
  thread_ = std::thread([this] { Serve(); });
}

PtyServer::~PtyServer() {
  stop_ = true;
  Wake();
  if (thread_.joinable()) thread_.join();
  ClosePty(main_);
  ClosePty(aux_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

bool PtyServer::OpenPty(Pty& pty) {
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (pty.master < 0) return false;
  if (::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) return false;
  const char* name = ::ptsname(pty.master);
  if (!name) return false;
  pty.path = name;
  pty.slave = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (pty.slave < 0) return false;
  // No line discipline between the console and the terminals (the master's
  // settings are the slave's on Linux).
  termios settings{};
  if (::tcgetattr(pty.master, &settings) != 0) return false;
  ::cfmakeraw(&settings);
  return ::tcsetattr(pty.master, TCSANOW, &settings) == 0;
}

void PtyServer::ClosePty(Pty& pty) {
  if (pty.slave >= 0) ::close(pty.slave);
  if (pty.master >= 0) ::close(pty.master);
  pty.slave = pty.master = -1;
}

void PtyServer::Wake() {
  if (wake_fd_ < 0) return;
  const uint64_t one = 1;
  (void)::write(wake_fd_, &one, sizeof one);
}

void PtyServer::Serve() {
  while (!stop_) {
    uint64_t next_us = 0;
    uint64_t now_us = 0;
    {
      std::lock_guard lock(mutex_);
      now_us = clock_.NowUs();
      Deliver(now_us);
      next_us = std::min(line_.NextConsoleByteUs(), line_.NextAuxByteUs());
    }

    std::array<pollfd, 3> fds{
        {{main_.master, POLLIN, 0}, {aux_.master, POLLIN, 0}, {wake_fd_, POLLIN, 0}}};
    timespec timeout{};
    const bool forever = next_us == std::numeric_limits<uint64_t>::max();
    if (!forever) {
      const uint64_t wait_us = next_us > now_us ? next_us - now_us : 0;
      timeout.tv_sec = static_cast<time_t>(wait_us / 1'000'000);
      timeout.tv_nsec = static_cast<long>(wait_us % 1'000'000 * 1000);
    }
    if (::ppoll(fds.data(), fds.size(), forever ? nullptr : &timeout, nullptr) <= 0) continue;

    if (fds[0].revents & POLLIN) Listen(main_.master, true);
    if (fds[1].revents & POLLIN) Listen(aux_.master, false);
    if (fds[2].revents & POLLIN) {
      uint64_t count = 0;
      (void)::read(wake_fd_, &count, sizeof count);
    }
  }
}

void PtyServer::Deliver(uint64_t now_us) {
  std::array<uint8_t, 256> bytes{};
  WriteSome(main_.master, bytes.data(), line_.ConsoleRead(bytes.data(), bytes.size(), now_us));
  WriteSome(aux_.master, bytes.data(), line_.AuxRead(bytes.data(), bytes.size(), now_us));
}

void PtyServer::Listen(int fd, bool main) {
  std::array<uint8_t, 512> bytes{};
  const ssize_t got = ::read(fd, bytes.data(), bytes.size());
  if (got <= 0) return;
  std::lock_guard lock(mutex_);
  const uint64_t now_us = clock_.NowUs();
  if (!main) {
    line_.FromConsoleAux(bytes.data(), static_cast<size_t>(got), now_us);
    return;
  }
  // Reply bytes are paced at the baud rate the console has set on its end
  // now (a master reads its slave's settings); a console may reopen the line
  // at another rate.
  termios settings{};
  if (::tcgetattr(fd, &settings) == 0) line_.set_baud(BaudOf(::cfgetospeed(&settings)));
  line_.FromConsole(bytes.data(), static_cast<size_t>(got), now_us);
}

}  // namespace volmar::sim
