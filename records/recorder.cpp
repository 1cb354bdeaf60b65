#include "records/recorder.h"

#include <stdexcept>

#include "records/postgres_store.h"
#include "records/recording_operator.h"

namespace volmar::records {

namespace {
// The procedures whose first step is the operator's choice of a file.
bool BeginsWithFileDialog(std::string_view procedure) {
  return procedure == procedure::kProgram || procedure == procedure::kEeprom ||
         procedure == procedure::kRs232;
}
}  // namespace

Recorder::Recorder(std::unique_ptr<SqliteStore> local, Station station, std::string server_url)
    : local_(std::move(local)),
      station_(std::move(station)),
      server_url_(std::move(server_url)),
      utc_now_us_(UtcNowUs) {}

// Defined here because deleting server_ through its unique_ptr needs the complete PostgresStore.
Recorder::~Recorder() = default;

RecordedRun Recorder::Run(const RunFacts& facts, Link& link, Operator& op,
                          const Procedure& procedure, const BeforeProcedure& before) {
  RecordedRun run;
  Record& r = run.record;
  r.uuid = NewUuid();
  r.unit = facts.unit;
  r.address = facts.address;
  r.version = facts.version;
  r.procedure = facts.procedure;
  r.outcome = RecordOutcome::Interrupted;
  r.station = station_.station;
  r.login = station_.login;
  r.program_version = station_.program_version;
  r.port_device = facts.port_device;
  r.port_adapter = facts.port_adapter;
  r.baud = facts.baud;
  r.plan = facts.plan;
  r.slot = facts.slot;

  // Committed before the procedure's first request: a run that never comes
  // back stays "interrupted". False when the run may not go on without it.
  bool started = false;
  const auto start = [&] {
    r.started_us = utc_now_us_();
    try {
      local_->Start(r);
      started = true;
    } catch (const RecordStoreError& error) {
      run.start_error = error;
    }
    if (started && facts.started) facts.started(r);
    return started || !facts.required;
  };

  RecordingOperator recording(op, link, link.clock());
  if (!before && BeginsWithFileDialog(facts.procedure)) {
    recording.set_on_file_chosen(start);
  } else if (!start()) {
    run.held_back = true;
    return run;
  }
  if (before && started) before(r);

  const uint64_t start_us = link.clock().NowUs();
  run.result = procedure(recording);
  const uint64_t end_us = link.clock().NowUs();
  // Held back at its file dialog: it sent nothing.
  if (!started) {
    run.held_back = run.start_error && facts.required;
    return run;
  }

  r.outcome = RecordOutcomeOf(run.result.outcome);
  // A version query reports the version it was asked for.
  if (r.procedure == procedure::kVersion && run.result.outcome == ProcedureOutcome::Passed &&
      !run.result.text.empty()) {
    r.version = run.result.text;
  }
  r.messages = recording.messages();
  r.ended_us = utc_now_us_();
  r.duration_ms = static_cast<int64_t>((end_us - start_us - recording.aside_us()) / 1000);
  r.file = recording.file();
  r.retried_blocks = recording.retried_blocks();
  if (r.plan && facts.plan_steps) r.plan->steps = facts.plan_steps();
  try {
    local_->Complete(r);
  } catch (const RecordStoreError& error) {
    run.end_error = error;
  }
  return run;
}

std::unique_ptr<Forwarder> Recorder::StartForwarding(Forwarder::Report report, ServerLimits limits,
                                                     Forwarder::FirstAttempt first) const {
  if (server_url_.empty()) return nullptr;
  return std::make_unique<Forwarder>(local_->Name(), server_url_, std::move(report), limits, first);
}

size_t Recorder::CountPending() {
  return local_->CountPending();
}

std::unique_ptr<LabelAllocator> Recorder::NewLabelAllocator(const CallStop* stop) const {
  if (server_url_.empty()) return nullptr;
  return std::make_unique<LabelAllocator>(server_url_, station_.station, kLabelLimits, stop);
}

std::string Recorder::ServerName() const {
  return server_url_.empty() ? std::string() : UrlForMessages(server_url_);
}

std::unique_ptr<Recorder> OpenRecorder(const RecorderOptions& options) {
  const RecordsConfig& config = options.config;
  const std::string url = options.local_only           ? std::string()
                          : options.server_url.empty() ? config.server_url
                                                       : options.server_url;
  if (const UrlFault fault = url.empty() ? UrlFault::None : ServerUrlFault(url);
      fault != UrlFault::None) {
    throw std::runtime_error(UrlForMessages(url) + ": " + UrlFaultText(fault));
  }
  auto local = std::make_unique<SqliteStore>(options.database_path.empty() ? DefaultDatabasePath()
                                                                           : options.database_path);
  return std::make_unique<Recorder>(
      std::move(local), Station{StationName(config), LoginName(), options.program_version}, url);
}

}  // namespace volmar::records
