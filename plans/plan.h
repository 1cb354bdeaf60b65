// A product's test plan as its file declares it: its identity, the line's
// baud rate and the steps in their order, each with what it sends, what it
// measures and the limits the values are held against.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plans/validator.h"
#include "records/label_allocator.h"

namespace volmar::plans {

enum class StepKind : uint8_t {
  // The console's procedures, judged by their outcome.
  Program,     // firmware from a pinned .qtn image
  Eeprom,      // a pinned data file into the EEPROM
  Rs232,       // a pinned data file out through the terminal's RS232 port
  NvramTest,   // 8 pattern bytes written and read back
  FlashTest,   // 256 pattern bytes written
  LoopTest,    // the RS232 loop through the PC's second port
  KeypadTest,  // the operator presses the 25 keys
  // Measurements built from the requests the window sends.
  Version,   // the version query
  Inputs,    // the digital outputs set, then the digital inputs polled
  Counters,  // the counters and encoder preset, then polled
  Nvram,     // the NVRAM text, written when the plan gives one, read back
  Link,      // the link's own figures over the unit's run so far
};

// The kind's name as a plan writes it ("program", "version", ...).
const char* StepKindName(StepKind kind);
std::optional<StepKind> StepKindFromName(std::string_view name);
// Whether the kind runs one of the console's procedures.
bool IsProcedure(StepKind kind);
// Whether the kind sends a file, which the plan then pins.
bool SendsFile(StepKind kind);

// A file a step sends, pinned by its SHA-256 (64 lowercase hex digits).
struct PinnedFileName {
  std::string path;  // as resolved against the plan's folder
  std::string sha256;
  uint32_t line = 0;  // of the sum in the plan file
};

// A measurement as declared: its name (fixed by the step's kind), unit and
// the validator its value must pass.
struct MeasurementCheck {
  std::string name;
  std::string unit;
  Validator validator;
};

struct CounterPresets {
  int32_t encoder = 0;
  int32_t counter0 = 0;
  int32_t counter1 = 0;
};

struct PlanStep {
  std::string name;
  StepKind kind = StepKind::Version;
  // How many times the step is tried before it counts as failed (1 to 10).
  unsigned attempts = 1;
  // Whether a failed step ends the plan; otherwise the next step runs.
  bool stop_on_failure = true;
  // Program, Eeprom, Rs232.
  std::optional<PinnedFileName> file;
  // Eeprom: the EEPROM address of the file's first byte.
  uint16_t eeprom_address = 0;
  // Inputs: the output bits set before the inputs are polled.
  uint8_t outputs = 0;
  // Counters.
  CounterPresets presets;
  // Nvram: the 8 bytes written before the read-back; none: read only.
  std::optional<std::array<uint8_t, 8>> nvram_text;
  // Empty for a procedure, which is judged by its outcome alone.
  std::vector<MeasurementCheck> measurements;
};

// The plan's units are labelled by the line's server.
struct ServerLabel {
  records::ServerLabelScheme scheme;
  uint32_t line = 0;  // of the [server_label] table in the plan file
};

struct Plan {
  std::string name;
  std::string revision;
  // SHA-256 of the plan file's bytes: which file of that name and revision ran.
  std::string sha256;
  std::string path;
  uint32_t baud = 0;
  std::vector<PlanStep> steps;
  // None: the label is given on the command line or scanned.
  std::optional<ServerLabel> server_label;

  // Whether a step needs the PC's second port wired to the terminal's RS232 port.
  bool NeedsAuxPort() const;
};

}  // namespace volmar::plans
