/*
 * Turns finished plan runs into JUnit XML text and writes it to a file. JUnitSuite counts one
 * unit's step outcomes, writes the suite's properties and has TestCase add an element per step;
 * WriteJUnitFile then joins such suites under one root. Names, values and messages are escaped
 * where they are written into the XML, so a finished suite is joined as it stands and must not be
 * escaped again.
 */
#include "cli/junit_report.h"

#include <sstream>

#include "cli/whole_file.h"
#include "plans/measured_value.h"
#include "plans/plan_json.h"
#include "records/svg_text.h"

namespace volmar::cli {

namespace {

using records::XmlEscaped;

const char* Outcome(ProcedureOutcome outcome) {
  return plans::OutcomeName(outcome);
}

std::string Seconds(uint64_t us) {
  // Divides as a double so that fractions survive: 1500000 microseconds become 1.5.
  return plans::NumberText(static_cast<double>(us) / 1e6);
}

void Property(std::ostream& out, const std::string& name, std::string_view value) {
  // The name is escaped as well as the value, because measurement names come from the plan.
  out << "        <property name=\"" << XmlEscaped(name) << "\" value=\"" << XmlEscaped(value)
      << "\"/>\n";
}

// "version = QTN ... (matches ...): fail", one line per measurement.
std::string MeasurementLine(const plans::MeasurementResult& m) {
  std::string line = m.name + " = " + plans::ValueText(m.value);
  if (!m.unit.empty()) line += " " + m.unit;
  return line + " (" + m.validator.Describe() + "): " + (m.passed ? "pass" : "fail");
}

void TestCase(std::ostream& out, const plans::Plan& plan, const plans::PlanStep& step,
              const plans::StepRun& run, const std::string& suite) {
  out << "    <testcase name=\"" << XmlEscaped(step.name) << "\" classname=\""
      << XmlEscaped(plan.name + "." + suite) << "\" time=\"" << Seconds(run.duration_us) << "\">\n";
  // A step that did not run must return here: back() below is undefined on an empty list, so a
  // step marked as run needs at least one attempt.
  if (!run.ran) {
    out << "      <skipped message=\"not run: an earlier step ended the plan\"/>\n"
        << "    </testcase>\n";
    return;
  }
  const plans::AttemptResult& last = run.attempts.back();
  out << "      <properties>\n";
  Property(out, "kind", plans::StepKindName(step.kind));
  Property(out, "attempts", std::to_string(run.attempts.size()));
  // The properties describe the last attempt alone; earlier ones appear in the output further
  // down. A measurement `v` with a unit gives four properties: v, v.unit, v.limit and v.outcome.
  for (const plans::MeasurementResult& m : last.measurements) {
    Property(out, m.name, plans::ValueText(m.value));
    if (!m.unit.empty()) Property(out, m.name + ".unit", m.unit);
    Property(out, m.name + ".limit", m.validator.Describe());
    Property(out, m.name + ".outcome", m.passed ? "pass" : "fail");
  }
  out << "      </properties>\n";
  if (run.outcome != ProcedureOutcome::Passed) {
    std::string message;
    for (const plans::MeasurementResult& m : last.measurements) {
      // Each failed measurement becomes one part of the message, and the attempt's own text comes
      // last, with "; " between the parts.
      if (!m.passed) message += (message.empty() ? "" : "; ") + MeasurementLine(m);
    }
    if (!last.text.empty()) message += (message.empty() ? "" : "; ") + last.text;
    // A check the unit failed is a failure; a lost line or a stop an error.
    const char* element = run.outcome == ProcedureOutcome::Failed ? "failure" : "error";
    out << "      <" << element << " type=\"" << Outcome(run.outcome) << "\" message=\""
        << XmlEscaped(message) << "\"/>\n";
  }
  out << "      <system-out>";
  for (const plans::AttemptResult& attempt : run.attempts) {
    std::string text = "attempt " + std::to_string(attempt.index) + ": " +
                       Outcome(attempt.outcome) + " (" + Seconds(attempt.duration_us) + " s)";
    if (!attempt.text.empty()) text += ": " + attempt.text;
    // A message of several lines keeps them; each is escaped on its own.
    std::string_view lines = text;
    // The loop writes the lines that end in a newline and the statement after it writes the rest:
    // "a\nb" gives "a" here and "b" there. `lines` is a view into `text`, which must not change
    // meanwhile.
    for (size_t end = lines.find('\n'); end != std::string_view::npos; end = lines.find('\n')) {
      out << XmlEscaped(lines.substr(0, end)) << '\n';
      lines.remove_prefix(end + 1);
    }
    out << XmlEscaped(lines) << '\n';
    for (const plans::MeasurementResult& m : attempt.measurements) {
      out << "  " << XmlEscaped(MeasurementLine(m)) << '\n';
    }
  }
  out << "</system-out>\n    </testcase>\n";
}

}  // namespace

std::string JUnitSuite(const plans::Plan& plan, const plans::PlanRun& run, const std::string& unit,
                       uint8_t address) {
  // The name also goes into each case's classname, so a unit without a label is told apart by its
  // address.
  const std::string name = unit.empty() ? "address " + std::to_string(address) : unit;
  size_t failures = 0;
  size_t errors = 0;
  size_t skipped = 0;
  // The three counts must follow the same split as TestCase, which writes skipped, failure or
  // error elements. Of five steps with one failed, one without an answer and one not run, each
  // count is 1 and the two passed steps show in `tests` alone.
  for (const plans::StepRun& step : run.steps) {
    if (!step.ran) {
      ++skipped;
    } else if (step.outcome == ProcedureOutcome::Failed) {
      ++failures;
    } else if (step.outcome != ProcedureOutcome::Passed) {
      ++errors;
    }
  }
  std::ostringstream out;
  out << "  <testsuite name=\"" << XmlEscaped(name) << "\" tests=\"" << run.steps.size()
      << "\" failures=\"" << failures << "\" errors=\"" << errors << "\" skipped=\"" << skipped
      << "\" time=\"" << Seconds(run.duration_us) << "\">\n";
  out << "    <properties>\n";
  Property(out, "plan", plan.name);
  Property(out, "revision", plan.revision);
  Property(out, "plan_sha256", plan.sha256);
  Property(out, "unit", unit);
  Property(out, "address", std::to_string(address));
  Property(out, "verdict", Outcome(run.verdict));
  out << "    </properties>\n";
  for (const plans::StepRun& step : run.steps) {
    // The run's step finds its definition by index, not by its position in the run, so `plan` has
    // to be the plan this run was made from.
    TestCase(out, plan, plan.steps[step.index], step, name);
  }
  out << "  </testsuite>\n";
  return std::move(out).str();
}

int WriteJUnitFile(const std::string& path, const plans::Plan& plan,
                   const std::vector<std::string>& suites) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" +
                     XmlEscaped(plan.name) + "\">\n";
  // The suites are ready-made elements from JUnitSuite, so they are appended without escaping.
  for (const std::string& suite : suites) text += suite;
  text += "</testsuites>\n";
  return WriteWholeFile(path, text);
}

}  // namespace volmar::cli
