// Why a port could not be opened, in the operator's language: the program
// that holds it, or the port layer's reason with the fix or the system's own
// words.
#pragma once

#include <string>

#include "station/port_refusal.h"

namespace volmar::cli {

std::string PortRefusalText(const station::PortRefusal& refusal);

}  // namespace volmar::cli
