// The terminal's version as a run's record carries it: asked once the
// record is committed, before the procedure.
#pragma once

#include "link/link.h"
#include "plans/plan_run.h"
#include "procedures/operator.h"
#include "procedures/procedure_result.h"

namespace volmar::station {

// Asks the terminal for its version: passed with the version as the text
// (its padding blanks left out), no answer, or failed for an empty one.
ProcedureResult AskVersion(Link& link, Operator& op, plans::TerminalText terminal_text);

}  // namespace volmar::station
