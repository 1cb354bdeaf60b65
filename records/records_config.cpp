/*
 * Finds the configuration file, parses it into a RecordsConfig, and names the station and the
 * account for the records. The overload without an argument takes its path from ConfigPath and
 * hands it to the one that parses; no path or no file gives the defaults. The first line that
 * cannot be used throws, so a caller gets a whole configuration or none.
 */
#include "records/records_config.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "records/postgres_store.h"

namespace volmar::records {

namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string ConfigPath() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is passed over, since it would make the file depend on the working
  // folder.
  if (config_home != nullptr && config_home[0] == '/') {
    return std::string(config_home) + "/volmar50/volmar50.conf";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return std::string(home) + "/.config/volmar50/volmar50.conf";
}

RecordsConfig ReadRecordsConfig() {
  const std::string path = ConfigPath();
  return path.empty() ? RecordsConfig{} : ReadRecordsConfig(path);
}

RecordsConfig ReadRecordsConfig(const std::string& path) {
  RecordsConfig config;
  std::ifstream file(path);
  if (!file) {
    if (errno == ENOENT) return config;
    throw ConfigError(path + ": " + std::strerror(errno));
  }
  // A folder opens as a file would, and reads as an empty one.
  struct stat facts {};
  if (stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode)) {
    throw ConfigError(path + ": " + std::strerror(EISDIR));
  }
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    // Only the first = divides, so a value may hold more of them: "slot = /dev/ttyUSB0=left" gives
    // the key slot and the value /dev/ttyUSB0=left.
    const size_t equals = trimmed.find('=');
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (equals == std::string::npos) throw ConfigError(where + "not \"key = value\"");
    const std::string key = Trim(trimmed.substr(0, equals));
    const std::string value = Trim(trimmed.substr(equals + 1));
    if (key == "station") {
      config.station = value;
    } else if (key == "server") {
      if (const UrlFault fault = value.empty() ? UrlFault::None : ServerUrlFault(value);
          fault != UrlFault::None) {
        throw ConfigError(where + UrlFaultText(fault));
      }
      config.server_url = value;
    } else if (key == "slot") {
      // Each slot line adds a fixture, while a repeated station or server replaces the value
      // before it.
      config.slot_lines.push_back(value);
    } else {
      throw ConfigError(where + "unknown key \"" + key + "\"");
    }
  }
  // getline ends the loop alike at the end of the file and on a failed read; without this check a
  // configuration cut short would pass as whole.
  if (file.bad()) throw ConfigError(path + ": " + std::strerror(errno));
  return config;
}

std::string StationName(const RecordsConfig& config) {
  if (!config.station.empty()) return config.station;
  std::array<char, 256> host{};
  // The call is told of one byte less than there is, so the zero-filled array ends the name even
  // when it fills the rest.
  if (gethostname(host.data(), host.size() - 1) != 0) return "localhost";
  return host.data();
}

std::string LoginName() {
  // The account that runs the program, not the name a terminal logged in with.
  std::array<char, 1024> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  // No entry for the account is a result of 0 with found left null, so both are tested; either
  // failure ends in the number, such as "1000".
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(geteuid());
}

}  // namespace volmar::records
