#include "plans/plan_run.h"

#include <array>

#include "link/protocol/requests.h"
#include "link/protocol/status_text.h"
#include "plans/plan_json.h"
#include "procedures/eeprom_download.h"
#include "procedures/firmware_programming.h"
#include "procedures/flash_check.h"
#include "procedures/keypad_check.h"
#include "procedures/monitoring_cycle.h"
#include "procedures/nvram_check.h"
#include "procedures/rs232_download.h"
#include "procedures/rs232_loop_check.h"
#include "procedures/version_query.h"

namespace volmar::plans {

namespace {

// The operator a step's procedure sees: the caller's, with the file dialog
// answered by the step's pinned copy and the EEPROM address by the step.
class StepOperator final : public Operator {
 public:
  StepOperator(Operator& outer, const PlanStep& step, const SealedCopy* file)
      : outer_(outer), step_(step), file_(file) {}

  uint8_t Address() override { return outer_.Address(); }
  uint16_t EepromAddress() override { return step_.eeprom_address; }
  void ShowMessage(std::string_view text) override { outer_.ShowMessage(text); }
  void ShowFileError(std::string_view text, const std::string& path, int system_error) override {
    outer_.ShowFileError(text, path, system_error);
  }
  std::string ChooseFile(FileDialog /*dialog*/) override {
    return file_ != nullptr ? file_->path() : std::string();
  }
  void SetProgress(int percent) override { outer_.SetProgress(percent); }
  void ShowNvramText(const ByteText<16>& text) override { outer_.ShowNvramText(text); }
  void WaitingForKey(bool waiting) override { outer_.WaitingForKey(waiting); }
  bool AbandonRequested() override { return outer_.AbandonRequested(); }
  bool StopRequested() override { return outer_.StopRequested(); }
  void ShowBlocks(size_t done, size_t total) override { outer_.ShowBlocks(done, total); }
  void ShowLinkCounters(const LinkCounters& counters) override {
    outer_.ShowLinkCounters(counters);
  }

 private:
  Operator& outer_;
  const PlanStep& step_;
  const SealedCopy* file_;
};

}  // namespace

ProcedureResult RunProcedure(StepKind kind, Link& link, Operator& op, PatternRandom& random) {
  switch (kind) {
    case StepKind::Program:
      return ProgramFirmware(link, op);
    case StepKind::Eeprom:
      return DownloadToEeprom(link, op);
    case StepKind::Rs232:
      return DownloadOverRs232(link, op);
    case StepKind::NvramTest:
      return RunNvramTest(link, op, random);
    case StepKind::FlashTest:
      return RunFlashTest(link, op, random);
    case StepKind::LoopTest:
      return RunRs232LoopTest(link, op);
    case StepKind::KeypadTest:
      return RunKeypadTest(link, op);
    default:
      return {ProcedureOutcome::Failed, {}};
  }
}

namespace {

// What a measurement step's exchanges came to: passed, or why not with the
// STATUS field's text.
struct Exchanges {
  ProcedureOutcome outcome = ProcedureOutcome::Passed;
  std::string text;

  // Takes one exchange: refused or unanswered, it ends the measuring.
  bool Take(const ExchangeOutcome& exchange) {
    if (!exchange.accepted()) {
      outcome = ProcedureOutcome::NoAnswer;
      text = kLinkFailureText;
      return false;
    }
    if (exchange.status != 0) {
      outcome = ProcedureOutcome::Failed;
      text = StatusText(exchange.status);
      return false;
    }
    return true;
  }
};

// The link's figures since the unit's run began.
struct LinkFigures {
  double attempts_per_exchange = 0;
  int64_t unanswered_exchanges = 0;
};

LinkFigures FiguresSince(const LinkCounters& start, const LinkCounters& now) {
  const int64_t exchanges = int64_t{now.PS} - start.PS;
  const int64_t frames = int64_t{now.TPS} - start.TPS;
  const int64_t refused = int64_t{now.HPS} - start.HPS;
  LinkFigures figures;
  if (exchanges > 0) {
    figures.attempts_per_exchange = static_cast<double>(frames) / static_cast<double>(exchanges);
  }
  // An answered exchange has exactly one accepted frame.
  figures.unanswered_exchanges = exchanges - (frames - refused);
  return figures;
}

// Takes the values of a measurement step into `values`, by measurement name.
struct Measured {
  std::vector<std::pair<std::string, MeasuredValue>> values;
  void Set(std::string name, MeasuredValue value) {
    values.emplace_back(std::move(name), std::move(value));
  }
  MeasuredValue Get(const std::string& name) const {
    for (const auto& [n, v] : values)
      if (n == name) return v;
    return {};
  }
};

std::string TrimmedText(std::string_view bytes, TerminalText terminal_text) {
  // The terminal pads its texts with blanks to the record's length.
  const size_t end = bytes.find_last_not_of(' ');
  return terminal_text(bytes.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

Exchanges Measure(const PlanStep& step, const PlanContext& c, const LinkCounters& start,
                  Measured& measured) {
  Link& link = c.link;
  auto& request = link.RequestBuffer;
  Exchanges exchanges;
  switch (step.kind) {
    case StepKind::Version:
      link.DeviceState.VersionText.Clear();
      if (exchanges.Take(QueryVersion(link, c.op))) {
        measured.Set("version", TrimmedText(link.DeviceState.VersionText.Shown(), c.terminal_text));
      }
      break;
    case StepKind::Inputs: {
      const DigitalOutputs outputs{(step.outputs & 1) != 0, (step.outputs & 2) != 0};
      if (exchanges.Take(
              link.Transact(PutOutputs(request, OutputsByte(outputs)), c.op.Address())) &&
          exchanges.Take(link.Transact(PutPoll(request), c.op.Address()))) {
        measured.Set("inputs", int64_t{link.DeviceState.DigitalInputs});
      }
      break;
    }
    case StepKind::Counters: {
      const CounterPresets& p = step.presets;
      if (exchanges.Take(link.Transact(PutCounterPresets(request, static_cast<uint32_t>(p.encoder),
                                                         static_cast<uint32_t>(p.counter0),
                                                         static_cast<uint32_t>(p.counter1)),
                                       c.op.Address())) &&
          exchanges.Take(link.Transact(PutPoll(request), c.op.Address()))) {
        measured.Set("counter0", int64_t{link.DeviceState.Counter0});
        measured.Set("counter1", int64_t{link.DeviceState.Counter1});
        measured.Set("encoder", int64_t{link.DeviceState.Encoder});
      }
      break;
    }
    case StepKind::Nvram:
      if (step.nvram_text && !exchanges.Take(link.Transact(PutNvramWrite(request, *step.nvram_text),
                                                           c.op.Address()))) {
        break;
      }
      link.DeviceState.NvramText.Clear();
      if (exchanges.Take(link.Transact(PutNvramRead(request), c.op.Address()))) {
        measured.Set("nvram", c.terminal_text(link.DeviceState.NvramText.Shown()));
      }
      break;
    case StepKind::Link: {
      const LinkFigures figures = FiguresSince(start, link.LinkCounters);
      measured.Set("attempts_per_exchange", figures.attempts_per_exchange);
      measured.Set("unanswered_exchanges", figures.unanswered_exchanges);
      break;
    }
    default:
      break;
  }
  return exchanges;
}

AttemptResult RunAttempt(const PlanStep& step, size_t index, unsigned attempt, const PlanContext& c,
                         const LinkCounters& start) {
  AttemptResult result;
  result.index = attempt;
  const uint64_t began_us = c.link.clock().NowUs();
  if (IsProcedure(step.kind)) {
    StepOperator op(c.op, step, c.files.For(index));
    const ProcedureResult ended = RunProcedure(step.kind, c.link, op, c.random);
    result.outcome = ended.outcome;
    result.text = ended.text;
    // A procedure's one measurement is its outcome, which must be "passed".
    Validator passed;
    passed.expected = std::string(OutcomeName(ProcedureOutcome::Passed));
    result.measurements.push_back({"outcome",
                                   {},
                                   std::string(OutcomeName(ended.outcome)),
                                   passed,
                                   ended.outcome == ProcedureOutcome::Passed});
  } else {
    Measured measured;
    const Exchanges exchanges = Measure(step, c, start, measured);
    result.outcome = exchanges.outcome;
    result.text = exchanges.text;
    bool all_passed = true;
    for (const MeasurementCheck& check : step.measurements) {
      MeasurementResult m{check.name, check.unit, measured.Get(check.name), check.validator, false};
      m.passed = check.validator.Passes(m.value);
      all_passed &= m.passed;
      result.measurements.push_back(std::move(m));
    }
    if (result.outcome == ProcedureOutcome::Passed && !all_passed) {
      result.outcome = ProcedureOutcome::Failed;
    }
  }
  result.duration_us = c.link.clock().NowUs() - began_us;
  return result;
}

int Graveness(ProcedureOutcome outcome) {
  switch (outcome) {
    case ProcedureOutcome::Passed:
      return 0;
    case ProcedureOutcome::Failed:
      return 1;
    case ProcedureOutcome::NoAnswer:
      return 2;
    case ProcedureOutcome::Stopped:
      return 3;
    case ProcedureOutcome::FileError:
      return 4;
    case ProcedureOutcome::NoFile:
      return 5;
  }
  return 5;
}

}  // namespace

ProcedureOutcome GraverOutcome(ProcedureOutcome a, ProcedureOutcome b) {
  return Graveness(a) >= Graveness(b) ? a : b;
}

PlanRun RunPlan(const Plan& plan, const PlanContext& c) {
  PlanRun run;
  const uint64_t began_us = c.link.clock().NowUs();
  const LinkCounters start = c.link.LinkCounters;
  bool ended = false;
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const PlanStep& step = plan.steps[i];
    StepRun step_run;
    step_run.index = i;
    if (!ended && c.op.StopRequested()) {
      run.verdict = GraverOutcome(run.verdict, ProcedureOutcome::Stopped);
      ended = true;
    }
    if (ended) {
      run.steps.push_back(std::move(step_run));
      continue;
    }
    step_run.ran = true;
    if (c.observer != nullptr) c.observer->StepStarted(step, i);
    for (unsigned attempt = 1; attempt <= step.attempts; ++attempt) {
      step_run.attempts.push_back(RunAttempt(step, i, attempt, c, start));
      const AttemptResult& last = step_run.attempts.back();
      step_run.outcome = last.outcome;
      step_run.duration_us += last.duration_us;
      if (c.observer != nullptr) c.observer->AttemptEnded(step, step_run, last);
      if (last.outcome == ProcedureOutcome::Passed || last.outcome == ProcedureOutcome::Stopped) {
        break;
      }
      // Told to stop, a failed step is not tried again.
      if (attempt < step.attempts && c.op.StopRequested()) {
        step_run.outcome = ProcedureOutcome::Stopped;
        break;
      }
    }
    if (c.observer != nullptr) c.observer->StepEnded(step, step_run);
    if (step_run.outcome != ProcedureOutcome::Passed) {
      run.verdict = GraverOutcome(run.verdict, step_run.outcome);
      ended = step.stop_on_failure || step_run.outcome == ProcedureOutcome::Stopped;
    }
    run.steps.push_back(std::move(step_run));
  }
  run.duration_us = c.link.clock().NowUs() - began_us;
  return run;
}

}  // namespace volmar::plans
