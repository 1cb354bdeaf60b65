// Puts a text on the terminal's display (command 12).
#pragma once

#include <string_view>

#include "link/link.h"
#include "procedures/operator.h"

namespace volmar {

// At most 252 characters fit one request; a longer text is cut there.
ExchangeOutcome WriteLcdLine(Link& link, Operator& op, std::string_view text);

}  // namespace volmar
