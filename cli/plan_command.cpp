/*
 * Checks a test plan against the command line, runs it on one unit per call and words the results
 * for the shell, the unit's record and the JUnit file. LoadPlan must come first: it puts the plan
 * and its pinned files in the PlanSession that the options share, which CheckServerLabels and
 * RunPlanStep then read. RunPlanStep prints attempts through an observer while the plan runs,
 * leaves the steps as JSON in the session, adds the unit's JUnit suite to the earlier ones and
 * returns the verdict with its text.
 */
#include "cli/plan_command.h"
#include "cli/messages.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/cli_options.h"
#include "cli/junit_report.h"
#include "cli/step_recording.h"
#include "cli/step_runner.h"
#include "cli/terminal_text.h"
#include "plans/plan_file.h"
#include "plans/plan_json.h"
#include "plans/plan_run.h"
#include "records/unit_label.h"

namespace volmar::cli {

namespace {

// Prints each attempt as it ends: a JSON object on a line of its own, or a
// line of text with a line per measurement below it.
class AttemptPrinter final : public plans::PlanObserver {
 public:
  AttemptPrinter(std::ostream& out, const plans::Plan& plan, uint8_t address, std::string unit,
                 bool json)
      : out_(out), plan_(plan), address_(address), unit_(std::move(unit)), json_(json) {}

  void AttemptEnded(const plans::PlanStep& step, const plans::StepRun& run,
                    const plans::AttemptResult& attempt) override {
    if (json_) {
      nlohmann::ordered_json object = {
          {"address", address_},
          {"unit", unit_},
          {"plan", plan_.name},
          {"revision", plan_.revision},
      };
      // The attempt's keys follow the four above; one of the same name would replace the value in
      // its place.
      object.update(plans::AttemptJson(step, run, attempt));
      // Without indentation the object has no line breaks, so a reader can take one object per
      // line. Bytes that are not UTF-8 become the replacement character, where the default would
      // throw.
      out_ << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else {
      out_ << AttemptLines(plan_, step, run.index, attempt, std::to_string(address_) + " ");
    }
    // Flushed per attempt, so that a reader on a pipe sees each result while the plan still runs.
    out_ << std::flush;
  }

 private:
  std::ostream& out_;
  const plans::Plan& plan_;
  uint8_t address_;
  std::string unit_;
  bool json_;
};

}  // namespace

// What the unit's result line says: the plan and its verdict, and the
// first step that failed with what it measured.
std::string VerdictText(const plans::Plan& plan, const plans::PlanRun& run) {
  std::string text =
      Fill(_("%1 revision %2: %3"), {plan.name, plan.revision, _(plans::OutcomeName(run.verdict))});
  for (const plans::StepRun& step : run.steps) {
    // The call to back() below needs at least one attempt, so a step that did not run is passed
    // over first.
    if (!step.ran || step.outcome == ProcedureOutcome::Passed) continue;
    const plans::AttemptResult& last = step.attempts.back();
    // Gathered before the step is named but appended last, so the line reads verdict, step, the
    // attempt's text, failed measurements.
    std::string failed;
    for (const plans::MeasurementResult& m : last.measurements) {
      if (m.passed) continue;
      failed += Fill(_("; %1 = %2, limit %3"),
                     {m.name, plans::ValueText(m.value), m.validator.Describe()});
    }
    text +=
        Fill(_(" at step %1 %2"), {std::to_string(step.index + 1), plan.steps[step.index].name});
    if (!last.text.empty()) text += " (" + last.text + ")";
    return text + failed;
  }
  return text;
}

// `index` counts from zero and is shown from one: index 0 of 4 steps prints "step 1/4". The prefix
// opens only the first line, and the text ends with a line break, so a caller adds none.
std::string AttemptLines(const plans::Plan& plan, const plans::PlanStep& step, size_t index,
                         const plans::AttemptResult& attempt, std::string_view prefix) {
  std::string lines(prefix);
  lines += Fill(_("step %1/%2 %3, attempt %4/%5: %6"),
                {std::to_string(index + 1), std::to_string(plan.steps.size()), step.name,
                 std::to_string(attempt.index), std::to_string(step.attempts),
                 _(plans::OutcomeName(attempt.outcome))});
  if (!attempt.text.empty()) lines += ": " + attempt.text;
  // Whole milliseconds, rounded down: 12999 us prints as 12 ms.
  lines += " (" + Fill(_("%1 ms"), {std::to_string(attempt.duration_us / 1000)}) + ")\n";
  for (const plans::MeasurementResult& m : attempt.measurements) {
    const std::string value =
        m.unit.empty() ? plans::ValueText(m.value) : plans::ValueText(m.value) + " " + m.unit;
    lines += "    " +
             Fill(_("%1 = %2, limit %3: %4"),
                  {m.name, value, m.validator.Describe(), m.passed ? _("pass") : _("fail")}) +
             '\n';
  }
  return lines;
}

std::string PlanErrorText(const plans::PlanError& error) {
  std::string where = error.file;
  if (error.line != 0) where += ":" + std::to_string(error.line);
  std::vector<std::string_view> args(error.args.begin(), error.args.end());
  // Looked up before it is filled, since the catalogue knows the pattern with its %1, not the
  // finished sentence.
  std::string reason = _(error.reason);
  // Fill takes its arguments as a list; a reason has at most three.
  args.resize(3);
  // After the resize, arguments that were not given are empty views, so args[2] exists even for a
  // reason with none. Fill does not scan what it inserts, so a %1 in a file's name survives the
  // calls below.
  reason = Fill(reason, {args[0], args[1], args[2]});
  return error.key.empty() ? Fill(_("%1: %2"), {where, reason})
                           : Fill(_("%1: %2: %3"), {where, error.key, reason});
}

void AddPlanOptions(CLI::App& sub, CliOptions& options) {
  sub.add_option("--junit", options.junit,
                 _("Write the units' results to FILE as JUnit XML: a test suite per unit, a test "
                   "case per step"))
      ->type_name("FILE");
  sub.add_option("--aux", options.aux,
                 _("Serial port wired to the terminal's RS232 port, for a plan with a loop test"))
      ->type_name("PORT");
}

// The first refusal returns, and `options` is changed only after the last check, so a refused plan
// leaves it as it was.
std::optional<ExitCode> LoadPlan(CliOptions& options, bool baud_given, std::ostream& err) {
  auto read = plans::ReadPlanFile(options.file);
  if (const auto* error = std::get_if<plans::PlanError>(&read)) {
    err << "volmar50-cli: " << PlanErrorText(*error) << '\n';
    return ExitCode::kUsage;
  }
  plans::Plan& plan = std::get<plans::Plan>(read);
  // A --baud equal to the plan's is accepted; without --baud nothing is compared and the plan's
  // rate is taken below.
  if (baud_given && options.baud != plan.baud) {
    err << "volmar50-cli: "
        << Fill(_("the plan %1 runs at %2 baud, not at the --baud %3"),
                {options.file, std::to_string(plan.baud), std::to_string(options.baud)})
        << '\n';
    return ExitCode::kUsage;
  }
  if (plan.NeedsAuxPort() && options.aux.empty()) {
    err << "volmar50-cli: "
        << Fill(_("the plan %1 has a loop test: name the port wired to the terminal's RS232 "
                  "port with --aux"),
                {options.file})
        << '\n';
    return ExitCode::kUsage;
  }
  if (plan.server_label && !options.unit.empty()) {
    err << "volmar50-cli: "
        << Fill(_("the plan %1 takes each unit's label from the line's server: leave --unit out"),
                {options.file})
        << '\n';
    return ExitCode::kUsage;
  }
  if (plan.server_label && !options.record) {
    err << "volmar50-cli: "
        << Fill(_("the plan %1 takes each unit's label from the line's server, which keeps it "
                  "for the unit's record: --no-record cannot be given with it"),
                {options.file})
        << '\n';
    return ExitCode::kUsage;
  }
  auto pinned = plans::PinFiles(plan);
  if (const auto* error = std::get_if<plans::PlanError>(&pinned)) {
    err << "volmar50-cli: " << PlanErrorText(*error) << '\n';
    return ExitCode::kUsage;
  }
  // Written empty now: a JUnit file that cannot be written is found before
  // anything is sent, not after the first unit.
  const int junit_error = options.junit.empty() ? 0 : WriteJUnitFile(options.junit, plan, {});
  if (junit_error != 0) {
    err << "volmar50-cli: "
        << Fill(_("the JUnit file %1 cannot be written: %2"),
                {options.junit, std::strerror(junit_error)})
        << '\n';
    return ExitCode::kUsage;
  }
  // These two values are read before the plan is moved into the session; after the move `plan`
  // must not be used.
  options.baud = plan.baud;
  options.server_labels = plan.server_label.has_value();
  // Shared, so that RunPlanStep can change the session through const options. The steps and the
  // unit's label are not listed here and keep their defaults, "[]" and empty.
  options.plan = std::make_shared<PlanSession>(PlanSession{
      std::move(plan), std::get<plans::PinnedFiles>(std::move(pinned)), options.junit, {}});
  return std::nullopt;
}

bool CheckServerLabels(const CliOptions& options, bool has_server, std::ostream& err) {
  // LoadPlan sets server_labels along with the plan, so past this line the session and its
  // server_label are there.
  if (!options.server_labels || has_server) return true;
  const plans::Plan& plan = options.plan->plan;
  err << "volmar50-cli: "
      << PlanErrorText({plan.path,
                        plan.server_label->line,
                        "server_label",
                        N_("the labels come from the line's server, but none is named: give "
                           "--records URL, or server = in the configuration"),
                        {}})
      << '\n';
  return false;
}

ProcedureResult RunPlanStep(const StepContext& c) {
  PlanSession& session = *c.options.plan;
  Operator& op = c.procedure_op();
  const uint8_t address = op.Address();
  // A label from the server must be in session.unit before this call. Otherwise the label is made
  // from --unit and the address, or stays empty without --unit.
  const std::string unit = c.options.server_labels  ? session.unit
                           : c.options.unit.empty() ? std::string()
                                                    : UnitLabel(c.options.unit, address);
  // The label to put on the unit: in JSON, every attempt's line carries it.
  if (c.options.server_labels && !c.options.json) {
    // As an int, since a uint8_t would be printed as a character.
    c.out << int{address} << ' '
          << Fill(_("the server labels this unit %1"), {records::ShownText(unit)}) << '\n';
  }
  AttemptPrinter printer(c.out, session.plan, address, unit, c.options.json);
  const plans::PlanContext context{c.link,  op, c.random, session.files, TerminalTextToUtf8,
                                   &printer};
  // Reset first: if RunPlan throws, the session does not still hold the steps of the unit before.
  session.steps = "[]";
  const plans::PlanRun run = plans::RunPlan(session.plan, context);
  session.steps = plans::StepsJson(session.plan, run)
                      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

  // The file is written whole each time, so a run broken off after the third unit leaves three
  // suites in it.
  if (!session.junit.empty()) {
    session.suites.push_back(JUnitSuite(session.plan, run, unit, address));
    // A failed write is only told: the unit's verdict stands, and the next unit tries the write
    // again.
    if (const int error = WriteJUnitFile(session.junit, session.plan, session.suites)) {
      c.op.ShowMessage(Fill(_("the JUnit file %1 cannot be written: %2"),
                            {session.junit, std::strerror(error)}));
    }
  }
  return {run.verdict, VerdictText(session.plan, run)};
}

}  // namespace volmar::cli
