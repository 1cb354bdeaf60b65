// How a service procedure ended, with the message box it ended with. One
// value carries both: the window shows its text, a script judges its
// outcome, and neither is worked out from the other.
#pragma once

#include <cstdint>
#include <string>

#include "link/exchange_outcome.h"
#include "procedures/operator.h"

namespace volmar {

enum class ProcedureOutcome : uint8_t {
  Passed,
  Failed,     // the terminal answered and failed the check, or refused a request
  NoAnswer,   // an exchange found no answer
  FileError,  // the chosen file could not be read
  NoFile,     // the operator chose no file
  Stopped,    // told to stop, or the operator gave up waiting for a key
};

struct ProcedureResult {
  ProcedureOutcome outcome = ProcedureOutcome::Passed;
  // The message box the procedure ended with (UTF-8); empty when it ended
  // without one and the STATUS field tells.
  std::string text;

  bool operator==(const ProcedureResult&) const = default;
};

// Ends a procedure: shows `text` in a message box, unless it is empty, and
// returns it with `outcome`.
ProcedureResult EndWith(Operator& op, ProcedureOutcome outcome, std::string text = {});

// Whether every exchange of a procedure found its answer: a check that fails
// after an unanswered exchange is put down to the line, not the terminal.
class AnswerRecord {
 public:
  // Notes `outcome` and hands it on.
  const ExchangeOutcome& operator()(const ExchangeOutcome& outcome) {
    if (!outcome.accepted()) all_answered_ = false;
    return outcome;
  }
  // NoAnswer after an unanswered exchange, otherwise Failed.
  ProcedureOutcome Failure() const {
    return all_answered_ ? ProcedureOutcome::Failed : ProcedureOutcome::NoAnswer;
  }

 private:
  bool all_answered_ = true;
};

}  // namespace volmar
