// The records of a run of volmar50-cli: each terminal's version asked once,
// a record of each step, and the records forwarded to the line's server.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "procedures/procedure_result.h"
#include "records/recorder.h"
#include "station/unit_pattern.h"

namespace volmar::cli {

struct StepContext;

// A step run under a record, as the run reports it.
struct RecordedStep {
  ProcedureResult result;
  // Recording was asked for and the record could not be started: nothing
  // was sent, and `result` means nothing.
  bool held_back = false;
  // Recording was asked for and the procedure ran, but its record could not
  // be completed.
  bool end_missing = false;
  // The procedure's own time, as the record keeps it; none without a record.
  std::optional<uint64_t> ms;
};

class StepRecording {
 public:
  // `notes` takes the warnings: a record that could not be written, records
  // that wait for the server.
  // With a server, forwarding starts at once, on a thread of its own.
  StepRecording(std::unique_ptr<records::Recorder> recorder, const CliOptions& options,
                std::ostream& notes);
  ~StepRecording();
  StepRecording(const StepRecording&) = delete;
  StepRecording& operator=(const StepRecording&) = delete;

  // The line's port, once it is set up.
  void SetPort(std::string device, std::string adapter) {
    device_ = std::move(device);
    adapter_ = std::move(adapter);
  }

  // Runs the step of `context` on `address` under a record: starts and
  // commits it, asks the terminal's version when this run has not asked it
  // yet, runs the step and completes the record. Tells on `notes` when the
  // record could not be kept.
  RecordedStep Run(const StepContext& context, uint8_t address);

  // Recording was asked for: by --unit or --records, or by a server the
  // configuration names. A run that cannot record then sends nothing.
  bool asked() const;
  bool has_server() const { return recorder_->has_server(); }
  // An allocator of unit labels on the server, for a thread of its own (a
  // station's slot); null without a server.
  std::unique_ptr<records::LabelAllocator> NewLabelAllocator() const {
    return recorder_->NewLabelAllocator();
  }

  // A record was written on another connection (a station's slot): it goes
  // to the server on the forwarder's thread. Safe from any thread.
  void Poke() {
    if (forwarder_) forwarder_->Poke();
  }

  // The run's last forward, bounded; tells once how many records are left
  // waiting for the server, and why.
  void FinishForwarding();

 private:
  std::unique_ptr<records::Recorder> recorder_;
  std::unique_ptr<records::Forwarder> forwarder_;
  // With a plan whose labels come from the server; made at the first unit.
  std::unique_ptr<records::LabelAllocator> labels_;
  const CliOptions& options_;
  std::ostream& notes_;
  std::string device_;
  std::string adapter_;
  std::map<uint8_t, std::string> versions_;
};

using station::UnitLabel;

// Opens the records of this run. Tells why on `err` and returns null when
// they cannot be kept; sets `*must_stop` when the run must not go on then:
// the configuration cannot be used, or it names a server, which asks for
// the records.
std::unique_ptr<StepRecording> OpenStepRecording(const CliOptions& options, std::ostream& err,
                                                 bool* must_stop);

}  // namespace volmar::cli
