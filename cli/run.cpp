#include "cli/run.h"
#include "cli/messages.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_operator.h"
#include "cli/interrupt.h"
#include "cli/link_watcher.h"
#include "cli/plan_command.h"
#include "cli/port_list.h"
#include "cli/port_refusal_text.h"
#include "cli/progress_meter.h"
#include "cli/record_listing.h"
#include "cli/station_run.h"
#include "cli/step_recording.h"
#include "cli/step_runner.h"
#include "cli/yield_command.h"
#include "link/capture/capture_tap.h"
#include "link/capture/pcapng_blocks.h"
#include "link/link.h"
#include "link/monitor/tee_tap.h"
#include "link/port/host_port_provider.h"
#include "link/port/port_advice.h"
#include "link/port/port_error.h"
#include "link/tap/line_tap_server.h"
#include "procedures/data_file.h"
#include "procedures/pattern_random.h"
#include "records/port_identity.h"
#include "station/port_refusal.h"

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

// The configuration's slot lines, which a run takes when the command line
// names neither --port nor --slot. A configuration that cannot be read names
// none here; the records tell why.
std::vector<std::string> ConfiguredSlots(const CliOptions& options) {
  if (options.port_given || options.step->prints_cycles) return {};
  try {
    return records::ReadRecordsConfig().slot_lines;
  } catch (const records::ConfigError&) {
    return {};
  }
}

// The line's ports as the command line names them: the link's "com1:" is
// --port, its "com2:" --aux, each of them a com port, a path or a
// /dev/serial/by-id or by-path name.
class NamedPorts final : public PortProvider {
 public:
  NamedPorts(PortProvider& host, const CliOptions& options) : host_(host), options_(options) {}
  OpenedPort Open(std::string_view name) override {
    return host_.Open(name == PortName(ComPort::Com1) ? options_.port : options_.aux);
  }

 private:
  PortProvider& host_;
  const CliOptions& options_;
};

void ReportPortFailure(std::ostream& err, const std::string& name, const PortSetupResult& result,
                       const SerialHost& host) {
  const std::string port = !result.device.empty() && result.device != name
                               ? Fill(_("%1 (%2)"), {name, result.device})
                               : name;
  const station::PortRefusal refusal = station::ExplainPortFailure(result, host);
  err << "volmar50-cli: " << Fill(_("%1 cannot be opened: %2"), {port, PortRefusalText(refusal)})
      << '\n';
  for (const PassedOverPort& passed : refusal.passed_over) {
    err << "volmar50-cli: "
        << Fill(_("passed over %1: %2"), {passed.facts.path, _(PassReasonText(passed.reason))})
        << '\n';
  }
}

// The port as the line's readers see it: as the command line named it, its
// device and adapter.
tap::ServedLine Served(tap::ServedPort port, const std::string& name,
                       const PortSetupResult& setup) {
  return {port, name, setup.device,
          setup.facts ? records::AdapterIdentity(*setup.facts) : std::string()};
}

bool SetUpLine(Link& link, const CliOptions& options, std::ostream& err, const SerialHost& host,
               StepRecording* recording, tap::LineTapServer* server) {
  const PortSetupResult main = link.SetupMainPort(ComPort::Com1, options.baud);
  if (!main.ok()) {
    ReportPortFailure(err, options.port, main, host);
    return false;
  }
  if (server != nullptr) server->Serve(Served(tap::ServedPort::Line, options.port, main));
  if (recording != nullptr) {
    recording->SetPort(main.device, main.facts ? records::AdapterIdentity(*main.facts) : "");
  }
  link.UseBaudReplyWait();
  // A plan with a loop test takes --aux as the loop test does.
  if (options.step->aux || !options.aux.empty()) {
    const PortSetupResult aux = link.SetupAuxPort(ComPort::Com1);
    if (!aux.ok()) {
      ReportPortFailure(err, options.aux, aux, host);
      return false;
    }
    if (server != nullptr) server->Serve(Served(tap::ServedPort::Aux, options.aux, aux));
  }
  return true;
}

// Tells, the moment it happens, that the capture stopped and why; the run
// goes on without it.
void TellCaptureStopped(const capture::CaptureOutput& output, std::ostream& err) {
  if (output.error() == EPIPE) {
    err << "volmar50-cli: "
        << _("the capture's reader went away: the capture stopped, the run goes on") << std::endl;
    return;
  }
  err << "volmar50-cli: "
      << Fill(_("the capture %1 stopped: %2; the run goes on"),
              {output.path(), std::strerror(output.error())})
      << std::endl;
}

// The capture the command line asks for, written from the first frame on;
// nullptr when none is asked for.
std::unique_ptr<capture::CaptureTap> OpenCapture(const CliOptions& options, Clock& clock,
                                                 std::ostream& err) {
  if (options.capture.empty()) return nullptr;
  constexpr unsigned kKeptFiles = 9;
  const capture::Rotation rotation{uint64_t{options.capture_size_mb} * 1'000'000, kKeptFiles};
  auto output = std::make_unique<capture::CaptureOutput>(
      options.capture, rotation,
      capture::FileStart("volmar50-cli " VOLMAR_VERSION, options.port, options.aux));
  output->set_on_stop(
      [&err](const capture::CaptureOutput& stopped) { TellCaptureStopped(stopped, err); });
  return std::make_unique<capture::CaptureTap>(clock, capture::EpochNowUs(), std::move(output));
}

// Tells how many packets the capture lost to a slow reader, if any.
void ReportCapture(const capture::CaptureTap* tap, std::ostream& err) {
  if (tap == nullptr) return;
  const capture::CaptureOutput& output = tap->output();
  if (output.dropped() > 0) {
    err << "volmar50-cli: "
        << Fill(_("the capture's reader was too slow: %1 packets dropped"),
                {std::to_string(output.dropped())})
        << '\n';
  }
}

}  // namespace

ExitCode Run(const CliOptions& options, std::ostream& out, std::ostream& err, bool err_is_terminal,
             const SerialHost& host) {
  if (options.list_ports) return ListPorts(host, out, options.json);
  if (options.list_records) return ListRecords(options, out, err);
  if (options.report) return ReportUnit(options, out, err);
  if (options.yield) return PrintYield(options, out, err);
  if (!CheckFile(options, err)) return ExitCode::kUsage;
  if (!options.slots.empty()) {
    return RunStation(options, options.slots, out, err, err_is_terminal, host);
  }
  if (const std::vector<std::string> slots = ConfiguredSlots(options); !slots.empty()) {
    return RunStation(options, slots, out, err, err_is_terminal, host);
  }

  // Opened before the line: a run asked to record that cannot sends nothing.
  // A watch is no procedure run and keeps no record.
  std::unique_ptr<StepRecording> recording;
  if (options.record && !options.step->prints_cycles) {
    bool must_stop = false;
    recording = OpenStepRecording(options, err, &must_stop);
    if (!recording && (options.RecordingAsked() || must_stop)) {
      return ExitCode::kUsage;
    }
  }
  if (!CheckServerLabels(options, recording && recording->has_server(), err)) {
    return ExitCode::kUsage;
  }

  SystemClock clock;
  HostPortProvider host_ports(clock, host);
  NamedPorts ports(host_ports, options);
  LinkWatcher watcher;
  Link link(clock, ports, &watcher);
  const std::unique_ptr<capture::CaptureTap> capture = OpenCapture(options, clock, err);
  if (capture && !capture->output().ok()) {
    err << "volmar50-cli: "
        << Fill(_("the capture %1 cannot be written: %2"),
                {options.capture, std::strerror(capture->output().error())})
        << '\n';
    return ExitCode::kUsage;
  }
  // The line is served to Wireshark's interface while the run goes on.
  std::string serve_error;
  const std::unique_ptr<tap::LineTapServer> server = tap::ServeThisProcess(
      clock, "cli", "volmar50-cli, process " + std::to_string(::getpid()), &serve_error);
  std::ostream* notes = options.quiet ? nullptr : &err;
  if (!server && notes != nullptr) {
    *notes << "volmar50-cli: " << Fill(_("the line is not served to Wireshark: %1"), {serve_error})
           << '\n';
  }
  TeeTap taps(capture.get(), server.get());
  link.set_tap(&taps);
  // With the capture on stdout, what the step prints goes to stderr.
  std::ostream& shown = options.capture == "-" ? err : out;
  if (!SetUpLine(link, options, err, host, recording.get(), server.get())) return ExitCode::kUsage;

  watcher.set_notes(notes);
  ProgressMeter progress(notes, err_is_terminal, clock);
  CliOperator op(notes, progress);
  PatternRandom random{};
  const StepContext context{link, op, watcher, progress, random, options, shown};

  std::vector<StepResult> results;
  ExitCode exit_code = ExitCode::kPassed;
  for (unsigned address = options.addresses.first; address <= options.addresses.last; ++address) {
    const auto terminal = static_cast<uint8_t>(address);
    // Once stopped, or once a record asked for could not be started, the rest
    // of the range is named, and nothing is sent to it.
    const bool unrecorded =
        !results.empty() && results.back().missing_record == MissingRecord::Start;
    const StepResult result = unrecorded      ? NotRecorded(terminal, options.step->name)
                              : Interrupted() ? NotTested(terminal, options.step->name)
                                              : RunStep(context, terminal, recording.get());
    // A watch's cycles tell how it went, unless it was stopped or never began.
    const bool cycles_tell_all =
        options.step->prints_cycles && result.tested && result.outcome != ProcedureOutcome::Stopped;
    if (!cycles_tell_all) PrintStepResult(shown, result, options.json);
    results.push_back(result);
    exit_code = Graver(exit_code, ExitCodeOf(result));
  }
  if (recording) recording->FinishForwarding();

  if (options.addresses.first != options.addresses.last) {
    // JSON output stays JSON: the table goes beside it, to stderr.
    if (!options.json) {
      PrintSummary(shown, results);
    } else if (notes != nullptr) {
      PrintSummary(*notes, results);
    }
  }
  ReportCapture(capture.get(), err);
  return exit_code;
}

}  // namespace volmar::cli
