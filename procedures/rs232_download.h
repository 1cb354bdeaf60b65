// The RS232 download: a data file (*.prn, *.msj) sent out through the
// terminal's auxiliary RS232 port with RS232 data requests.
#pragma once

#include "link/link.h"
#include "procedures/operator.h"
#include "procedures/procedure_result.h"

namespace volmar {

// At most the file's first 8,192 bytes, in chunks of up to 64. The terminal's
// status is not looked at; a lost link ends it silently, and so does a request
// to stop, before the next chunk. An empty file sends nothing.
ProcedureResult DownloadOverRs232(Link& link, Operator& op);

}  // namespace volmar
