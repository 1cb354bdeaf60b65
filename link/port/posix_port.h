// A serial device or pseudo-terminal through POSIX termios.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "link/clock.h"
#include "link/port/lock_file.h"
#include "link/port/port.h"

namespace volmar {

class PosixPort final : public Port {
 public:
  // Opens `path` for reading and writing, exclusively (TIOCEXCL and an
  // advisory lock), as an existing device. nullptr on failure, with the
  // reason in `status` when given.
  // A port that another program marks as its own only with a lock file in
  // `lock_directory` is busy.
  static std::unique_ptr<PosixPort> Open(const std::string& path, Clock& clock,
                                         PortStatus* status = nullptr,
                                         const std::string& lock_directory = kLockDirectory);
  // Opens `path` as Open does, with how to open it again after its device
  // vanished: at the same path, which a terminal device there is the same
  // device. Not for a pseudo-terminal's own node (/dev/pts/N), whose number
  // goes to an unrelated terminal once its far side has closed.
  static OpenedPort OpenDevice(const std::string& path, Clock& clock,
                               const std::string& lock_directory = kLockDirectory);
  ~PosixPort() override;
  PosixPort(const PosixPort&) = delete;
  PosixPort& operator=(const PosixPort&) = delete;

  PortStatus Configure(uint32_t baud) override;
  size_t Waiting() override;
  long Read(uint8_t* data, size_t count) override;
  PortStatus Write(const uint8_t* data, size_t count) override;
  PortStatus Lost() const override { return lost_; }

 private:
  PosixPort(int fd, Clock& clock) : fd_(fd), clock_(clock) {}

  // After a call failed with `system_error`: true, with the descriptor closed,
  // when the device is gone.
  bool GoneAfter(int system_error);
  // Polls without waiting; false when nothing is ready.
  bool Poll(short events, short& revents) const;
  void CloseLost(int system_error);

  int fd_;  // -1 once the device is gone
  Clock& clock_;
  uint32_t baud_ = 9600;
  PortStatus lost_;
};

// Maps the console's port names ("com1:", "com2:") onto device paths given
// by the caller: the demo's and the tests' pseudo-terminals.
class PosixPortProvider final : public PortProvider {
 public:
  PosixPortProvider(std::map<std::string, std::string, std::less<>> devices, Clock& clock,
                    std::string lock_directory = kLockDirectory)
      : devices_(std::move(devices)), clock_(clock), lock_directory_(std::move(lock_directory)) {}
  // Opens the mapped path with PosixPort::OpenDevice.
  OpenedPort Open(std::string_view name) override;
  // The mapped path.
  std::optional<SerialPortFacts> DeviceFor(std::string_view name) override;

 private:
  std::map<std::string, std::string, std::less<>> devices_;
  Clock& clock_;
  std::string lock_directory_;
};

}  // namespace volmar
