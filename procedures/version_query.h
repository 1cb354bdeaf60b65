// The program version query that runs every 5 seconds once the line is set
// up, and on a script's request.
#pragma once

#include "link/link.h"
#include "procedures/operator.h"

namespace volmar {

// Asks with 100 ms for the reply, then puts ReplyWait back to the baud
// rate's default, whatever an earlier operation left in it. A reply with the
// version record leaves it in DeviceState.VersionText.
ExchangeOutcome QueryVersion(Link& link, Operator& op);

}  // namespace volmar
