/*
 * Turns a ConnectionState into one translated message. ConnectionText picks the sentence by the
 * connection and fills in the port and device; for a device gone or held, Reason supplies the
 * cause and Holder adds a hint about the likely culprit. Sentences and context are written out as
 * literals at each call, since Qt's translation tools collect them from the source.
 */
#include "console/connection_text.h"

#include <QCoreApplication>
#include <QFile>

namespace volmar {
namespace {

// Why the device is gone or cannot be opened, in the system's own words
// where they say more than ours.
QString Reason(const PortStatus& status) {
  switch (status.error) {
    case PortError::Busy:
      // An owner of 0 means that no process is known, so none is named.
      if (status.lock_owner != 0)
        return QCoreApplication::translate("ConnectionText", "held by process %1")
            .arg(status.lock_owner);
      return QCoreApplication::translate("ConnectionText", "held by another program");
    case PortError::PermissionDenied:
      return QCoreApplication::translate("ConnectionText", "permission denied");
    case PortError::Missing:
      return QCoreApplication::translate("ConnectionText", "missing");
    default:
      // With no system error code there is no system text to quote.
      if (status.system_error == 0) return QCoreApplication::translate("ConnectionText", "hung up");
      return QString::fromStdString(status.SystemText());
  }
}

// Which program most likely took the device, and the fix; empty for none.
QString Holder(LikelyHolder holder) {
  // Each hint brings its own leading space, so the caller can append the result as it is, and an
  // empty one leaves no trailing blank.
  switch (holder) {
    case LikelyHolder::ModemManager:
      return QLatin1Char(' ') +
             QCoreApplication::translate(
                 "ConnectionText",
                 "ModemManager most likely probes it; the README's udev rule keeps it off, or: "
                 "sudo systemctl stop ModemManager");
    case LikelyHolder::Brltty:
      return QLatin1Char(' ') +
             QCoreApplication::translate(
                 "ConnectionText",
                 "If it was not unplugged, brltty most likely took it for a braille display: "
                 "sudo apt remove brltty");
    case LikelyHolder::None:
      break;
  }
  return {};
}

}  // namespace

QString ConnectionText(const char* port_name, const ConnectionState& state) {
  const QString port = QString::fromUtf8(port_name);
  const QString device = QFile::decodeName(state.device.c_str());
  // Whole seconds, rounded down: 2500 ms shows as 2.
  const QString seconds = QString::number(state.retry_ms / 1000);
  switch (state.connection) {
    case Connection::Connected:
      // An empty `moved_from` means there is no change of USB place to tell.
      if (!state.moved_from.empty())
        return QCoreApplication::translate(
                   "ConnectionText",
                   "%1 %2 is back, moved from USB %3 to USB %4, and set up as before.")
            .arg(port, device, QString::fromStdString(state.moved_from),
                 QString::fromStdString(state.moved_to));
      return QCoreApplication::translate("ConnectionText", "%1 %2 is back and set up as before.")
          .arg(port, device);
    case Connection::Gone:
      // A retry time of 0 leaves out the sentence about looking for the device.
      if (state.retry_ms == 0)
        return QCoreApplication::translate("ConnectionText", "%1 %2 is gone (%3).")
                   .arg(port, device, Reason(state.reason)) +
               Holder(state.likely_holder);
      return QCoreApplication::translate("ConnectionText",
                                         "%1 %2 is gone (%3). Looking for it every second.")
                 .arg(port, device, Reason(state.reason)) +
             Holder(state.likely_holder);
    case Connection::Held:
      // `lasting` chooses between a standing "every %4 s" and a "yet" that announces the next try.
      // The arguments go in with one arg() call, so a "%1" inside a device name or reason is not
      // filled in again.
      if (state.lasting)
        return QCoreApplication::translate(
                   "ConnectionText",
                   "%1 %2 is back but cannot be opened: %3. Trying again every %4 s.")
                   .arg(port, device, Reason(state.reason), seconds) +
               Holder(state.likely_holder);
      return QCoreApplication::translate(
                 "ConnectionText",
                 "%1 %2 is back but cannot be opened yet: %3. Trying again in %4 s.")
                 .arg(port, device, Reason(state.reason), seconds) +
             Holder(state.likely_holder);
  }
  // Reached by a value outside the cases above, which gives an empty text.
  return {};
}

}  // namespace volmar
