// The console's two ports wired to a SimulatedLine on virtual time. The port
// opened under the main name is the line to the terminals; the other name is
// the auxiliary RS232 port of the line's aux terminal, at 9600 baud.
//
// Writing moves the clock on by the bytes' line time (the write returns once
// they have left), then hands them to the line; replies arrive one byte time
// apart and wait until read, as in a driver's input queue. A port that was
// never configured, or runs at another baud than the line, sees no bytes.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "link/clock.h"
#include "link/port/port.h"
#include "sim/simulated_line.h"

namespace volmar::sim {

class InMemoryPorts final : public PortProvider {
 public:
  InMemoryPorts(VirtualClock& clock, SimulatedLine& line) : clock_(clock), line_(line) {}

  // Opens "com1:" or "com2:". No port for another name (Missing), a name
  // that is open already (Busy), or one told to fail (with the error told).
  OpenedPort Open(std::string_view name) override;

  // The name that carries the line to the terminals ("com1:" unless changed).
  void set_main_port_name(std::string name) { main_name_ = std::move(name); }
  // Makes opening `name` fail with `error` (or work again with PortError::None).
  void SetOpenError(const std::string& name, PortStatus error);
  // Makes opening `name` fail as when another program holds it (or work again).
  void SetOpenFails(const std::string& name, bool fails);
  bool IsOpen(std::string_view name) const { return open_.find(name) != open_.end(); }

 private:
  friend class InMemoryPort;
  void Closed(const std::string& name) { open_.erase(name); }

  VirtualClock& clock_;
  SimulatedLine& line_;
  std::string main_name_ = "com1:";
  std::set<std::string, std::less<>> open_;
  std::map<std::string, PortStatus, std::less<>> failing_;
};

}  // namespace volmar::sim
