// Puts a text on the terminal's display (command 12).
#pragma once

#include <string_view>

#include "link/link.h"
#include "procedures/operator.h"

namespace volmar {

// At most 252 characters fit one request; a longer text is cut there. The
// outcome is left in the link for a caller that wants it.
void WriteLcdLine(Link& link, Operator& op, std::string_view text);

}  // namespace volmar
