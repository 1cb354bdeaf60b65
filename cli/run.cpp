#include "cli/run.h"
#include "cli/messages.h"

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_operator.h"
#include "cli/interrupt.h"
#include "cli/link_watcher.h"
#include "cli/progress_meter.h"
#include "cli/step_runner.h"
#include "link/link.h"
#include "link/port/port_error.h"
#include "link/port/posix_port.h"
#include "procedures/data_file.h"
#include "procedures/pattern_random.h"

namespace volmar::cli {

namespace {

// Tells the operator why the run cannot start; false then.
bool CheckFile(const CliOptions& options, std::ostream& err) {
  if (options.step->file == nullptr) return true;
  uint8_t first_byte = 0;
  int system_error = 0;
  if (ReadDataFile(options.file, &first_byte, 1, &system_error)) return true;
  err << "volmar50-cli: "
      << Fill(_("%1 cannot be read: %2"), {options.file, std::strerror(system_error)}) << '\n';
  return false;
}

// The port layer's reason, and the system's own words behind it.
void ReportPortFailure(std::ostream& err, const std::string& device, const PortStatus& status) {
  const char* reason = _(PortErrorText(status.error));
  const std::string system_text = status.SystemText();
  err << "volmar50-cli: "
      << (system_text.empty()
              ? Fill(_("%1 cannot be opened: %2"), {device, reason})
              : Fill(_("%1 cannot be opened: %2 (%3)"), {device, reason, system_text}))
      << '\n';
}

bool SetUpLine(Link& link, const CliOptions& options, std::ostream& err) {
  const PortSetupResult main = link.SetupMainPort(ComPort::Com1, options.baud);
  if (!main.ok()) {
    ReportPortFailure(err, options.port, main.status);
    return false;
  }
  link.UseBaudReplyWait();
  if (options.step->aux) {
    const PortSetupResult aux = link.SetupAuxPort(ComPort::Com1);
    if (!aux.ok()) {
      ReportPortFailure(err, options.aux, aux.status);
      return false;
    }
  }
  return true;
}

}  // namespace

ExitCode Run(const CliOptions& options, std::ostream& out, std::ostream& err,
             bool err_is_terminal) {
  if (!CheckFile(options, err)) return ExitCode::kUsage;

  SystemClock clock;
  // The main port is the console's "com1:"; the loop test's port, "com2:".
  PosixPortProvider ports(
      {{PortName(ComPort::Com1), options.port}, {PortName(ComPort::Com2), options.aux}}, clock);
  LinkWatcher watcher;
  Link link(clock, ports, &watcher);
  if (!SetUpLine(link, options, err)) return ExitCode::kUsage;

  std::ostream* notes = options.quiet ? nullptr : &err;
  watcher.set_notes(notes);
  ProgressMeter progress(notes, err_is_terminal, clock);
  CliOperator op(notes, progress);
  PatternRandom random{};
  const StepContext context{link, op, watcher, progress, random, options, out};

  std::vector<StepResult> results;
  ExitCode exit_code = ExitCode::kPassed;
  for (unsigned address = options.addresses.first; address <= options.addresses.last; ++address) {
    if (Interrupted()) break;
    const auto terminal = static_cast<uint8_t>(address);
    const StepResult result = RunStep(context, terminal);
    if (!options.step->prints_cycles) PrintStepResult(out, result, options.json);
    results.push_back(result);
    exit_code = Graver(exit_code, ExitCodeOf(result.outcome));
  }

  if (options.addresses.first != options.addresses.last) {
    // JSON output stays JSON: the table goes beside it, to stderr.
    if (!options.json) {
      PrintSummary(out, results);
    } else if (notes != nullptr) {
      PrintSummary(*notes, results);
    }
  }
  return exit_code;
}

}  // namespace volmar::cli
