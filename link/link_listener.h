// What an exchange shows in the window. The window implements this, so the
// link itself never touches a widget.
#pragma once

#include <cstdint>

#include "link/port/connection_state.h"
#include "link/protocol/device_state.h"

namespace volmar {

class LinkListener {
 public:
  virtual ~LinkListener() = default;
  // The outcome of the last exchange, as UTF-8 text for the STATUS field.
  virtual void StatusChanged(const char* text) = 0;
  // The motor byte of the last reply that carried one, for the Motor field.
  virtual void MotorChanged(uint8_t value) = 0;
  // A decoded record changed `field`; its value stands in `state`. Texts are
  // terminal bytes (code page 1254); the window shows them up to the first zero.
  virtual void DeviceFieldChanged(DeviceField field, const DeviceState& state) = 0;
  // The device behind `port_name` ("com1:") went, is back but held, or is
  // there again, set up as before.
  virtual void ConnectionChanged(const char* /*port_name*/, const ConnectionState& /*state*/) {}
};

}  // namespace volmar
