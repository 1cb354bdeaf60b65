/*
 * Turns measured values into text; ValueText tries the types of the variant in turn and hands
 * doubles to NumberText.
 */
#include "plans/measured_value.h"

#include <array>
#include <charconv>

namespace volmar::plans {

std::string NumberText(double number) {
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // it fits.
  std::array<char, 32> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{}) return "?";
  return std::string(text.data(), end);
}

std::string ValueText(const MeasuredValue& value) {
  if (const auto* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
  if (const auto* real = std::get_if<double>(&value)) return NumberText(*real);
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return {};
}

}  // namespace volmar::plans
