/*
 * Turns records, or the rows of any other table, into CSV lines. RecordsCsvHeader, RecordCsvLine
 * and CsvLineOf each fill a CsvLine of their own, which places the commas and quotes, and End
 * closes it with CRLF. The header and the record lines agree only by position, so their two lists
 * must be changed together.
 */
#include "records/records_csv.h"

#include "records/record_columns.h"
#include "records/unit_label.h"

#include <array>
#include <string_view>

namespace volmar::records {
namespace {

// The order is that of the Add calls in RecordCsvLine. The size is written out: a name removed
// without lowering 27 would leave a null pointer at the end for the header to read.
constexpr std::array<const char*, 27> kColumns = {
    "uuid",           "unit",       "address",         "version",     "procedure",
    "outcome",        "messages",   "started",         "ended",       "duration_ms",
    "station",        "login",      "program_version", "port_device", "port_adapter",
    "baud",           "file_name",  "file_size",       "file_sha256", "file_whole_size",
    "retried_blocks", "plan_name",  "plan_revision",   "plan_sha256", "plan_steps",
    "slot_name",      "slot_index",
};

// One line, field by field.
class CsvLine {
 public:
  // Quoted when it holds a separator, a quote or a line break; a quote doubled.
  void Add(std::string_view value) {
    // Fields are counted because the line's text cannot tell: after an empty first field it is
    // still empty, yet the second needs its comma.
    if (fields_++ > 0) line_ += ',';
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
      line_ += value;
      return;
    }
    line_ += '"';
    for (const char c : value) {
      // The value 5" pipe is written as "5"" pipe", quotes round it included.
      if (c == '"') line_ += '"';
      line_ += c;
    }
    line_ += '"';
  }
  std::string End() { return line_ + "\r\n"; }

 private:
  std::string line_;
  int fields_ = 0;
};

}  // namespace

std::string RecordsCsvHeader() {
  CsvLine line;
  for (const char* column : kColumns) line.Add(column);
  return line.End();
}

std::string RecordCsvLine(const Record& record) {
  const auto number = [](auto value) { return std::to_string(value); };
  CsvLine line;
  line.Add(record.uuid);
  line.Add(ShownText(record.unit));
  line.Add(number(record.address));
  line.Add(record.version);
  line.Add(record.procedure);
  line.Add(RecordOutcomeName(record.outcome));
  line.Add(MessagesToJson(record.messages));
  line.Add(UtcText(record.started_us));
  // A value the record does not have is still added, as an empty field; leaving it out would move
  // every later value one column to the left.
  line.Add(record.ended_us ? UtcText(*record.ended_us) : std::string());
  line.Add(record.duration_ms ? number(*record.duration_ms) : std::string());
  line.Add(record.station);
  line.Add(record.login);
  line.Add(record.program_version);
  line.Add(record.port_device);
  line.Add(record.port_adapter);
  line.Add(number(record.baud));
  line.Add(record.file ? record.file->name : std::string());
  line.Add(record.file ? number(record.file->size) : std::string());
  line.Add(record.file ? record.file->sha256 : std::string());
  line.Add(record.file ? number(record.file->whole_size) : std::string());
  line.Add(number(record.retried_blocks));
  line.Add(record.plan ? record.plan->name : std::string());
  line.Add(record.plan ? record.plan->revision : std::string());
  line.Add(record.plan ? record.plan->sha256 : std::string());
  line.Add(record.plan ? record.plan->steps : std::string());
  line.Add(record.slot ? ShownText(record.slot->name) : std::string());
  line.Add(record.slot ? number(record.slot->index) : std::string());
  return line.End();
}

// The number of fields is not compared with any header; no fields at all give a line of CRLF
// alone.
std::string CsvLineOf(const std::vector<std::string>& fields) {
  CsvLine line;
  for (const std::string& field : fields) line.Add(field);
  return line.End();
}

}  // namespace volmar::records
