// The columns of the records table, in one order for both stores, and the
// record's values as the text and numbers they are kept as.
#pragma once

#include <string>
#include <vector>

#include "records/record.h"

namespace volmar::records {

// uuid, unit, address, version, procedure, outcome, messages, started_utc,
// ended_utc, duration_ms, station, login, program_version, port_device,
// port_adapter, baud, file_name, file_size, file_sha256, retried_blocks.
inline constexpr const char* kRecordColumns =
    "uuid, unit, address, version, procedure, outcome, messages, started_utc, ended_utc, "
    "duration_ms, station, login, program_version, port_device, port_adapter, baud, file_name, "
    "file_size, file_sha256, retried_blocks";
inline constexpr int kRecordColumnCount = 20;

// The message box texts as a JSON array; bytes that are no UTF-8 are replaced.
std::string MessagesToJson(const std::vector<std::string>& messages);
std::vector<std::string> MessagesFromJson(const std::string& json);

}  // namespace volmar::records
