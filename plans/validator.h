// The limit a measured value is held against, in the three forms a plan
// writes: equals a value, in a range (each end open or closed), or a text
// that matches a pattern. A small value with a printable form, so that a
// result says what the limit was.
#pragma once

#include <optional>
#include <string>

#include "plans/measured_value.h"
#include "plans/text_pattern.h"

namespace volmar::plans {

// Which ends of a range belong to it, as test limits name them: GE or GT
// for the low end, LE or LT for the high one.
enum class RangeComparison : uint8_t { GELE, GELT, GTLE, GTLT };

const char* RangeComparisonName(RangeComparison comparison);
std::optional<RangeComparison> RangeComparisonFromName(std::string_view name);

struct Validator {
  enum class Kind : uint8_t { Equals, InRange, Matches };

  Kind kind = Kind::Equals;
  // Equals: an int64_t, a double or a text.
  MeasuredValue expected;
  // InRange: either end may be missing, not both.
  std::optional<double> low;
  std::optional<double> high;
  RangeComparison comparison = RangeComparison::GELE;
  // Matches.
  std::optional<TextPattern> pattern;

  // Whether `value` passes; no value never does.
  bool Passes(const MeasuredValue& value) const;
  // "== 3", "990 <= x <= 1010", "x < 1.5", "matches ^VT200 4\.2$".
  std::string Describe() const;
};

}  // namespace volmar::plans
