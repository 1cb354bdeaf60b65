// The records' part of the configuration file,
// $XDG_CONFIG_HOME/volmar50/volmar50.conf (~/.config/volmar50/volmar50.conf):
//
//   # this station's name in the records (default: the host name)
//   station = line2-jig4
//   # the line's server; its password goes in ~/.pgpass, never here
//   server = postgresql://volmar@records.example/volmar
//
// Lines "key = value", "#" begins a comment line. No file is no error.
#pragma once

#include <optional>
#include <string>

namespace volmar::records {

struct RecordsConfig {
  std::string station;     // empty: the host name
  std::string server_url;  // empty: records stay on the station
};

// The file read; none is set when neither XDG_CONFIG_HOME nor HOME is.
std::string ConfigPath();

// Reads ConfigPath(). Throws std::runtime_error naming the file, the line
// and the reason for an unknown key, a malformed line or a server URL that
// carries a password.
RecordsConfig ReadRecordsConfig();
RecordsConfig ReadRecordsConfig(const std::string& path);

// The station's name: `config.station`, else the host name.
std::string StationName(const RecordsConfig& config);
// The login name of the user who runs the program.
std::string LoginName();

}  // namespace volmar::records
