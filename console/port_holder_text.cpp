/*
 * Names the holder of a device by filling its port or slot into a phrase translated at each call.
 */
#include "console/port_holder_text.h"

#include <QCoreApplication>

namespace volmar {

QString MainWindowHolder(const QString& port) {
  return QCoreApplication::translate("PortHolder", "the console's main window (%1)").arg(port);
}

QString StationSlotHolder(const QString& slot) {
  return QCoreApplication::translate("PortHolder", "the Station window's slot %1").arg(slot);
}

}  // namespace volmar
