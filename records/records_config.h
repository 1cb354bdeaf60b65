// The records' part of the configuration file,
// $XDG_CONFIG_HOME/volmar50/volmar50.conf (~/.config/volmar50/volmar50.conf):
//
//   # this station's name in the records (default: the host name)
//   station = line2-jig4
//   # the line's server; its password goes in ~/.pgpass, never here
//   server = postgresql://volmar@records.example/volmar
//   # a fixture of the station, one line each: PORT[=NAME] (station/slot_entry.h)
//   slot = /dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0=left
//
// Lines "key = value", "#" begins a comment line. No file is no error.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace volmar::records {

struct RecordsConfig {
  std::string station;     // empty: the host name
  std::string server_url;  // empty: records stay on the station
  // The station's fixtures, "PORT[=NAME]" each, as the lines give them.
  std::vector<std::string> slot_lines;
};

// The file read; none is set when neither XDG_CONFIG_HOME nor HOME is.
std::string ConfigPath();

// A configuration that cannot be used: the text names the file, the line
// when there is one, and the reason.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads ConfigPath(), once for a program. Throws ConfigError for a file that
// cannot be read (a folder, no permission), an unknown key, a malformed line
// or a server URL that is refused (never repeating it).
RecordsConfig ReadRecordsConfig();
RecordsConfig ReadRecordsConfig(const std::string& path);

// The station's name: `config.station`, else the host name.
std::string StationName(const RecordsConfig& config);
// The login name of the user who runs the program.
std::string LoginName();

}  // namespace volmar::records
