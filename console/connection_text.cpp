#include "console/connection_text.h"

#include <QCoreApplication>
#include <QFile>

namespace volmar {
namespace {

QString Tr(const char* text) {
  return QCoreApplication::translate("ConnectionText", text);
}

// Why the device is gone or cannot be opened, with the system's own words.
QString Reason(const PortStatus& status) {
  QString reason;
  switch (status.error) {
    case PortError::Busy:
      if (status.lock_owner != 0) return Tr("held by process %1").arg(status.lock_owner);
      reason = Tr("held by another program");
      break;
    case PortError::PermissionDenied:
      reason = Tr("permission denied");
      break;
    case PortError::Missing:
      reason = Tr("missing");
      break;
    default:
      if (status.system_error == 0) return Tr("hung up");
      break;
  }
  const QString system = QString::fromStdString(status.SystemText());
  if (reason.isEmpty()) return system;
  return system.isEmpty() ? reason : QStringLiteral("%1 (%2)").arg(reason, system);
}

}  // namespace

QString ConnectionText(const char* port_name, const ConnectionState& state) {
  const QString port = QString::fromUtf8(port_name);
  const QString device = QFile::decodeName(state.device.c_str());
  const QString seconds = QString::number(state.retry_ms / 1000);
  switch (state.connection) {
    case Connection::Connected:
      return Tr("%1 %2 is back and set up as before.").arg(port, device);
    case Connection::Gone:
      if (state.retry_ms == 0)
        return Tr("%1 %2 is gone (%3).").arg(port, device, Reason(state.reason));
      return Tr("%1 %2 is gone (%3). Looking for it every second.")
          .arg(port, device, Reason(state.reason));
    case Connection::Held:
      if (state.lasting)
        return Tr("%1 %2 is back but cannot be opened: %3. Trying again every %4 s.")
            .arg(port, device, Reason(state.reason), seconds);
      return Tr("%1 %2 is back but cannot be opened yet: %3. Trying again in %4 s.")
          .arg(port, device, Reason(state.reason), seconds);
  }
  return {};
}

}  // namespace volmar
