// Texts that come from a terminal, made fit for a text terminal or a log:
// code page 1254 bytes as UTF-8, with control bytes shown as "?" so that no
// byte off the line can move the cursor or recolour the operator's screen.
#pragma once

#include <string>
#include <string_view>

namespace volmar::cli {

std::string TerminalTextToUtf8(std::string_view bytes);

}  // namespace volmar::cli
