// The unit's label from the --unit pattern: "{address}" stands for the
// terminal's address, "{slot}" for the slot's name, so that each fixture of
// a station labels its own unit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace volmar::station {

inline constexpr std::string_view kAddressPattern = "{address}";
inline constexpr std::string_view kSlotPattern = "{slot}";

// `pattern` with its patterns replaced; "{slot}" stays as it is in a run
// without slots (`slot` empty).
std::string UnitLabel(std::string_view pattern, uint8_t address, std::string_view slot = {});

}  // namespace volmar::station
