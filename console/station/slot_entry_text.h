// The configuration's slot lines as the Station window's fixtures, or why
// they make no station: which slot, and what is wrong with it.
#pragma once

#include <QString>

#include "console/station/station_window.h"
#include "records/records_config.h"
#include "station/slot_entry.h"

namespace volmar {

QString SlotEntryErrorText(const station::SlotEntryError& error);

// The Station window's fixtures from the configuration's slot lines, or why
// they cannot be used.
StationWindow::Options StationFixtures(const records::RecordsConfig& config);

}  // namespace volmar
