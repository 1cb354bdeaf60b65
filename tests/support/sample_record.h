// Records for the stores' tests: every field set, each record its own.
#pragma once

#include <string>

#include "records/record.h"

namespace volmar::testing {

// A finished record of unit `unit`, started `minute` minutes into a day.
inline records::Record SampleRecord(
    const std::string& unit, int minute, const char* procedure = records::procedure::kNvramTest,
    records::RecordOutcome outcome = records::RecordOutcome::Passed) {
  records::Record r;
  r.uuid = records::NewUuid();
  r.unit = unit;
  r.address = 3;
  r.version = "QTN VOLMAR TERMINAL V3.12 2026";
  r.procedure = procedure;
  r.outcome = outcome;
  r.messages = {"NVRAM Test Tamam!", "ikinci \"kutu\", virgüllü"};
  r.started_us = *records::ParseUtcText("2026-12-16T08:00:00Z") + int64_t{minute} * 60'000'000 + 17;
  r.ended_us = r.started_us + 812'000;
  r.duration_ms = 812;
  r.station = "line2-jig4";
  r.login = "tester";
  r.program_version = "10.0";
  r.port_device = "/dev/ttyUSB0";
  r.port_adapter = "ftdi_sio 0403:6001 FTDI FT232R USB UART serial A10K3Z at 1-2.3:1.0";
  r.baud = 57600;
  if (std::string(procedure) == records::procedure::kProgram) {
    r.file = records::SentFile{"/srv/firmware/v3.12.qtn", 65536, std::string(64, 'a'), 65664};
    r.retried_blocks = 2;
  }
  return r;
}

// The same record as it stands when started: unfinished, "interrupted".
inline records::Record AsStarted(records::Record r) {
  r.outcome = records::RecordOutcome::Interrupted;
  r.messages.clear();
  r.ended_us.reset();
  r.duration_ms.reset();
  r.file.reset();
  r.retried_blocks = 0;
  return r;
}

}  // namespace volmar::testing
