// What the program's exit status tells a line controller: the station's
// codes, which a slot's run ends with too.
#pragma once

#include "station/exit_code.h"

namespace volmar::cli {

using station::ExitCode;
using station::ExitCodeOf;
using station::Graver;

}  // namespace volmar::cli
