// The subcommands of volmar50-cli, one row each: a new subcommand is a new
// row, with its name, its help, what it needs and the procedure it runs.
#pragma once

#include <span>
#include <string_view>

#include "procedures/procedure_result.h"

namespace CLI {
class App;
}

namespace volmar::cli {

struct CliOptions;
struct StepContext;

// Runs the step on the terminal at the operator's address. The result's text
// is what the run reports: the message box the procedure ended with, or the
// step's own text (a version); empty to report the STATUS field.
using StepProcedure = ProcedureResult (*)(const StepContext& context);

struct StepRow {
  const char* name = "";  // as typed, and as the results carry it
  const char* help = "";
  StepProcedure run = nullptr;
  // The help of the step's FILE argument; nullptr when it takes no file.
  const char* file = nullptr;
  // Needs the PC's port wired to the terminal's RS232 port (--aux).
  bool aux = false;
  // Adds the step's options beyond FILE and --aux; nullptr when none.
  void (*options)(CLI::App& subcommand, CliOptions& options) = nullptr;
  // Prints a line of its own per cycle instead of one result.
  bool prints_cycles = false;
  // What a run stopped by Ctrl+C reports; nullptr for the usual text.
  const char* stopped = nullptr;
  // Whether Ctrl+C is the step's own end with these options (a watch without
  // --count), and no stop; nullptr when a Ctrl+C always stops the run.
  bool (*ends_with_ctrl_c)(const CliOptions& options) = nullptr;
};

std::span<const StepRow> Steps();
// Asks the terminal for its version: passed with the version as the text.
ProcedureResult AskVersion(const StepContext& context);
// The row named `name`; nullptr when there is none.
const StepRow* FindStep(std::string_view name);

}  // namespace volmar::cli
