/*
 * Gives the result of one step its exit code, its name and its printed forms. OutcomeName and
 * ResultName return untranslated words: text output translates them as it prints, while JSON
 * carries them as they are, so a program reading it sees the same words in any language. `tested`
 * has to be looked at before `outcome`, which is still at its default of Passed for a terminal
 * that was never reached.
 */
#include "cli/step_result.h"
#include "cli/messages.h"

#include <algorithm>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "cli/terminal_text.h"

namespace volmar::cli {

namespace {

// The result column holds its longest word in the language shown, and two
// blanks after it ("dosya hatası", "test edilmedi" are longer than English).
size_t ResultColumnWidth(const std::vector<StepResult>& results) {
  // Measured in display columns, not bytes. "not tested" takes 10 + 2 = 12, the minimum; "test
  // edilmedi" takes 13 + 2 = 15 and widens the column.
  size_t width = DisplayWidth(_("result")) + 2;
  for (const StepResult& result : results) {
    width = std::max(width, DisplayWidth(_(ResultName(result))) + 2);
  }
  return std::max(width, size_t{12});
}

}  // namespace

// A missing record outweighs the outcome: a step that passed but lost the end of its record still
// gives kRecordMissing.
ExitCode ExitCodeOf(const StepResult& result) {
  switch (result.missing_record) {
    case MissingRecord::Start:
      return ExitCode::kUsage;
    case MissingRecord::End:
      return ExitCode::kRecordMissing;
    case MissingRecord::None:
      break;
  }
  return result.tested ? ExitCodeOf(result.outcome) : ExitCodeOf(ProcedureOutcome::Stopped);
}

const char* OutcomeName(ProcedureOutcome outcome) {
  switch (outcome) {
    case ProcedureOutcome::Passed:
      return N_("passed");
    case ProcedureOutcome::Failed:
      return N_("failed");
    case ProcedureOutcome::NoAnswer:
      return N_("no answer");
    case ProcedureOutcome::FileError:
      return N_("file error");
    case ProcedureOutcome::NoFile:
      return N_("no file");
    case ProcedureOutcome::Stopped:
      return N_("stopped");
  }
  return "";
}

const char* ResultName(const StepResult& result) {
  return result.tested ? OutcomeName(result.outcome) : N_("not tested");
}

StepResult NotTested(uint8_t address, const char* step) {
  StepResult result;
  result.address = address;
  result.step = step;
  result.tested = false;
  result.message = _("The run was stopped by Ctrl+C before this terminal; nothing was sent to it.");
  return result;
}

// Built on NotTested, so it prints as "not tested" too, but its missing record makes ExitCodeOf
// return kUsage instead of the code for a stop.
StepResult NotRecorded(uint8_t address, const char* step) {
  StepResult result = NotTested(address, step);
  result.missing_record = MissingRecord::Start;
  result.message = _("The run could not be recorded; nothing was sent to this terminal.");
  return result;
}

void PrintStepResult(std::ostream& out, const StepResult& result, bool json) {
  if (json) {
    // The ordered type keeps the keys in the order written here.
    const nlohmann::ordered_json object = {
        {"address", result.address},
        {"step", result.step},
        {"ok", result.tested && result.outcome == ProcedureOutcome::Passed},
        {"result", ResultName(result)},
        {"message", result.message},
        {"ms", result.ms},
    };
    // Indent -1 keeps the object on one line, and `replace` puts U+FFFD in place of invalid UTF-8,
    // where the default would throw.
    out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    // The address is a uint8_t, which a stream prints as a character: without int, 65 would come
    // out as "A".
    out << int{result.address} << ' ' << result.step << ": " << _(ResultName(result)) << ": "
        << result.message;
    if (result.tested) out << " (" << Fill(_("%1 ms"), {std::to_string(result.ms)}) << ')';
    out << '\n';
  }
  // Lets a reader on a pipe see each result as soon as its step ends.
  out << std::flush;
}

void PrintSummary(std::ostream& out, const std::vector<StepResult>& results) {
  const size_t result_width = ResultColumnWidth(results);
  out << std::left << PaddedToWidth(_("address"), 9) << PaddedToWidth(_("result"), result_width)
      << _("time") << '\n';
  for (const StepResult& result : results) {
    out << std::setw(9) << int{result.address} << PaddedToWidth(_(ResultName(result)), result_width)
        << (result.tested ? Fill(_("%1 ms"), {std::to_string(result.ms)}) : "-") << '\n';
  }
  // std::left stays set on the stream, so the alignment is put back for whoever writes next.
  out << std::right << std::flush;
}

}  // namespace volmar::cli
