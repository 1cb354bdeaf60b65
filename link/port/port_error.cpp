/*
 * Translates system error numbers into the port layer's reasons, and those reasons into text. The
 * same number reads differently by moment: ENXIO is Missing when an open fails, but means the
 * device is gone on a descriptor already open.
 */
#include "link/port/port_error.h"

#include <cerrno>
#include <system_error>

#include "link/translatable.h"

namespace volmar {

const char* PortErrorText(PortError error) {
  switch (error) {
    case PortError::None:
      return VOLMAR_TRANSLATABLE("PortError", "no error");
    case PortError::Missing:
      return VOLMAR_TRANSLATABLE("PortError", "missing");
    case PortError::NotATerminal:
      return VOLMAR_TRANSLATABLE("PortError", "not a terminal");
    case PortError::Busy:
      return VOLMAR_TRANSLATABLE("PortError", "busy");
    case PortError::PermissionDenied:
      return VOLMAR_TRANSLATABLE("PortError", "permission denied");
    case PortError::SettingsRefused:
      return VOLMAR_TRANSLATABLE("PortError", "settings refused");
    case PortError::WriteFailed:
      return VOLMAR_TRANSLATABLE("PortError", "write failed");
    case PortError::Gone:
      return VOLMAR_TRANSLATABLE("PortError", "gone");
    case PortError::Ambiguous:
      return VOLMAR_TRANSLATABLE("PortError", "more than one device fits");
    case PortError::Failed:
      return VOLMAR_TRANSLATABLE("PortError", "failed");
  }
  // Reached only by a value outside the enumerators; without a default label, compilers can warn
  // when a new one lacks a case.
  return VOLMAR_TRANSLATABLE("PortError", "failed");
}

PortError OpenErrorFromErrno(int system_error) {
  switch (system_error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return PortError::Missing;
    case ENOTTY:
      return PortError::NotATerminal;
    case EBUSY:
    // flock with LOCK_NB reports a lock held elsewhere this way, while a terminal in exclusive use
    // refuses the open with EBUSY.
    case EWOULDBLOCK:
      return PortError::Busy;
    case EACCES:
    case EPERM:
      return PortError::PermissionDenied;
    default:
      return PortError::Failed;
  }
}

bool DeviceGoneErrno(int system_error) {
  return system_error == EIO || system_error == ENXIO || system_error == ENODEV;
}

std::string PortStatus::SystemText() const {
  // Error number 0 has a message of its own, which would read as success beside a failure such as
  // an unmapped port name.
  if (system_error == 0) return {};
  return std::generic_category().message(system_error);
}

}  // namespace volmar
