// The columns of the records table, written once for both stores: each
// column's name, its type in the station's file and on the server, and how a
// record's field becomes the column's value and back. Both stores build
// their table, their statements, their binds and their reads from this list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "records/record.h"

namespace volmar::records {

// How a value is kept: a text, a whole number, or a time (UTC microseconds,
// kept as UtcText in the station's file and as timestamptz on the server).
enum class ColumnKind : uint8_t { Text, Integer, Time };

// A column's value: NULL, a number (integers and times) or a text.
using ColumnValue = std::variant<std::monostate, int64_t, std::string>;

struct RecordColumn {
  const char* name;
  const char* sqlite_type;
  const char* postgres_type;
  ColumnKind kind;
  // Part of the run's end: written again when the record is completed, and
  // when a record further on replaces the stored one.
  bool at_end;
  ColumnValue (*get)(const Record& record);
  // Sets the record's field from the column's value; NULL leaves it unset.
  void (*set)(Record& record, const ColumnValue& value);
};

// In the table's order; columns added later come last, as ALTER TABLE adds them.
std::span<const RecordColumn> RecordColumns();
// The column named `name`; every caller names one of the list.
const RecordColumn& RecordColumnNamed(std::string_view name);
// Every column's name, separated by ", ".
std::string RecordColumnNames();

// The message box texts as a JSON array; bytes that are no UTF-8 are replaced.
std::string MessagesToJson(const std::vector<std::string>& messages);
std::vector<std::string> MessagesFromJson(const std::string& json);

}  // namespace volmar::records
