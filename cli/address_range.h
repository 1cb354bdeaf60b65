// The terminals a run visits: one address or an inclusive range "1-8".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace volmar::cli {

struct AddressRange {
  uint8_t first = 1;
  uint8_t last = 1;
};

// "N" or "N-M" in decimal, 0 <= N <= M <= 255; nothing for anything else.
std::optional<AddressRange> ParseAddressRange(std::string_view text);

// A decimal number, or hexadecimal after "0x", up to `max`; nothing for
// anything else (no sign, no blanks, no octal).
std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t max);

}  // namespace volmar::cli
