// The yield's pictures, drawn once as SVG text: the HTML report inlines them
// and the window shows the same text through Qt SVG. Every text a chart
// shows comes from the caller in the caller's language, numbers through the
// caller's locale; labels are stored texts and are escaped here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace volmar::records {

// How the caller's language writes what a chart shows besides its labels.
struct ChartLocale {
  // `value` with `decimals` decimals ("1.234,5" in Turkish).
  std::function<std::string(double value, int decimals)> number;
  // A share (0.5) as a percentage with `decimals` decimals ("%50" in Turkish).
  std::function<std::string(double share, int decimals)> percent;
  // The note under a chart that shows only its first bars: "and 12 more".
  std::function<std::string(size_t count)> and_more;
  // A chart's middle when there is nothing to draw.
  std::string no_data;
};

// A locale with C's numbers, "50%" and English texts, for tests and tools.
ChartLocale PlainChartLocale();

// Bars of one chart that a click can tell apart: the Pareto's bar `i` is
// the element with the id ParetoBarId(i).
std::string ParetoBarId(size_t index);

// One period of the yield over time (a day or an hour), oldest first.
struct YieldPeriod {
  std::string label;  // the period as the caller writes it
  uint64_t units = 0;
  double first_pass = 0;  // shares, 0 to 1
  double last_pass = 0;
};

struct YieldOverTimeChart {
  std::string title;
  std::string first_pass_name;  // the legend's names
  std::string last_pass_name;
  std::vector<YieldPeriod> periods;
};

// One cause of failures: a step or a measurement, with how often it failed.
struct ParetoCause {
  std::string label;
  uint64_t failures = 0;
};

struct ParetoChart {
  std::string title;
  std::string failures_name;        // the left axis
  std::string cumulative_name;      // the line and the right axis
  std::vector<ParetoCause> causes;  // in any order: the chart sorts them
};

// A measurement's values counted in equal bins from `first_edge` on.
struct Histogram {
  std::string title;  // the measurement's name and unit
  std::string count_name;
  std::string low_limit_name;
  std::string high_limit_name;
  double first_edge = 0;
  double bin_width = 0;
  std::vector<uint64_t> counts;
  std::optional<double> low_limit;
  std::optional<double> high_limit;
};

// Periods shown at most: the latest ones.
inline constexpr size_t kMaxYieldPeriods = 60;
// Causes shown at most: the largest ones.
inline constexpr size_t kMaxParetoBars = 20;
// Characters of a label at most, in a chart; the whole text is its title.
inline constexpr size_t kMaxLabelCharacters = 18;
// Characters of a chart's title at most, as drawn across its top; the
// whole text is the picture's title.
inline constexpr size_t kMaxTitleCharacters = 70;

// Whether `a` comes before `b` in the Pareto's order: most failures first,
// ties by label.
bool ParetoBefore(const ParetoCause& a, const ParetoCause& b);
// The causes in the Pareto's order; causes that tie whole keep theirs.
std::vector<ParetoCause> ParetoOrder(std::vector<ParetoCause> causes);

std::string YieldOverTimeSvg(const YieldOverTimeChart& chart, const ChartLocale& locale);
std::string ParetoSvg(const ParetoChart& chart, const ChartLocale& locale);
std::string HistogramSvg(const Histogram& histogram, const ChartLocale& locale);

}  // namespace volmar::records
