// The window with its records kept in a scratch data folder: the user's own
// records and configuration are never read or written by a test.
#pragma once

#include <stdlib.h>

#include <string>

#include "console/recording/window_recording.h"
#include "records/record.h"
#include "records/sqlite_store.h"
#include "tests/support/console_fixture.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {

// XDG_DATA_HOME and XDG_CONFIG_HOME in a scratch folder while it lives.
class ScratchDataHome {
 public:
  ScratchDataHome() {
    Set("XDG_DATA_HOME", folder_.Path("data"));
    Set("XDG_CONFIG_HOME", folder_.Path("config"));
  }
  ~ScratchDataHome() {
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
  }
  ScratchDataHome(const ScratchDataHome&) = delete;
  ScratchDataHome& operator=(const ScratchDataHome&) = delete;

  const ScratchFolder& folder() const { return folder_; }
  // Where the window keeps its records here.
  std::string DatabasePath() const { return records::DefaultDatabasePath(); }

 private:
  static void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
  ScratchFolder folder_;
};

// A record as a test writes it straight into the store.
inline records::Record MakeRecord(const std::string& uuid, int64_t started_us,
                                  const std::string& unit = {}, uint8_t address = 1,
                                  const char* procedure = records::procedure::kNvramTest,
                                  records::RecordOutcome outcome = records::RecordOutcome::Passed,
                                  const std::string& station = "jig1") {
  records::Record record;
  record.uuid = uuid;
  record.unit = unit;
  record.address = address;
  record.version = "QTN-50 V3.2";
  record.procedure = procedure;
  record.outcome = outcome;
  record.started_us = started_us;
  record.ended_us = started_us + 812'000;
  record.duration_ms = 812;
  record.station = station;
  record.login = "tester";
  record.program_version = "10.0";
  record.port_device = "/dev/ttyUSB0";
  record.baud = 57600;
  return record;
}

}  // namespace volmar::testing
