/*
 * Holds the table of subcommands that the rest of the command line works from. A row gives the
 * name and help text, the function that runs the step, and the flags and hooks in which it differs
 * from the others, so callers need no branch per subcommand. Most rows adapt a procedure that
 * takes a link and an operator to the StepContext the runner passes. They hand on procedure_op()
 * instead of `op`, because a recorded run puts its own operator there to see what the procedure
 * does.
 */
#include "cli/steps.h"
#include "cli/messages.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>

#include "cli/address_range.h"
#include "cli/cli_options.h"
#include "cli/plan_command.h"
#include "cli/step_runner.h"
#include "cli/terminal_text.h"
#include "cli/watch.h"
#include "procedures/eeprom_download.h"
#include "procedures/firmware_programming.h"
#include "procedures/flash_check.h"
#include "procedures/keypad_check.h"
#include "procedures/nvram_check.h"
#include "procedures/rs232_download.h"
#include "procedures/rs232_loop_check.h"
#include "records/record.h"
#include "station/version_ask.h"

namespace volmar::cli {

namespace {

// Takes the place of the runner's general stop text, since the operator must learn that this
// terminal cannot be used as it is. Only marked for translation here; it is translated when
// reported.
constexpr const char* kProgrammingStopped =
    N_("Stopped by Ctrl+C after the block in flight: the terminal is left in programming mode "
       "and must be programmed again.");

}  // namespace

// Serves both as the version step and as the question StepRecording::Run puts to a terminal whose
// version it does not know yet.
ProcedureResult AskVersion(const StepContext& c) {
  return station::AskVersion(c.link, c.procedure_op(), TerminalTextToUtf8);
}

namespace {

// Zero stands for "until Ctrl+C" and cannot be typed, as the range starts at 1. `options` is
// written during parsing, so it must outlive `sub`.
void AddCount(CLI::App& sub, CliOptions& options) {
  sub.add_option("--count", options.count, _("Cycles per terminal (default: until Ctrl+C)"))
      ->check(CLI::Range(1u, 1'000'000'000u));
}

void AddEepromAddress(CLI::App& sub, CliOptions& options) {
  sub.add_option_function<std::string>(
         "--at",
         [&options](const std::string& text) {
           // CLI11 runs the check below before this callback, so the number is known to parse.
           // Both use the limit 0xFFFF, so the cast loses nothing: 0x1F0 is stored as 496, and
           // 65536 never gets here.
           options.eeprom_address = static_cast<uint16_t>(*ParseNumber(text, 0xFFFF));
         },
         _("EEPROM address of the first byte (0x... for hex)"))
      ->required()
      ->check(CLI::Validator(
          [](const std::string& text) {
            // For CLI11 an empty string means that the value is accepted; other text is the error
            // it shows.
            return ParseNumber(text, 0xFFFF)
                       ? std::string()
                       : Fill(_("not an address from 0 to 65535: %1"), {text});
          },
          "ADDRESS"));
}

// Designated initializers must follow the order in which StepRow declares its members. The names
// are more than what the user types: they go into the records and select the procedure for slots,
// so renaming one reaches further than this table. `ends_with_ctrl_c` tells the runner that Ctrl+C
// is the normal end: a watch without --count keeps its own outcome, while one given --count 10 is
// reported as stopped.
constexpr StepRow kSteps[] = {
    {.name = "version", .help = N_("Ask the terminal for its program version"), .run = AskVersion},
    {.name = "watch",
     .help = N_("Poll the terminal every 400 ms and print one line per cycle"),
     .run = RunWatch,
     .options = AddCount,
     .prints_cycles = true,
     .ends_with_ctrl_c = [](const CliOptions& options) { return options.count == 0; }},
    {.name = "nvram-test",
     .help = N_("Write 8 pattern bytes into the NVRAM and read them back"),
     .run = [](const StepContext& c) { return RunNvramTest(c.link, c.procedure_op(), c.random); }},
    {.name = "flash-test",
     .help = N_("Write 256 pattern bytes into the terminal's memory"),
     .run = [](const StepContext& c) { return RunFlashTest(c.link, c.procedure_op(), c.random); }},
    {.name = "loop-test",
     .help = N_("RS232 loop test through the PC's port given with --aux"),
     .run = [](const StepContext& c) { return RunRs232LoopTest(c.link, c.procedure_op()); },
     .aux = true},
    {.name = "keypad-test",
     .help = N_("Keypad test: press the 25 keys the display asks for"),
     .run = [](const StepContext& c) { return RunKeypadTest(c.link, c.procedure_op()); }},
    {.name = "program",
     .help = N_("Program the terminal's firmware from a .qtn image"),
     .run = [](const StepContext& c) { return ProgramFirmware(c.link, c.procedure_op()); },
     .file = N_("Firmware image (.qtn)"),
     .stopped = kProgrammingStopped},
    {.name = "eeprom",
     .help = N_("Write a data file into the terminal's EEPROM"),
     .run = [](const StepContext& c) { return DownloadToEeprom(c.link, c.procedure_op()); },
     .file = N_("Data file (.prn, .msj)"),
     .options = AddEepromAddress},
    {.name = "rs232",
     .help = N_("Send a data file out through the terminal's RS232 port"),
     .run = [](const StepContext& c) { return DownloadOverRs232(c.link, c.procedure_op()); },
     .file = N_("Data file (.prn, .msj)")},
    {.name = records::procedure::kPlan,
     .help = N_("Run a product's test plan: its steps, measurements and one verdict per unit"),
     .run = RunPlanStep,
     .file = N_("Test plan (.toml)"),
     .options = AddPlanOptions,
     .stopped = N_("Stopped by Ctrl+C: the plan ended after the exchange in flight.")},
};

}  // namespace

// The span views a static table, so it and the rows in it stay valid for the whole program.
std::span<const StepRow> Steps() {
  return kSteps;
}

// Compares the text exactly, case included, and gives null for an unknown name. The row returned
// belongs to the table and is not to be freed.
const StepRow* FindStep(std::string_view name) {
  const auto* row = std::find_if(std::begin(kSteps), std::end(kSteps),
                                 [name](const StepRow& r) { return r.name == name; });
  return row == std::end(kSteps) ? nullptr : row;
}

}  // namespace volmar::cli
