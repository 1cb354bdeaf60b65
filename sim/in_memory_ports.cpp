/*
 * Passes bytes between the console's port calls and the shared SimulatedLine, stamping each
 * transfer with virtual time. A port refers back to the InMemoryPorts that opened it, which must
 * outlive it, and its destructor frees the name for opening again. Configure must come before any
 * traffic, because the baud rate gates both directions.
 */
#include "sim/in_memory_ports.h"

#include <cerrno>

namespace volmar::sim {

class InMemoryPort final : public Port {
 public:
  InMemoryPort(InMemoryPorts& ports, std::string name, bool main)
      : ports_(ports), name_(std::move(name)), main_(main) {}
  ~InMemoryPort() override { ports_.Closed(name_); }
  InMemoryPort(const InMemoryPort&) = delete;
  InMemoryPort& operator=(const InMemoryPort&) = delete;

  PortStatus Configure(uint32_t baud) override {
    baud_ = baud;
    // Only a line without a rate takes this one; configuring at another rate later leaves the line
    // unchanged, and the port goes deaf.
    if (main_ && ports_.line_.baud() == 0) ports_.line_.set_baud(baud);
    return {};
  }

  size_t Waiting() override {
    if (!Hears()) return 0;
    const uint64_t now = ports_.clock_.NowUs();
    return main_ ? ports_.line_.ConsoleWaiting(now) : ports_.line_.AuxWaiting(now);
  }

  long Read(uint8_t* data, size_t count) override {
    if (!Hears()) return 0;
    const uint64_t now = ports_.clock_.NowUs();
    const size_t got =
        main_ ? ports_.line_.ConsoleRead(data, count, now) : ports_.line_.AuxRead(data, count, now);
    return static_cast<long>(got);
  }

  PortStatus Write(const uint8_t* data, size_t count) override {
    const uint64_t start = ports_.clock_.NowUs();
    ports_.clock_.AdvanceUs(count * ByteTimeUs(baud_));
    if (!Hears()) return {};  // the other side does not understand this baud rate
    // The main line is given the time after the last byte has left, the auxiliary port the time
    // the write began.
    if (main_)
      ports_.line_.FromConsole(data, count, ports_.clock_.NowUs());
    else
      ports_.line_.FromConsoleAux(data, count, start);
    return {};
  }

 private:
  bool Hears() const {
    // Without this check an unconfigured port would match a line whose own rate is still 0.
    if (baud_ == 0) return false;
    return baud_ == (main_ ? ports_.line_.baud() : Terminal::kAuxBaud);
  }

  InMemoryPorts& ports_;
  std::string name_;
  bool main_;
  uint32_t baud_ = 0;
};

OpenedPort InMemoryPorts::Open(std::string_view name) {
  if (name != "com1:" && name != "com2:") return {nullptr, {PortError::Missing, ENOENT}};
  if (IsOpen(name)) return {nullptr, {PortError::Busy, EBUSY}};
  // Checked after IsOpen, so a name already open reports Busy whatever error was set for it.
  if (const auto failing = failing_.find(name); failing != failing_.end())
    return {nullptr, failing->second};
  const bool main = name == main_name_;
  if (!main) line_.DiscardAuxBefore(clock_.NowUs());
  open_.emplace(name);
  return {std::make_unique<InMemoryPort>(*this, std::string(name), main), {}};
}

void InMemoryPorts::SetOpenError(const std::string& name, PortStatus error) {
  if (error.ok())
    failing_.erase(name);
  else
    failing_[name] = error;
}

void InMemoryPorts::SetOpenFails(const std::string& name, bool fails) {
  SetOpenError(name, fails ? PortStatus{PortError::Busy, EBUSY} : PortStatus{});
}

}  // namespace volmar::sim
