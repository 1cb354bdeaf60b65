// Who within this console holds a serial device, as the operator reads it
// when another of its windows wants that device: the same words in the
// Station window's tiles and under the main window's message box.
#pragma once

#include <QString>

namespace volmar {

// "the console's main window (com1:)": it holds the device as `port`.
QString MainWindowHolder(const QString& port);
// "the Station window's slot Jig 1": the slot named `slot` holds it.
QString StationSlotHolder(const QString& slot);

}  // namespace volmar
