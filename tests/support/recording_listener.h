// A LinkListener that remembers what the window would show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "link/link_listener.h"

namespace volmar::testing {

// Status and motor keep just the latest value, while field changes pile up in call order, repeats
// included; "-" and the empty motor stand until a first call comes.
class RecordingListener final : public LinkListener {
 public:
  void StatusChanged(const char* text) override { status = text; }
  void MotorChanged(uint8_t value) override { motor = value; }
  void DeviceFieldChanged(DeviceField field, const DeviceState&) override {
    fields.push_back(field);
  }
  std::string status = "-";
  std::optional<uint8_t> motor;
  std::vector<DeviceField> fields;
};

}  // namespace volmar::testing
