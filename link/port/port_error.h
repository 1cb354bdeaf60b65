// Why the port layer failed: a few reasons the console tells apart, with the
// operating system's own error number behind each. Wording for the operator
// belongs to the window; this is for failure details and for tests.
#pragma once

#include <cstdint>
#include <string>

namespace volmar {

enum class PortError : uint8_t {
  None,
  Missing,           // no device at that path, or none for that port name
  NotATerminal,      // the path is there but is no serial device
  Busy,              // another program holds the port
  PermissionDenied,  // this user may not open it
  SettingsRefused,   // the device refused the baud rate or 8N1
  WriteFailed,       // a frame did not leave the port, or not in time
  Gone,              // the device behind an open port vanished (unplugged, hung up)
  Ambiguous,         // more than one device fits the one sought; none is taken
  Failed,            // anything else the system reported
};

// The error in a few English words ("busy", "not a terminal"), marked for
// translation.
const char* PortErrorText(PortError error);

// The reason an open of a device failed, from the system's error number.
PortError OpenErrorFromErrno(int system_error);

// Whether a call on an open descriptor failed because its device is gone for
// good: the descriptor will never work again.
bool DeviceGoneErrno(int system_error);

// The outcome of one call of the port layer.
struct PortStatus {
  PortError error = PortError::None;
  int system_error = 0;  // errno behind the error; 0 when the system gave none
  long lock_owner = 0;   // Busy by a lock file: the process that holds it

  bool ok() const { return error == PortError::None; }
  explicit operator bool() const { return ok(); }
  // The system's text for system_error ("Device or resource busy"); empty for 0.
  std::string SystemText() const;
};

}  // namespace volmar
