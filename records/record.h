// One run of a service procedure on one terminal, as the records keep it:
// which unit, which test, how it ended, where, when and by whom.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/procedure_result.h"

namespace volmar::records {

// The procedure's outcome, plus Interrupted for a run that never ended: a
// record is written as Interrupted before the first request and only its
// completion says otherwise.
enum class RecordOutcome : uint8_t {
  Passed,
  Failed,
  NoAnswer,
  FileError,
  NoFile,
  Stopped,
  Interrupted,
};

RecordOutcome RecordOutcomeOf(ProcedureOutcome outcome);
// "passed", "failed", "no answer", "file error", "no file", "stopped",
// "interrupted": the names the store keeps and the command line shows.
const char* RecordOutcomeName(RecordOutcome outcome);
std::optional<RecordOutcome> RecordOutcomeFromName(std::string_view name);
// Every outcome, Passed to Interrupted.
std::span<const RecordOutcome> RecordOutcomes();

// The procedures' names, as the command line's subcommands and the records
// carry them. The window names its menus' procedures the same way.
namespace procedure {
inline constexpr const char* kVersion = "version";
inline constexpr const char* kNvramTest = "nvram-test";
inline constexpr const char* kFlashTest = "flash-test";
inline constexpr const char* kLoopTest = "loop-test";
inline constexpr const char* kKeypadTest = "keypad-test";
inline constexpr const char* kProgram = "program";
inline constexpr const char* kEeprom = "eeprom";
inline constexpr const char* kRs232 = "rs232";
// A test plan's run: every step of the plan, one verdict.
inline constexpr const char* kPlan = "plan";
}  // namespace procedure

// Every procedure's name, in the order of the window's menus.
std::span<const char* const> Procedures();
// The factory tests a unit must pass after its firmware is programmed.
std::span<const char* const> FactoryTests();

// The file a programming or a download sent.
struct SentFile {
  std::string name;         // the path as chosen
  uint64_t size = 0;        // bytes
  std::string sha256;       // 64 lower-case hex digits
  uint64_t whole_size = 0;  // the file's own size; `size` and `sha256` are of the bytes sent
  bool operator==(const SentFile&) const = default;
};

// The test plan a run followed (volmar50-cli plan): which file of which
// name and revision, and each step with its attempts and measurements (a
// JSON array, as plans/plan_json.h writes it).
struct PlanFacts {
  std::string name;
  std::string revision;
  std::string sha256;  // of the plan file's bytes
  std::string steps;   // "[]" until the run has ended
  bool operator==(const PlanFacts&) const = default;
};

// The fixture of a station's several a run was on (volmar50-cli --slot):
// its name and its number at the station, from 1 in the order the station
// names its slots.
struct SlotFacts {
  std::string name;
  uint32_t index = 0;
  bool operator==(const SlotFacts&) const = default;
};

struct Record {
  std::string uuid;  // RFC 4122 version 4, lower case; the record's name everywhere
  std::string unit;  // the unit's label; empty when none was given
  uint8_t address = 0;
  std::string version;    // the version text the terminal last reported (UTF-8)
  std::string procedure;  // one of procedure::k...
  RecordOutcome outcome = RecordOutcome::Interrupted;
  std::vector<std::string> messages;  // every message box text shown, in order
  int64_t started_us = 0;             // UTC, microseconds since 1970
  std::optional<int64_t> ended_us;    // UTC; none while unfinished
  std::optional<int64_t> duration_ms;
  std::string station;          // host name, or the configured station name
  std::string login;            // the operator's login name
  std::string program_version;  // this program's version
  std::string port_device;      // the line's device path
  std::string port_adapter;     // what the device is: driver, USB maker, product, serial
  uint32_t baud = 0;
  std::optional<SentFile> file;   // programming and downloads
  uint32_t retried_blocks = 0;    // blocks of the file that needed more than one attempt
  std::optional<PlanFacts> plan;  // a plan's run; none for a single procedure
  std::optional<SlotFacts> slot;  // none for a run of the main window or of one line

  bool operator==(const Record&) const = default;
};

// A new random UUID (version 4).
std::string NewUuid();

// `us` (UTC microseconds) as "2026-12-16T22:28:54.123456Z", fixed width so
// that text order is time order; and back.
std::string UtcText(int64_t us);
std::optional<int64_t> ParseUtcText(std::string_view text);
// Microseconds since 1970 now, UTC.
int64_t UtcNowUs();

}  // namespace volmar::records
