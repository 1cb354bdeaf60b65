// What the link shows of each exchange, kept for the run's report: the
// STATUS text and the motor byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/link_listener.h"

namespace volmar::cli {

class LinkWatcher final : public LinkListener {
 public:
  void StatusChanged(const char* text) override { status_ = text; }
  void MotorChanged(uint8_t value) override { motor_ = value; }
  void DeviceFieldChanged(DeviceField /*field*/, const DeviceState& /*state*/) override {}

  const std::string& status() const { return status_; }
  std::optional<uint8_t> motor() const { return motor_; }

 private:
  std::string status_;
  std::optional<uint8_t> motor_;
};

}  // namespace volmar::cli
