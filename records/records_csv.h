// The records as CSV (RFC 4180), for `volmar50-cli records --csv` and the
// Records window's export alike: a first line that names the columns, then
// one line per record, every value as the records keep it (UTC times, the
// outcome's name), so that a file reads the same whatever the language of
// the window it was exported from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/record.h"

namespace volmar::records {

// The first line, ending in CRLF.
std::string RecordsCsvHeader();
// One record's line, ending in CRLF. The message box texts go into one
// field as a JSON array; the unit's label as ShownText has it, since an
// older file may hold one that is not UTF-8 text.
std::string RecordCsvLine(const Record& record);

// One line of any table in the same form: fields quoted where they must be,
// ending in CRLF.
std::string CsvLineOf(const std::vector<std::string>& fields);

}  // namespace volmar::records
