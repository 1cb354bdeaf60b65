#include "cli/step_recording.h"
#include "cli/messages.h"

#include <ostream>
#include <stdexcept>

#include "cli/plan_command.h"
#include "cli/step_runner.h"
#include "records/postgres_store.h"

namespace volmar::cli {

namespace {
// The run's last forward: it waits this long at most, and not at all for a
// server that has kept its attempt waiting for longer than the patience (one
// that was stopped or cut off). What is left waits for the next run.
constexpr std::chrono::milliseconds kLastForwardWait{2000};
constexpr std::chrono::milliseconds kLastForwardPatience{50};
}  // namespace

StepRecording::StepRecording(std::unique_ptr<records::Recorder> recorder, const CliOptions& options,
                             std::ostream& notes)
    : recorder_(std::move(recorder)),
      // What earlier runs left waiting goes with the first step's record:
      // nothing competes with the run's own start.
      forwarder_(recorder_->StartForwarding({}, {}, records::Forwarder::FirstAttempt::WhenPoked)),
      options_(options),
      notes_(notes) {}

StepRecording::~StepRecording() = default;

bool StepRecording::asked() const {
  return options_.RecordingAsked() || recorder_->has_server();
}

RecordedStep StepRecording::Run(const StepContext& c, uint8_t address) {
  const StepRow& step = *c.options.step;
  records::RunFacts facts;
  facts.unit = UnitLabel(options_.unit, address);
  if (options_.server_labels) {
    // Before the record and the first request: the label is the record's.
    if (!labels_) labels_ = recorder_->NewLabelAllocator();
    try {
      options_.plan->unit = labels_->Allocate(options_.plan->plan.server_label->scheme);
    } catch (const records::RecordStoreError& error) {
      notes_ << "volmar50-cli: "
             << Fill(_("the unit's label cannot be allocated by the server, so nothing was sent: "
                       "%1"),
                     {error.what()})
             << '\n';
      return {.held_back = true};
    }
    facts.unit = options_.plan->unit;
  }
  facts.address = address;
  const auto known = versions_.find(address);
  if (known != versions_.end()) facts.version = known->second;
  facts.procedure = step.name;
  facts.port_device = device_;
  facts.port_adapter = adapter_;
  facts.baud = options_.baud;
  if (options_.plan) {
    const plans::Plan& plan = options_.plan->plan;
    facts.plan = records::PlanFacts{plan.name, plan.revision, plan.sha256, "[]"};
    facts.plan_steps = [this] { return options_.plan->steps; };
  }
  facts.required = asked();
  // Every record carries the version, asked once the record is committed; a
  // terminal that does not tell it is recorded without.
  const bool ask_version =
      known == versions_.end() && step.name != std::string_view(records::procedure::kVersion);
  const records::Recorder::BeforeProcedure before = [this, &c, address](records::Record& record) {
    const ProcedureResult asked = AskVersion(c);
    versions_[address] = asked.outcome == ProcedureOutcome::Passed ? asked.text : std::string();
    record.version = versions_[address];
  };
  const records::RecordedRun run = recorder_->Run(
      facts, c.link, c.procedure_op(),
      [&c, &step](Operator& op) {
        StepContext recorded = c;
        recorded.seen_by_procedure = &op;
        return step.run(recorded);
      },
      ask_version ? before : records::Recorder::BeforeProcedure());

  RecordedStep recorded{.result = run.result, .held_back = run.held_back};
  if (run.held_back) {
    notes_ << "volmar50-cli: "
           << Fill(_("the run cannot be recorded, so nothing was sent: %1"),
                   {run.start_error->what()})
           << '\n';
    return recorded;
  }
  if (run.start_error) {
    notes_ << "volmar50-cli: "
           << Fill(_("the run could not be recorded: %1"), {run.start_error->what()}) << '\n';
  } else if (run.end_error) {
    recorded.end_missing = facts.required;
    notes_ << "volmar50-cli: "
           << Fill(_("the record of the run is missing: its end could not be written: %1"),
                   {run.end_error->what()})
           << '\n';
  }
  if (run.record.duration_ms) recorded.ms = static_cast<uint64_t>(*run.record.duration_ms);
  if (step.name == std::string_view(records::procedure::kVersion) && !run.record.version.empty()) {
    versions_[address] = run.record.version;
  }
  // Forwarded on the forwarder's thread, outside every step's time.
  if (forwarder_) forwarder_->Poke();
  return recorded;
}

void StepRecording::FinishForwarding() {
  if (!forwarder_) return;
  const records::ForwardResult result = forwarder_->Flush(kLastForwardWait, kLastForwardPatience);
  // Ends what is still under way; it waits in the file.
  forwarder_.reset();
  size_t waiting = result.waiting;
  try {
    waiting = recorder_->CountPending();
  } catch (const records::RecordStoreError&) {
    // The forwarder's count is the last known.
  }
  if (waiting == 0) return;
  notes_ << "volmar50-cli: "
         << Fill(_("%1 records wait for the server: %2"),
                 {std::to_string(waiting),
                  result.error.empty() ? recorder_->ServerName() : result.error})
         << '\n';
}

std::unique_ptr<StepRecording> OpenStepRecording(const CliOptions& options, std::ostream& err,
                                                 bool* must_stop) {
  records::RecorderOptions recorder_options;
  try {
    recorder_options.config = records::ReadRecordsConfig();
  } catch (const records::ConfigError& error) {
    err << "volmar50-cli: " << Fill(_("the configuration cannot be used: %1"), {error.what()})
        << '\n';
    *must_stop = true;
    return nullptr;
  }
  try {
    recorder_options.server_url = options.records_url;
    recorder_options.program_version = VOLMAR_VERSION;
    return std::make_unique<StepRecording>(records::OpenRecorder(recorder_options), options, err);
  } catch (const std::exception& error) {
    err << "volmar50-cli: " << Fill(_("records cannot be kept: %1"), {error.what()}) << '\n';
    *must_stop = !recorder_options.config.server_url.empty();
    return nullptr;
  }
}

}  // namespace volmar::cli
