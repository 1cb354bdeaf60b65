// The EEPROM download: a data file (*.prn, *.msj) written into the terminal's
// EEPROM with memory block writes, from the window's start address upward.
#pragma once

#include "link/link.h"
#include "procedures/operator.h"
#include "procedures/procedure_result.h"

namespace volmar {

// At most the file's first 32,768 bytes, 64 per block, the address wrapping
// at 65,536. Silent on success and on a lost link; "EEprom PROGRAMLANAMADI !"
// on an error status. Told to stop, it ends silently before its next block.
ProcedureResult DownloadToEeprom(Link& link, Operator& op);

}  // namespace volmar
