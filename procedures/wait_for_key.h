// Asks the terminal for a key and polls until one is reported.
#pragma once

#include "link/link.h"
#include "procedures/operator.h"
#include "procedures/procedure_result.h"

namespace volmar {

enum class KeyWait {
  Ended,      // a key, a link failure or setup mode: see KeyCode, LinkFailed, StatusCode
  Abandoned,  // the operator gave up waiting; nothing more was sent
};

// Sends the key request (command 54), then polls (command 70) with no limit
// until KeyCode is set, the link fails or the terminal reports setup mode.
// Only a key reported to a poll counts. Setup mode is shown to the operator
// before returning. Every exchange goes into `answers`.
KeyWait WaitForKey(Link& link, Operator& op, AnswerRecord& answers);

}  // namespace volmar
