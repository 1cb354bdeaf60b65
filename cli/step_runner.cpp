#include "cli/step_runner.h"
#include "cli/messages.h"

#include <string>

#include "cli/step_recording.h"

namespace volmar::cli {

namespace {

constexpr const char* kStoppedText = N_("Stopped by Ctrl+C.");

// What the run reports of `ended`: a stop in the command line's own words,
// the text the step ended with, or else the STATUS field.
std::string ReportedText(const StepRow& step, const ProcedureResult& ended,
                         const std::string& status) {
  if (ended.outcome == ProcedureOutcome::Stopped) {
    return _(step.stopped != nullptr ? step.stopped : kStoppedText);
  }
  return ended.text.empty() ? status : ended.text;
}

// A Ctrl+C that came while the step ran, which ended all the same (it had no
// point to stop at, or its last exchange was already under way), still stops
// the run: the step is reported stopped, with what it had come to.
bool StoppedAfterItEnded(const StepContext& c, const ProcedureResult& ended) {
  const StepRow& step = *c.options.step;
  if (ended.outcome == ProcedureOutcome::Stopped || !c.op.StopRequested()) return false;
  return step.ends_with_ctrl_c == nullptr || !step.ends_with_ctrl_c(c.options);
}

}  // namespace

StepResult RunStep(const StepContext& c, uint8_t address, StepRecording* recording) {
  const StepRow& step = *c.options.step;
  c.op.StartStep(address, c.options.file, c.options.eeprom_address);
  c.progress.Start(step.name);
  const uint64_t start_us = c.link.clock().NowUs();

  const RecordedStep recorded =
      recording != nullptr ? recording->Run(c, address) : RecordedStep{.result = step.run(c)};
  const ProcedureResult& ended = recorded.result;

  c.progress.Finish();
  if (recorded.held_back) return NotRecorded(address, step.name);
  StepResult result;
  result.address = address;
  result.step = step.name;
  result.outcome = ended.outcome;
  if (recorded.end_missing) result.missing_record = MissingRecord::End;
  result.message = ReportedText(step, ended, c.watcher.status());
  if (StoppedAfterItEnded(c, ended)) {
    result.message = Fill(_("Stopped by Ctrl+C; the step had ended first (%1: %2)."),
                          {_(OutcomeName(ended.outcome)), result.message});
    result.outcome = ProcedureOutcome::Stopped;
  }
  // The procedure's own time: the record's, when there is one.
  result.ms = recorded.ms.value_or((c.link.clock().NowUs() - start_us) / 1000);
  return result;
}

}  // namespace volmar::cli
