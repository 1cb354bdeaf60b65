/*
 * Runs a test plan or one procedure on several slots at once and folds what came of them into one
 * summary and one exit code. The slot texts are parsed, the options checked and the recording
 * opened before a slot exists, so a refusal ends in kUsage with nothing sent. The slots share one
 * SlotWork and one SlotSetup, and each reports to its own observer on the board. The outcomes are
 * read only once the slots are gone; then come the last forward of the records, the JUnit file,
 * the table and the list of units that were stopped.
 */
#include "cli/station_run.h"
#include "cli/messages.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <ostream>

#include "cli/interrupt.h"
#include "cli/junit_report.h"
#include "cli/plan_command.h"
#include "cli/station_board.h"
#include "cli/step_recording.h"
#include "cli/terminal_text.h"
#include "records/unit_label.h"
#include "station/slot.h"
#include "station/unit_pattern.h"

namespace volmar::cli {

namespace {

// The texts go through ShownText because a rejected slot can hold bytes that must not reach the
// terminal raw. Where two slots clash, the one in `error.other` is named first and the rejected
// one second.
std::string SlotEntryErrorText(const station::SlotEntryError& error) {
  const std::string shown = records::ShownText(error.text);
  switch (error.fault) {
    case station::SlotEntryFault::NoPort:
      return Fill(_("the slot %1 names no port: write PORT or PORT=NAME"), {shown});
    case station::SlotEntryFault::EmptyName:
      return Fill(_("the slot %1 has an empty name after its \"=\""), {shown});
    case station::SlotEntryFault::NameNotUtf8:
      return Fill(_("the slot %1 has a name that is not UTF-8 text (the bytes shown as \\xNN)"),
                  {shown});
    case station::SlotEntryFault::NameControl:
      return Fill(_("the slot %1 has a name with a control character (shown as \\xNN)"), {shown});
    case station::SlotEntryFault::NameTooLong:
      return Fill(_("the slot %1 has a name longer than %2 bytes"),
                  {shown, std::to_string(station::kSlotNameLimit)});
    case station::SlotEntryFault::SamePort:
      return Fill(_("the slots %1 and %2 name the same port"),
                  {records::ShownText(error.other), shown});
    case station::SlotEntryFault::SameName:
      return Fill(_("the slots %1 and %2 have the same name"),
                  {records::ShownText(error.other), shown});
  }
  // Reached only by a fault value without a case above: the slot's text alone is then the message.
  return shown;
}

// Why the options cannot run on slots; empty when they can.
std::string RefusedOnSlots(const CliOptions& options, size_t slots) {
  // Needs options.step to be set. The first rule that fails gives the text.
  const StepRow& step = *options.step;
  // The row of the plan subcommand has no aux flag of its own, so the plan itself is asked whether
  // one of its steps needs the port.
  if (step.prints_cycles || step.aux || (options.plan && options.plan->plan.NeedsAuxPort())) {
    return Fill(_("%1 does not run on slots: they run a test plan or one procedure without "
                  "--aux"),
                {step.name});
  }
  if (!options.aux.empty()) return _("--aux does not go with slots");
  if (!options.capture.empty()) return _("--capture does not go with slots");
  // A single address is a range with equal ends: 3 to 3 passes, 3 to 5 is refused.
  if (options.addresses.first != options.addresses.last) {
    return _("a slot tests one unit: give --address one address, not a range");
  }
  // With two slots the label "A7" is refused and "A7-{slot}" passes. One slot may carry a fixed
  // label, and an empty one means that no label was given.
  if (slots > 1 && !options.unit.empty() &&
      options.unit.find(station::kSlotPattern) == std::string::npos) {
    return Fill(_("%1 would label the units of the %2 slots alike, but a label names one unit: "
                  "put {slot} in it"),
                {records::ShownText(options.unit), std::to_string(slots)});
  }
  return {};
}

// The size of the terminal stderr goes to: 80 by 24 when it does not tell.
TerminalSize SizeOfTerminal() {
  winsize size{};
  // The call can succeed and still report zero columns or rows, which would leave no room to draw
  // in, so zero counts as unknown.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return {};
  }
  return {size.ws_col, size.ws_row};
}

std::string Utf8FromTerminal(std::string_view bytes) {
  return TerminalTextToUtf8(bytes);
}

}  // namespace

// Blocks the caller until the last slot is idle.
ExitCode RunStation(const CliOptions& options, const std::vector<std::string>& texts,
                    std::ostream& out, std::ostream& err, bool err_is_terminal,
                    const SerialHost& host) {
  auto parsed = station::ParseSlotEntries(texts);
  if (const auto* error = std::get_if<station::SlotEntryError>(&parsed)) {
    err << "volmar50-cli: " << SlotEntryErrorText(*error) << '\n';
    return ExitCode::kUsage;
  }
  const std::vector<station::SlotEntry> entries = std::get<std::vector<station::SlotEntry>>(parsed);
  if (const std::string refused = RefusedOnSlots(options, entries.size()); !refused.empty()) {
    err << "volmar50-cli: " << refused << '\n';
    return ExitCode::kUsage;
  }

  // Opened before any slot: a run asked to record that cannot sends nothing,
  // and the file is made once, before the slots open it each on a
  // connection of its own.
  std::unique_ptr<StepRecording> recording;
  station::SlotSetup setup;
  setup.host = host;
  setup.terminal_text = Utf8FromTerminal;
  setup.stop_from_outside = Interrupted;
  if (options.record) {
    bool must_stop = false;
    recording = OpenStepRecording(options, err, &must_stop);
    // Without a recording the run goes on only if nobody asked for records and the configuration
    // does not insist on them; the reason has already been told on `err`.
    if (!recording && (options.RecordingAsked() || must_stop)) return ExitCode::kUsage;
    if (recording) {
      records::RecorderOptions records;
      records.config = records::ReadRecordsConfig();
      records.program_version = VOLMAR_VERSION;
      // The station's own recording forwards what every slot writes.
      records.local_only = true;
      setup.records = records;
      setup.record_required = recording->asked();
      // These two callbacks refer to the local pointer itself. They stay valid because it is
      // declared before `setup` and the slots end in the inner block below.
      setup.recorded = [&recording] { recording->Poke(); };
      setup.label_allocator = [&recording] { return recording->NewLabelAllocator(); };
    }
  }
  // Without a recording the check is told that there is no server.
  if (!CheckServerLabels(options, recording && recording->has_server(), err)) {
    return ExitCode::kUsage;
  }

  station::SlotWork work;
  // RefusedOnSlots has made sure that the range holds one address, so its first is the whole of
  // it.
  work.address = static_cast<uint8_t>(options.addresses.first);
  work.baud = options.baud;
  work.file = options.file;
  work.eeprom_address = options.eeprom_address;
  if (options.plan) {
    // Borrowed, not copied: `options` must keep its plan and files in place until the slots are
    // gone.
    work.plan = &options.plan->plan;
    work.files = &options.plan->files;
  } else {
    // Dereferenced without a test, so a step other than a plan that RefusedOnSlots lets through
    // must have a kind under its name. Keep that true when adding a row to the step table.
    work.procedure = *plans::StepKindFromName(options.step->name);
  }

  // Runs parallel to `entries`: units[i] is the label of slot i, empty when --unit was not given.
  std::vector<std::string> units;
  for (const station::SlotEntry& entry : entries) {
    units.push_back(options.unit.empty()
                        ? std::string()
                        : station::UnitLabel(options.unit, work.address, entry.name));
  }
  // Null under --quiet, which silences the board's notes; the errors below still go to `err`.
  std::ostream* notes = options.quiet ? nullptr : &err;
  StationBoard board(out, notes, err_is_terminal ? std::optional(SizeOfTerminal()) : std::nullopt,
                     options, entries, units);
  {
    // The block ends the slots before the board is finished and before the recording they refer to
    // is wound up.
    std::vector<std::unique_ptr<station::Slot>> slots;
    for (size_t i = 0; i < entries.size(); ++i) {
      slots.push_back(std::make_unique<station::Slot>(entries[i], work, setup, board.observer(i)));
    }
    // Started only when all of them are built, so a slot that fails to construct leaves none
    // running. Waiting in turn then costs as long as the slowest slot, not the sum.
    for (size_t i = 0; i < slots.size(); ++i) slots[i]->Start(units[i]);
    for (const auto& slot : slots) slot->WaitIdle();
  }
  const std::vector<SlotOutcome> outcomes = board.Finish();
  // Must come after the slots: it drops the forwarder that their `recorded` callback pokes.
  if (recording) recording->FinishForwarding();

  ExitCode exit_code = ExitCode::kPassed;
  std::vector<std::string> unfinished;
  std::vector<std::string> suites;
  for (const SlotOutcome& o : outcomes) {
    // A slot that reported no end counts as no answer, and is left out of both the stopped units
    // and the JUnit suites.
    if (!o.end) {
      exit_code = Graver(exit_code, ExitCode::kNoAnswer);
      continue;
    }
    exit_code = Graver(exit_code, o.end->exit_code);
    const std::string unit = o.unit.empty() ? o.entry.name : o.unit;
    // Only units whose test had begun are listed; one that was never tested has nothing left half
    // done.
    if (o.end->tested && o.end->verdict == ProcedureOutcome::Stopped) {
      unfinished.push_back(Fill(_("%1 (slot %2)"), {unit, o.entry.name}));
    }
    if (options.plan && o.end->tested) {
      suites.push_back(JUnitSuite(options.plan->plan, o.end->plan_run, o.end->unit, work.address));
    }
  }
  if (!options.junit.empty()) {
    // The result is an errno value, zero on success. A failure is told, but the exit code stays
    // that of the slots.
    if (const int error = WriteJUnitFile(options.junit, options.plan->plan, suites)) {
      err << "volmar50-cli: "
          << Fill(_("the JUnit file %1 cannot be written: %2"),
                  {options.junit, std::strerror(error)})
          << '\n';
    }
  }
  // JSON output stays JSON: the table goes beside it, to stderr.
  if (!options.json) {
    PrintStationSummary(out, board, outcomes);
  } else if (notes != nullptr) {
    // With --json and --quiet together `notes` is null and no table is printed.
    PrintStationSummary(*notes, board, outcomes);
  }
  if (!unfinished.empty()) {
    std::string list;
    for (const std::string& unit : unfinished) list += (list.empty() ? "" : ", ") + unit;
    err << "volmar50-cli: "
        << Fill(_("stopped by Ctrl+C before these units were finished: %1"), {list}) << '\n';
  }
  return exit_code;
}

}  // namespace volmar::cli
