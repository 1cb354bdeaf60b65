// `volmar50-cli plan PLAN.toml`: a product's test plan on each unit of the
// range, each attempt printed as it ends, one verdict per unit, and the
// units' results as JUnit XML when asked.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/exit_code.h"
#include "plans/pinned_files.h"
#include "plans/plan.h"
#include "plans/plan_error.h"
#include "plans/plan_run.h"
#include "procedures/procedure_result.h"

namespace CLI {
class App;
}

namespace volmar::cli {

struct CliOptions;
struct StepContext;

// The plan of a run, read and its files pinned before the line is opened,
// and the units' results so far for the JUnit file.
struct PlanSession {
  plans::Plan plan;
  plans::PinnedFiles files;
  std::string junit;  // the JUnit file; empty for none
  std::vector<std::string> suites;
  // The last unit's steps as JSON, for its record.
  std::string steps = "[]";
  // The label the server gave the unit under way, with [server_label].
  std::string unit;
};

// The subcommand's options beyond its FILE: --junit and --aux.
void AddPlanOptions(CLI::App& subcommand, CliOptions& options);

// Reads the plan of `options.file` and pins its files; the baud rate is the
// plan's. A refusal is told on `err` with the file, line and key, and ends
// the run with kUsage before anything is sent.
std::optional<ExitCode> LoadPlan(CliOptions& options, bool baud_given, std::ostream& err);

// A plan whose labels come from the line's server needs one: without,
// refused on `err` with the plan's file, line and key. False then.
bool CheckServerLabels(const CliOptions& options, bool has_server, std::ostream& err);

// The plan on the unit at the operator's address.
ProcedureResult RunPlanStep(const StepContext& context);

// What a unit's result line says: the plan and its verdict, and the first
// step that failed with what it measured.
std::string VerdictText(const plans::Plan& plan, const plans::PlanRun& run);

// An attempt as it ends, after `prefix`: "step 1/4 Labels, attempt 1/1:
// passed (12 ms)", and a line per measurement below it.
std::string AttemptLines(const plans::Plan& plan, const plans::PlanStep& step, size_t index,
                         const plans::AttemptResult& attempt, std::string_view prefix);

// "FILE:LINE: KEY: reason" in the operator's language.
std::string PlanErrorText(const plans::PlanError& error);

}  // namespace volmar::cli
