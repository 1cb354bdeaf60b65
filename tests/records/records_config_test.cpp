// The records' lines of the configuration file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "records/recorder.h"
#include "records/records_config.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

TEST(RecordsConfig, ReadsTheStationAndTheServerAndRefusesAPassword) {
  ScratchFolder scratch;
  const std::string path = scratch.Path("volmar50.conf");
  const struct {
    const char* name;
    const char* text;
    const char* station;
    const char* server;
    const char* error;
  } cases[] = {
      {"both",
       "# the line\n  station = line2-jig4  \n\nserver = postgresql://volmar@records/line2\n",
       "line2-jig4", "postgresql://volmar@records/line2", ""},
      {"empty", "", "", "", ""},
      {"a password", "server = postgresql://volmar:s3cret@records/line2\n", "", "",
       ":1: the server URL carries a password; put it in ~/.pgpass"},
      {"an unknown key", "station = a\nstaton = b\n", "", "", ":2: unknown key \"staton\""},
      {"no value", "station\n", "", "", ":1: not \"key = value\""},
  };
  for (const auto& c : cases) {
    std::ofstream(path) << c.text;
    try {
      const records::RecordsConfig config = records::ReadRecordsConfig(path);
      EXPECT_EQ(std::string(c.error), "") << c.name;
      EXPECT_EQ(config.station, c.station) << c.name;
      EXPECT_EQ(config.server_url, c.server) << c.name;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), path + c.error) << c.name;
      EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos) << c.name;
    }
  }
  // No file is no error.
  EXPECT_EQ(records::ReadRecordsConfig(scratch.Path("none.conf")).server_url, "");
}

TEST(RecordsConfig, TheStationIsTheHostNameUnlessNamed) {
  records::RecordsConfig config;
  EXPECT_FALSE(records::StationName(config).empty());
  config.station = "line2-jig4";
  EXPECT_EQ(records::StationName(config), "line2-jig4");
}

// The demo's runs on simulated terminals never reach the line's server.
TEST(RecordsConfig, ALocalOnlyRecorderForwardsToNoServer) {
  ScratchFolder scratch;
  std::filesystem::create_directories(scratch.Path("config/volmar50"));
  std::ofstream(scratch.Path("config/volmar50/volmar50.conf"))
      << "server = postgresql://volmar@records/line2\n";
  setenv("XDG_CONFIG_HOME", scratch.Path("config").c_str(), 1);
  for (const bool local_only : {false, true}) {
    const auto recorder = records::OpenRecorder(
        {.database_path = scratch.Path("records.sqlite"), .local_only = local_only});
    EXPECT_EQ(recorder->has_server(), !local_only) << local_only;
  }
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace volmar::testing
