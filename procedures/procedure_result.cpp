/*
 * Shows the closing text first and only then moves it into the result.
 */
#include "procedures/procedure_result.h"

#include <utility>

namespace volmar {

ProcedureResult EndWith(Operator& op, ProcedureOutcome outcome, std::string text) {
  if (!text.empty()) op.ShowMessage(text);
  return {outcome, std::move(text)};
}

}  // namespace volmar
