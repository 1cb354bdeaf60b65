// Why the configuration's slot lines make no station, as the Station window
// says it: which slot, and what is wrong with it.
#pragma once

#include <QString>

#include "station/slot_spec.h"

namespace volmar {

QString SlotSpecErrorText(const station::SlotSpecError& error);

}  // namespace volmar
