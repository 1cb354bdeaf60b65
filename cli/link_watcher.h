// What the link shows of each exchange, kept for the run's report: the
// STATUS text, the motor byte and whether an exchange found no answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/link_listener.h"

namespace volmar::cli {

class LinkWatcher final : public LinkListener {
 public:
  void StatusChanged(const char* text) override;
  void MotorChanged(uint8_t value) override { motor_ = value; }
  void DeviceFieldChanged(DeviceField /*field*/, const DeviceState& /*state*/) override {}

  // Forgets the failures counted so far (a new step or cycle starts).
  void ResetFailures() { failed_exchanges_ = 0; }
  int failed_exchanges() const { return failed_exchanges_; }
  const std::string& status() const { return status_; }
  std::optional<uint8_t> motor() const { return motor_; }

 private:
  std::string status_;
  std::optional<uint8_t> motor_;
  int failed_exchanges_ = 0;
};

}  // namespace volmar::cli
