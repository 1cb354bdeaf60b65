#include "station/unit_pattern.h"

namespace volmar::station {

std::string UnitLabel(std::string_view pattern, uint8_t address, std::string_view slot) {
  const std::string number = std::to_string(address);
  std::string label;
  // One pass: a slot's name that holds "{address}" stays as it is.
  for (size_t at = 0; at < pattern.size();) {
    if (pattern.substr(at).starts_with(kAddressPattern)) {
      label += number;
      at += kAddressPattern.size();
    } else if (!slot.empty() && pattern.substr(at).starts_with(kSlotPattern)) {
      label += slot;
      at += kSlotPattern.size();
    } else {
      label += pattern[at++];
    }
  }
  return label;
}

}  // namespace volmar::station
