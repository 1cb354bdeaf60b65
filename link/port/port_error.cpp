#include "link/port/port_error.h"

#include <cerrno>
#include <system_error>

namespace volmar {

const char* PortErrorText(PortError error) {
  switch (error) {
    case PortError::None:
      return "no error";
    case PortError::Missing:
      return "missing";
    case PortError::NotATerminal:
      return "not a terminal";
    case PortError::Busy:
      return "busy";
    case PortError::PermissionDenied:
      return "permission denied";
    case PortError::SettingsRefused:
      return "settings refused";
    case PortError::WriteFailed:
      return "write failed";
    case PortError::Ambiguous:
      return "more than one device fits";
    case PortError::Failed:
      return "failed";
  }
  return "failed";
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
    case EWOULDBLOCK:
      return PortError::Busy;
    case EACCES:
    case EPERM:
      return PortError::PermissionDenied;
    default:
      return PortError::Failed;
  }
}

std::string PortStatus::SystemText() const {
  if (system_error == 0) return {};
  return std::generic_category().message(system_error);
}

}  // namespace volmar
