// What the link shows of each exchange, kept for the run's report: the
// STATUS text and the motor byte. A port's device that goes or comes back is
// told among the notes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "link/link_listener.h"

namespace volmar::cli {

// The sentence for a port's new state, without the program's name.
std::string ConnectionSentence(const ConnectionState& state);
// Which program most likely took the device, and the fix; empty for none.
std::string HolderAdvice(LikelyHolder holder);

class LinkWatcher final : public LinkListener {
 public:
  void StatusChanged(const char* text) override { status_ = text; }
  void MotorChanged(uint8_t value) override { motor_ = value; }
  void DeviceFieldChanged(DeviceField /*field*/, const DeviceState& /*state*/) override {}
  void ConnectionChanged(const char* port_name, const ConnectionState& state) override;

  // Where the device's comings and goings are told; nullptr for nowhere.
  void set_notes(std::ostream* notes) { notes_ = notes; }

  const std::string& status() const { return status_; }
  std::optional<uint8_t> motor() const { return motor_; }

 private:
  std::string status_;
  std::optional<uint8_t> motor_;
  std::ostream* notes_ = nullptr;
};

}  // namespace volmar::cli
