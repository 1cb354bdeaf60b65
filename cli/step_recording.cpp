#include "cli/step_recording.h"
#include "cli/messages.h"

#include <ostream>
#include <stdexcept>

#include "cli/step_runner.h"
#include "records/postgres_store.h"

namespace volmar::cli {

namespace {
// After the server failed, steps go on without trying it for this long.
constexpr std::chrono::seconds kServerRetry{30};
}  // namespace

std::string UnitLabel(const std::string& pattern, uint8_t address) {
  static constexpr std::string_view kAddress = "{address}";
  std::string label = pattern;
  for (size_t at = label.find(kAddress); at != std::string::npos; at = label.find(kAddress, at)) {
    const std::string number = std::to_string(address);
    label.replace(at, kAddress.size(), number);
    at += number.size();
  }
  return label;
}

StepRecording::StepRecording(std::unique_ptr<records::Recorder> recorder, const CliOptions& options,
                             std::ostream& notes)
    : recorder_(std::move(recorder)), options_(options), notes_(notes) {}

ProcedureResult StepRecording::Run(const StepContext& c, uint8_t address) {
  const StepRow& step = *c.options.step;
  if (!versions_.contains(address) && step.name != std::string_view(records::procedure::kVersion)) {
    // Every record carries the version; a terminal that does not tell it
    // is recorded without.
    const ProcedureResult asked = AskVersion(c);
    versions_[address] = asked.outcome == ProcedureOutcome::Passed ? asked.text : std::string();
  }
  records::RunFacts facts;
  facts.unit = UnitLabel(options_.unit, address);
  facts.address = address;
  facts.version = versions_[address];
  facts.procedure = step.name;
  facts.port_device = device_;
  facts.port_adapter = adapter_;
  facts.baud = options_.baud;
  const records::RecordedRun run =
      recorder_->Run(facts, c.link, c.procedure_op(), [&c, &step](Operator& op) {
        StepContext recorded = c;
        recorded.seen_by_procedure = &op;
        return step.run(recorded);
      });
  if (!run.error.empty()) {
    notes_ << "volmar50-cli: " << Fill(_("the run could not be recorded: %1"), {run.error}) << '\n';
  }
  if (step.name == std::string_view(records::procedure::kVersion) && !run.record.version.empty()) {
    versions_[address] = run.record.version;
  }
  Forward(false);
  return run.result;
}

void StepRecording::Forward(bool at_end) {
  if (!recorder_->has_server()) return;
  const auto now = std::chrono::steady_clock::now();
  if (!at_end && server_failed_at_ && now - *server_failed_at_ < kServerRetry) return;
  const records::ForwardResult result = recorder_->Forward();
  if (result.error.empty()) {
    server_failed_at_.reset();
    return;
  }
  server_failed_at_ = now;
  notes_ << "volmar50-cli: "
         << Fill(_("%1 records wait for the server: %2"),
                 {std::to_string(result.waiting), result.error})
         << '\n';
}

std::unique_ptr<StepRecording> OpenStepRecording(const CliOptions& options, std::ostream& err) {
  try {
    records::RecorderOptions recorder_options;
    recorder_options.server_url = options.records_url;
    recorder_options.program_version = VOLMAR_VERSION;
    return std::make_unique<StepRecording>(records::OpenRecorder(recorder_options), options, err);
  } catch (const std::exception& error) {
    err << "volmar50-cli: " << Fill(_("records cannot be kept: %1"), {error.what()}) << '\n';
    return nullptr;
  }
}

}  // namespace volmar::cli
