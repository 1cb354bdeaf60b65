// What the command line tells an operator who typed a subcommand it does not
// know: the name as typed, the subcommand meant when a slip of a key or two
// explains the difference, and every subcommand there is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace volmar::cli {

// The lines to show after the program's name, each ending in a newline.
std::string UnknownSubcommandText(std::string_view typed,
                                  const std::vector<std::string>& subcommands);

}  // namespace volmar::cli
