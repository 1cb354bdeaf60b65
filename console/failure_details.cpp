/*
 * Builds the translated, multi-line explanation of a failed file or port operation. For a port,
 * PortFailureDetails has PortReason choose a text by the port error, with PermissionReason
 * handling a refused open, then sets the device before that reason and the passed-over nodes after
 * it. System error numbers on both the file and the port path become words in SystemText. No state
 * is kept between calls.
 */
#include "console/failure_details.h"

#include <QCoreApplication>
#include <QFile>
#include <system_error>

#include "console/port_details.h"
#include "link/port/lock_file.h"

namespace volmar {
namespace {

// The context of these texts in the translations.
struct FailureDetails {
  // Supplies tr() with the struct's name as context: renaming the struct would leave existing
  // translations unfound, and the source texts would show.
  Q_DECLARE_TR_FUNCTIONS(FailureDetails)
};

QString SystemText(int system_error) {
  // Zero means no error number was recorded; the library's message for it would read like a
  // success.
  if (system_error == 0) return FailureDetails::tr("unknown");
  return QString::fromStdString(std::generic_category().message(system_error));
}

// A refused open: what this account lacks, by the node's own group.
QString PermissionReason(const QString& system, const std::string& device, const Account& account) {
  const NodeGroup group = GroupOfNode(device, account);
  const QString name = QString::fromStdString(group.name);
  switch (group.standing) {
    case GroupStanding::Outside:
      return FailureDetails::tr(
                 "permission denied (%1)\n"
                 "The device belongs to the group %2. Add your account to it, then log out and "
                 "in again:\n"
                 "sudo usermod -aG %2 $USER")
          .arg(system, name);
    case GroupStanding::NotInThisLogin:
      return FailureDetails::tr(
                 "permission denied (%1)\n"
                 "Your account is in the group %2, but not in this login: log out and in "
                 "again.")
          .arg(system, name);
    // Both go on to the general text, which names dialout instead of the group looked up.
    case GroupStanding::Unknown:
    case GroupStanding::Member:
      break;
  }
  return FailureDetails::tr(
             "permission denied (%1)\n"
             "Serial devices belong to the group dialout. Add your account to it, then log "
             "out and in again:\n"
             "sudo usermod -aG dialout $USER")
      .arg(system);
}

QString PortReason(const PortSetupResult& result, uint32_t baud, const Account& account,
                   const QString& held_here) {
  const PortStatus& status = result.status;
  const std::string& device = result.device;
  const QString system = SystemText(status.system_error);
  switch (status.error) {
    case PortError::Missing:
      return FailureDetails::tr("the device does not exist (%1)").arg(system);
    case PortError::PermissionDenied:
      return PermissionReason(system, device, account);
    case PortError::Busy:
      // The most specific holder wins: a part of this console, then the process from the lock
      // file, then a guess from the device facts, then the system's text alone. With `held_here`
      // empty and a lock owner of 4711, the operator reads "process 4711" and the lock file's
      // name.
      if (!held_here.isEmpty()) return FailureDetails::tr("held by %1").arg(held_here);
      if (status.lock_owner != 0)
        return FailureDetails::tr("held by another program: process %1, by its lock file %2")
            .arg(status.lock_owner)
            .arg(QFile::decodeName(LockFileName(device).c_str()));
      if (result.facts && LikelyHolderWhenBusy(*result.facts) == LikelyHolder::ModemManager)
        return FailureDetails::tr(
                   "held by another program (%1), most likely ModemManager, which probes "
                   "CDC-ACM devices as modems. Keep it off the adapter with a udev rule "
                   "(ENV{ID_MM_DEVICE_IGNORE}=\"1\", see the README), or stop it:\n"
                   "sudo systemctl stop ModemManager")
            .arg(system);
      return FailureDetails::tr("held by another program (%1)").arg(system);
    case PortError::NotATerminal:
      return FailureDetails::tr("not a serial device (%1)").arg(system);
    case PortError::SettingsRefused:
      return FailureDetails::tr(
                 "the device refused the settings %1 baud, 8 data bits, no parity, 1 stop bit "
                 "(%2)")
          .arg(baud)
          .arg(system);
    // Looked up in the PortDetails context, so its translation has to stand there under exactly
    // these words.
    case PortError::Ambiguous:
      return QCoreApplication::translate("PortDetails",
                                         "more than one device fits the one sought; none is taken");
    case PortError::None:
    case PortError::WriteFailed:
    case PortError::Gone:
    case PortError::Failed:
      break;
  }
  // Errors without advice of their own show the system's text, or "unknown" when the number is
  // zero.
  return system;
}

}  // namespace

QString FileFailureDetails(const std::string& path, int system_error) {
  // One arg call fills both places in a single pass, so a path such as "/tmp/a%2" keeps its "%2"
  // instead of taking in the reason.
  return FailureDetails::tr("File: %1\nReason: %2")
      .arg(QFile::decodeName(path.c_str()), SystemText(system_error));
}

QString PortFailureDetails(const PortSetupResult& result, uint32_t baud, const Account& account,
                           const QString& held_here) {
  const QString reason = PortReason(result, baud, account, held_here);
  QString details;
  // With facts, PortDeviceDetails supplies the device part, so the "Device:" line is built only
  // without them.
  if (result.facts) {
    details = PortDeviceDetails(*result.facts) + QLatin1Char('\n') +
              FailureDetails::tr("Reason: %1").arg(reason);
  } else {
    // An empty device means there is no node to name, so the port stands in: "none for com1".
    const QString device =
        result.device.empty()
            ? FailureDetails::tr("none for %1").arg(QString::fromUtf8(result.port_name))
            : QFile::decodeName(result.device.c_str());
    details = FailureDetails::tr("Device: %1\nReason: %2").arg(device, reason);
  }
  const QString passed_over = PassedOverDetails(result.passed_over);
  // The line break is added only with text to follow, so the details never end in an empty line
  // here.
  if (!passed_over.isEmpty()) details += QLatin1Char('\n') + passed_over;
  return details;
}

}  // namespace volmar
