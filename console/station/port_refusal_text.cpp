/*
 * Writes why a port was refused, as "device: reason" in the user's language. Reason tells of a
 * known holder first, then gives advice on the device's group, then names a likely holder, and
 * otherwise gives the plain error with the system's text. ProcessName finds the holder's name in
 * the proc tree.
 */
#include "console/station/port_refusal_text.h"

#include <QCoreApplication>
#include <QFile>

namespace volmar {
namespace {

QString Tr(const char* text) {
  return QCoreApplication::translate("StationTile", text);
}

QString Reason(const station::PortRefusal& refusal) {
  const PortStatus& status = refusal.status;
  // 0 means that no holder is known. With one, the error itself is not told.
  if (refusal.holder != 0) {
    const QString name = ProcessName(refusal.holder);
    const QString holder =
        name.isEmpty() ? Tr(QT_TRANSLATE_NOOP("StationTile", "process %1")).arg(refusal.holder)
                       // At once: a process may name itself with a "%2".
                       : Tr(QT_TRANSLATE_NOOP("StationTile", "%1 (process %2)"))
                             .arg(name, QString::number(refusal.holder));
    if (!refusal.lock_file.empty())
      return Tr(QT_TRANSLATE_NOOP("StationTile", "held by %1, by its lock file %2/%3"))
          .arg(holder, QFile::decodeName(refusal.lock_directory.c_str()),
               QFile::decodeName(refusal.lock_file.c_str()));
    return Tr(QT_TRANSLATE_NOOP("StationTile", "held by %1")).arg(holder);
  }
  const QString reason = QCoreApplication::translate("PortError", PortErrorText(status.error));
  // A group standing other than the two below falls through to the general text at the end.
  if (status.error == PortError::PermissionDenied) {
    const QString group = QString::fromStdString(refusal.group.name);
    if (refusal.group.standing == GroupStanding::Outside)
      return Tr(QT_TRANSLATE_NOOP("StationTile",
                                  "permission denied: the device belongs to the group %1; add "
                                  "your account to it, then log out and in again: sudo usermod "
                                  "-aG %1 $USER"))
          .arg(group);
    if (refusal.group.standing == GroupStanding::NotInThisLogin)
      return Tr(QT_TRANSLATE_NOOP("StationTile",
                                  "permission denied: your account is in the group %1, but not "
                                  "in this login; log out and in again"))
          .arg(group);
  }
  if (status.error == PortError::Busy && refusal.likely_holder == LikelyHolder::ModemManager)
    return Tr(QT_TRANSLATE_NOOP("StationTile",
                                "%1: most likely ModemManager, which probes CDC-ACM devices; the "
                                "README's udev rule keeps it off"))
        .arg(reason);
  const QString system = QString::fromStdString(status.SystemText());
  // Without a system text the reason stands alone, rather than before empty brackets.
  return system.isEmpty() ? reason : QStringLiteral("%1 (%2)").arg(reason, system);
}

}  // namespace

QString ProcessName(long pid, const char* proc_root) {
  QFile comm(QStringLiteral("%1/%2/comm").arg(QFile::decodeName(proc_root)).arg(pid));
  // The process may have ended by now; on an empty name Reason gives the number alone.
  if (!comm.open(QIODevice::ReadOnly)) return {};
  // A process names itself: only its first line, and only printable text.
  QString name = QString::fromUtf8(comm.read(64)).section(QLatin1Char('\n'), 0, 0);
  // A name with nothing printable becomes empty and is treated the same way.
  name.removeIf([](QChar c) { return !c.isPrint(); });
  return name;
}

QString PortRefusalText(const station::PortRefusal& refusal, const QString& port) {
  // The port as the caller names it stands in when the refusal holds no device.
  const QString device = refusal.device.empty() ? port : QFile::decodeName(refusal.device.c_str());
  // Both in one call, since a device's path or a process name in the reason may itself hold a
  // "%2".
  return Tr(QT_TRANSLATE_NOOP("StationTile", "%1: %2")).arg(device, Reason(refusal));
}

}  // namespace volmar
