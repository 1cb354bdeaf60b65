/*
 * Reads the numbers and terminal addresses typed on the command line, refusing a text as a whole
 * when a part of it does not fit. ParseAddressRange cuts the text at the first dash and has
 * ParseNumber read each half.
 */
#include "cli/address_range.h"

#include <charconv>

namespace volmar::cli {

std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t max) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  // from_chars may stop early, as at the x in 12x, so reaching the end is checked too.
  if (error != std::errc{} || stop != end || value > max) return std::nullopt;
  return value;
}

std::optional<AddressRange> ParseAddressRange(std::string_view text) {
  const size_t dash = text.find('-');
  // Without a dash, npos takes the whole text and both ends are equal. 1-2-3 is refused because
  // its second half, 2-3, stops at a dash.
  const std::string_view first_text = text.substr(0, dash);
  const std::string_view last_text =
      dash == std::string_view::npos ? first_text : text.substr(dash + 1);
  // Addresses are written in decimal, as in the console's address field.
  const auto decimal = [](std::string_view part) -> std::optional<uint32_t> {
    if (part.size() > 1 && (part[1] == 'x' || part[1] == 'X')) return std::nullopt;
    return ParseNumber(part, 255);
  };
  const std::optional<uint32_t> first = decimal(first_text);
  const std::optional<uint32_t> last = decimal(last_text);
  if (!first || !last || *first > *last) return std::nullopt;
  return AddressRange{static_cast<uint8_t>(*first), static_cast<uint8_t>(*last)};
}

}  // namespace volmar::cli
