/*
 * Packs the message texts into the one JSON array a record stores, and reads it back as far as it
 * is usable.
 */
#include "records/record_columns.h"

#include <nlohmann/json.hpp>

namespace volmar::records {

std::string MessagesToJson(const std::vector<std::string>& messages) {
  return nlohmann::json(messages).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<std::string> MessagesFromJson(const std::string& json) {
  const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  std::vector<std::string> messages;
  // A text that does not parse gives a discarded value, which is no array, so it reads as no
  // messages.
  if (!parsed.is_array()) return messages;
  for (const auto& item : parsed) {
    if (item.is_string()) messages.push_back(item.get<std::string>());
  }
  return messages;
}

}  // namespace volmar::records
