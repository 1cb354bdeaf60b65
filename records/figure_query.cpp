/*
 * Reads a row's value as the type the caller wants by trying the variant's alternatives in turn,
 * with FigureTime falling back on FigureInteger.
 */
#include "records/figure_query.h"

#include <charconv>

#include "records/record.h"

namespace volmar::records {

std::optional<int64_t> FigureInteger(const FigureValue& value) {
  if (const auto* number = std::get_if<int64_t>(&value)) return *number;
  // Truncates toward zero, 2.9 to 2 and -2.9 to -2; the result must fit int64_t.
  if (const auto* real = std::get_if<double>(&value)) return static_cast<int64_t>(*real);
  if (const auto* text = std::get_if<std::string>(&value)) {
    int64_t number = 0;
    const char* end = text->data() + text->size();
    const auto [rest, error] = std::from_chars(text->data(), end, number);
    // The whole text must be consumed: "12.5" stops at the point and gives none, as does an empty
    // text.
    if (error == std::errc() && rest == end) return number;
  }
  return std::nullopt;
}

std::optional<double> FigureReal(const FigureValue& value) {
  if (const auto* number = std::get_if<int64_t>(&value)) return static_cast<double>(*number);
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* text = std::get_if<std::string>(&value)) {
    double number = 0;
    const char* end = text->data() + text->size();
    const auto [rest, error] = std::from_chars(text->data(), end, number);
    if (error == std::errc() && rest == end) return number;
  }
  return std::nullopt;
}

std::string FigureText(const FigureValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
  // NULL and a real number both end here, indistinguishable from an empty text.
  return {};
}

std::optional<int64_t> FigureTime(const FigureValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    // Text that is no UTC time may still be a plain count, "1500000" for instance.
    if (const auto us = ParseUtcText(*text)) return us;
  }
  return FigureInteger(value);
}

}  // namespace volmar::records
