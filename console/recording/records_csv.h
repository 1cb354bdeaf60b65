// The records as CSV (RFC 4180): a first line that names the columns, then
// one line per record, every value as the records keep it (UTC times, the
// outcome's name), so that a file reads the same whatever the language of
// the window it was exported from.
#pragma once

#include <string>

#include "records/record.h"

namespace volmar {

// The first line, ending in CRLF.
std::string RecordsCsvHeader();
// One record's line, ending in CRLF. The message box texts go into one
// field as a JSON array. The columns are those of `volmar50-cli records
// --csv`.
std::string RecordCsvLine(const records::Record& record);

}  // namespace volmar
