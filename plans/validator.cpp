/*
 * Judges a measured value against one limit and prints that limit as text. Passes and Describe
 * both switch on the kind and, for ranges, take the open or closed ends from one shared table, so
 * the printed signs agree with the test applied. Numbers are compared across integer and real
 * types through AsNumber, while texts are compared only with texts.
 */
#include "plans/validator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace volmar::plans {

namespace {

struct ComparisonName {
  RangeComparison comparison;
  const char* name;
  bool low_closed;
  bool high_closed;
};

constexpr std::array<ComparisonName, 4> kComparisons = {{
    {RangeComparison::GELE, "GELE", true, true},
    {RangeComparison::GELT, "GELT", true, false},
    {RangeComparison::GTLE, "GTLE", false, true},
    {RangeComparison::GTLT, "GTLT", false, false},
}};

const ComparisonName& Named(RangeComparison comparison) {
  const auto* found =
      std::find_if(kComparisons.begin(), kComparisons.end(),
                   [comparison](const ComparisonName& c) { return c.comparison == comparison; });
  // A value outside the table is treated as GELE, both ends closed.
  return found == kComparisons.end() ? kComparisons.front() : *found;
}

// Empty for a text or a missing value, which the callers count as a failure. An integer beyond
// 2^53 in size may be rounded here.
std::optional<double> AsNumber(const MeasuredValue& value) {
  if (const auto* number = std::get_if<int64_t>(&value)) return static_cast<double>(*number);
  if (const auto* real = std::get_if<double>(&value)) return *real;
  return std::nullopt;
}

}  // namespace

const char* RangeComparisonName(RangeComparison comparison) {
  return Named(comparison).name;
}

std::optional<RangeComparison> RangeComparisonFromName(std::string_view name) {
  const auto* found = std::find_if(kComparisons.begin(), kComparisons.end(),
                                   [name](const ComparisonName& c) { return name == c.name; });
  if (found == kComparisons.end()) return std::nullopt;
  return found->comparison;
}

bool Validator::Passes(const MeasuredValue& value) const {
  if (std::holds_alternative<std::monostate>(value)) return false;
  switch (kind) {
    case Kind::Equals: {
      if (const auto* text = std::get_if<std::string>(&expected)) {
        const auto* got = std::get_if<std::string>(&value);
        return got != nullptr && *got == *text;
      }
      const std::optional<double> want = AsNumber(expected);
      const std::optional<double> got = AsNumber(value);
      // Two integers are compared as integers, because as doubles 9007199254740993 and
      // 9007199254740992 would come out equal.
      if (std::holds_alternative<int64_t>(expected) && std::holds_alternative<int64_t>(value)) {
        return std::get<int64_t>(expected) == std::get<int64_t>(value);
      }
      // Mixed types meet here: an expected 3 accepts a measured 3.0. There is no tolerance, and
      // NaN equals nothing.
      return want && got && *want == *got;
    }
    case Kind::InRange: {
      const std::optional<double> got = AsNumber(value);
      // NaN makes every comparison below false, so without this test it would pass any range.
      if (!got || std::isnan(*got)) return false;
      const ComparisonName& ends = Named(comparison);
      // Tests for being outside, so a missing end sets no bound. With GELT from 990 to 1010, 990
      // passes and 1010 fails.
      if (low && (ends.low_closed ? *got < *low : *got <= *low)) return false;
      if (high && (ends.high_closed ? *got > *high : *got >= *high)) return false;
      return true;
    }
    case Kind::Matches: {
      const auto* got = std::get_if<std::string>(&value);
      return got != nullptr && pattern && pattern->Matches(*got);
    }
  }
  return false;
}

std::string Validator::Describe() const {
  switch (kind) {
    case Kind::Equals:
      if (const auto* text = std::get_if<std::string>(&expected)) return "== \"" + *text + "\"";
      return "== " + ValueText(expected);
    case Kind::InRange: {
      const ComparisonName& ends = Named(comparison);
      std::string text;
      // A missing end leaves out its half: GELT with only a high end of 1.5 gives "x < 1.5".
      if (low) text = NumberText(*low) + (ends.low_closed ? " <= " : " < ");
      text += "x";
      if (high) text += (ends.high_closed ? " <= " : " < ") + NumberText(*high);
      return text;
    }
    case Kind::Matches:
      return "matches " + (pattern ? pattern->pattern() : std::string());
  }
  return {};
}

}  // namespace volmar::plans
