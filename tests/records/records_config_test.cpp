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

TEST(RecordsConfig, ReadsTheStationAndTheServerAndNamesEachFaultsLine) {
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
      {"an unknown key", "station = a\nstattion = jig4\n", "", "", ":2: unknown key \"stattion\""},
      {"no value", "station\n", "", "", ":1: not \"key = value\""},
      {"not PostgreSQL", "# x\nserver = mysql://volmar:s3cret@records/line2\n", "", "",
       ":2: the server URL is not a PostgreSQL URL (postgresql://... or postgres://...)"},
      {"unparsable", "server = postgresql://volmar:s3cret@[::1/line2\n", "", "",
       ":1: the server URL does not parse (not shown: it may hold a password)"},
      {"a bad escape", "server = postgresql://volmar:s3cret%zz@records/line2\n", "", "",
       ":1: the server URL does not parse (not shown: it may hold a password)"},
  };
  for (const auto& c : cases) {
    std::ofstream(path) << c.text;
    try {
      const records::RecordsConfig config = records::ReadRecordsConfig(path);
      EXPECT_EQ(std::string(c.error), "") << c.name;
      EXPECT_EQ(config.station, c.station) << c.name;
      EXPECT_EQ(config.server_url, c.server) << c.name;
    } catch (const records::ConfigError& error) {
      EXPECT_EQ(std::string(error.what()), path + c.error) << c.name;
      EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos) << c.name;
    }
  }
  // No file is no error; a folder in its place is one.
  EXPECT_EQ(records::ReadRecordsConfig(scratch.Path("none.conf")).server_url, "");
  std::filesystem::create_directories(scratch.Path("folder.conf"));
  EXPECT_THROW(
      {
        try {
          records::ReadRecordsConfig(scratch.Path("folder.conf"));
        } catch (const records::ConfigError& error) {
          EXPECT_EQ(std::string(error.what()), scratch.Path("folder.conf") + ": Is a directory");
          throw;
        }
      },
      records::ConfigError);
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
  for (const bool local_only : {false, true}) {
    const auto recorder =
        records::OpenRecorder({.database_path = scratch.Path("records.sqlite"),
                               .config = {.server_url = "postgresql://volmar@records/line2"},
                               .local_only = local_only});
    EXPECT_EQ(recorder->has_server(), !local_only) << local_only;
    EXPECT_EQ(recorder->StartForwarding() != nullptr, !local_only) << local_only;
  }
}

}  // namespace
}  // namespace volmar::testing
