// Reads a capture with the real tshark and our dissector: the fields asked
// for, packet by packet, as tshark's JSON gives them.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace volmar::testing {

// One packet: each field asked for with its values in the order they stand
// (empty when the packet has none).
using PacketFields = std::map<std::string, std::vector<std::string>>;

struct TsharkRead {
  std::vector<PacketFields> packets;
  // What tshark wrote on stderr, but its warning about root and the
  // dissector's note that it took over from an installed copy.
  std::string errors;
  int exit_code = -1;
};

// `filter` selects packets (tshark's -Y); empty for all.
inline TsharkRead Tshark(const std::string& capture, const std::vector<std::string>& fields,
                         const std::string& filter = {}) {
  const std::string errors_path = capture + ".tshark-errors";
  std::string command = "tshark -n -r '" + capture + "' -X lua_script:" VOLMAR_DISSECTOR " -T json";
  for (const std::string& field : fields) command += " -e " + field;
  if (!filter.empty()) command += " -Y '" + filter + "'";
  command += " 2>'" + errors_path + "'";
  TsharkRead read;
  const std::string json = RunCommand(command, &read.exit_code);
  for (const auto& line : {ReadWholeFile(errors_path)}) {
    size_t at = 0;
    while (at < line.size()) {
      const size_t end = std::min(line.find('\n', at), line.size());
      const std::string one = line.substr(at, end - at);
      const bool note =
          one.find("Running as user \"root\"") != std::string::npos ||
          one.rfind("volmar50.lua: dissecting with " VOLMAR_DISSECTOR " in place of ", 0) == 0;
      if (!note) read.errors += one + "\n";
      at = end + 1;
    }
  }
  std::remove(errors_path.c_str());
  const nlohmann::json packets = nlohmann::json::parse(json, nullptr, false);
  if (!packets.is_array()) return read;
  for (const nlohmann::json& packet : packets) {
    PacketFields values;
    for (const std::string& field : fields) values[field];
    const nlohmann::json& layers = packet["_source"]["layers"];
    for (auto it = layers.begin(); it != layers.end(); ++it)
      for (const nlohmann::json& value : it.value())
        values[it.key()].push_back(value.get<std::string>());
    read.packets.push_back(std::move(values));
  }
  return read;
}

}  // namespace volmar::testing
