// Validators judge a value at the very edges of their limits.
#include <gtest/gtest.h>

#include <string>

#include "plans/validator.h"
#include "tests/support/row_name.h"

namespace volmar::plans {
namespace {

// Builds validators by hand, has each judge one measured value and compares the verdict with the
// expected one. Range, Equals and Matching fill in the fields their kind of check needs, and each
// row of kJudged pairs such a validator with a value. The parameterized test passes one row at a
// time through Passes, while a separate test checks the wording Describe gives the same limits.
Validator Range(std::optional<double> low, std::optional<double> high, RangeComparison comparison) {
  Validator v;
  v.kind = Validator::Kind::InRange;
  // An absent limit leaves its side open: with low 1 and no high, 1,000,000 passes.
  v.low = low;
  v.high = high;
  v.comparison = comparison;
  return v;
}

struct Judged {
  const char* name;
  Validator validator;
  MeasuredValue value;
  bool passes;
};

Validator Equals(MeasuredValue expected) {
  // The kind stays at its default, so these rows hold only while that default is the equality
  // check.
  Validator v;
  v.expected = std::move(expected);
  return v;
}

Validator Matching(const char* pattern) {
  Validator v;
  v.kind = Validator::Kind::Matches;
  // std::get throws if Compile did not yield a TextPattern; for a row of kJudged that happens
  // during static initialization, before a test can report it.
  v.pattern = std::get<TextPattern>(TextPattern::Compile(pattern));
  return v;
}

const Judged kJudged[] = {
    {"LowClosedTakesLow", Range(1, 2, RangeComparison::GELE), int64_t{1}, true},
    {"LowOpenRefusesLow", Range(1, 2, RangeComparison::GTLE), int64_t{1}, false},
    {"HighClosedTakesHigh", Range(1, 2, RangeComparison::GTLE), 2.0, true},
    {"HighOpenRefusesHigh", Range(1, 2, RangeComparison::GELT), 2.0, false},
    {"BothOpenTakeTheMiddle", Range(1, 2, RangeComparison::GTLT), 1.5, true},
    {"OnlyLow", Range(1, std::nullopt, RangeComparison::GELE), int64_t{1'000'000}, true},
    {"OnlyHighBelow", Range(std::nullopt, 1.25, RangeComparison::GELE), 1.3, false},
    {"NoValueNeverPasses", Range(std::nullopt, 1, RangeComparison::GELE), std::monostate{}, false},
    {"RangeRefusesText", Range(0, 9, RangeComparison::GELE), std::string("5"), false},
    {"EqualsWholeNumbers", Equals(int64_t{-2}), int64_t{-2}, true},
    {"EqualsOtherNumber", Equals(int64_t{3}), int64_t{1}, false},
    {"EqualsWholeAndReal", Equals(1.0), int64_t{1}, true},
    {"EqualsText", Equals(std::string("V3")), std::string("V3"), true},
    {"EqualsTextIsExact", Equals(std::string("V3")), std::string("V3 "), false},
    {"MatchesWholeText", Matching("V3\\.\\d+"), std::string("V3.12"), true},
    {"MatchesNotAPart", Matching("V3\\.\\d+"), std::string("QTN V3.12"), false},
    // A pattern that takes a backtracking engine exponential time.
    {"NestedRepeatsStayLinear", Matching("(a+)+$"), std::string(100000, 'a') + "b", false},
};

class ValidatorJudges : public ::testing::TestWithParam<Judged> {};

TEST_P(ValidatorJudges, TheValueAtTheEdge) {
  const Judged& row = GetParam();
  EXPECT_EQ(row.validator.Passes(row.value), row.passes);
}

// GoogleTest needs the generated names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ValidatorJudges, ::testing::ValuesIn(kJudged),
                         testing::RowName<Judged>);

TEST(Validator, DescribesItsLimit) {
  EXPECT_EQ(Range(1, 2, RangeComparison::GELT).Describe(), "1 <= x < 2");
  // Without a high limit the upper half is dropped, so the LE in GTLE leaves no trace in the text.
  EXPECT_EQ(Range(0.5, std::nullopt, RangeComparison::GTLE).Describe(), "0.5 < x");
  EXPECT_EQ(Equals(std::string("V3")).Describe(), "== \"V3\"");
  EXPECT_EQ(Matching("V\\d").Describe(), "matches V\\d");
}

}  // namespace
}  // namespace volmar::plans
