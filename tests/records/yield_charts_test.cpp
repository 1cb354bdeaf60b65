// The yield's charts read back as XML: bars, points and limits where their
// numbers put them against the chart's own axes, stored texts escaped, and
// sane pictures of nothing, of one value and of very many.
#include "records/yield_charts.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>

#include "records/svg_text.h"
#include "records/unit_label.h"
#include "tests/records/svg_elements.h"

namespace volmar::records {
namespace {

using testing::ParsedSvg;
using testing::ParseSvg;
using testing::SvgElement;

// Checks with EXPECT rather than ASSERT because gtest's ASSERT macros return without a value,
// which a function returning ParsedSvg cannot do. A picture that fails to parse is therefore still
// handed back, and the caller's own checks go on with whatever was read. The front() check sits
// behind the empty() test for the same reason.
ParsedSvg WellFormed(const std::string& svg) {
  ParsedSvg parsed = ParseSvg(svg);
  EXPECT_FALSE(parsed.error) << *parsed.error << "\n" << svg;
  EXPECT_FALSE(parsed.elements.empty());
  if (!parsed.elements.empty()) {
    EXPECT_EQ(parsed.elements.front().name, "svg");
  }
  return parsed;
}

// The y of the x axis: the horizontal axis line.
double Baseline(const ParsedSvg& svg) {
  // The vertical axis lines carry the class "axis" too, so a line counts only if its y stays the
  // same while its x changes. The first such line wins.
  for (const SvgElement& line : svg.WithClass("axis")) {
    if (line.Number("y1") == line.Number("y2") && line.Number("x1") != line.Number("x2")) {
      return line.Number("y1");
    }
  }
  // ADD_FAILURE marks the test failed but does not stop it; the 0 returned only lets the caller
  // run on.
  ADD_FAILURE() << "no x axis";
  return 0;
}

// SVG's y grows downward, so a rect's own y is its upper edge and a taller bar has a smaller one.
// This is why the expected heights below are subtracted from the baseline.
double Top(const SvgElement& rect) {
  return rect.Number("y");
}
double Bottom(const SvgElement& rect) {
  return rect.Number("y") + rect.Number("height");
}

ParetoChart Pareto(std::vector<ParetoCause> causes) {
  return {"Failures", "failures", "cumulative", std::move(causes)};
}

TEST(ParetoChartTest, BarsSortedWithTiesByLabelAndTheLineEndsAtTheWhole) {
  const ParsedSvg svg = WellFormed(
      ParetoSvg(Pareto({{"keypad", 2}, {"flash", 10}, {"nvram", 5}, {"aux loop", 5}, {"never", 0}}),
                PlainChartLocale()));
  const std::vector<SvgElement> bars = svg.WithClass("cause");
  // The loop below indexes two arrays of four by bar, so another number of bars has to end the
  // test here.
  ASSERT_EQ(bars.size(), 4u);  // a cause that never failed is no bar
  // The input is in neither order: nvram is given before aux loop, and their tie at 5 is settled
  // by label.
  const char* const order[] = {"flash", "aux loop", "nvram", "keypad"};
  const double counts[] = {10, 5, 5, 2};
  const double baseline = Baseline(svg);
  const auto y_of_ten = svg.TickY("10");
  const auto y_of_zero = svg.TickY("0");
  // TickY gives an optional, empty when no tick has that text, so both are checked before they are
  // dereferenced.
  ASSERT_TRUE(y_of_ten && y_of_zero);
  EXPECT_DOUBLE_EQ(*y_of_zero, baseline);
  for (size_t i = 0; i < bars.size(); ++i) {
    // The id follows the bar's place after sorting, not the cause's place in the input: flash is
    // given second and has the id of bar 0.
    EXPECT_EQ(bars[i].attributes.at("id"), ParetoBarId(i));
    // The tip starts with the label and a colon; cutting at the first colon works because none of
    // these labels holds one.
    EXPECT_EQ(bars[i].tip.substr(0, bars[i].tip.find(':')), order[i]);
    EXPECT_NEAR(Bottom(bars[i]), baseline, 0.01);
    // Heights are measured against the chart's own ticks, so the test holds for any plot size:
    // keypad's 2 must reach a fifth of the way from the baseline to the tick of 10.
    EXPECT_NEAR(Top(bars[i]), baseline - (baseline - *y_of_ten) * counts[i] / 10, 0.01);
    if (i > 0) {
      EXPECT_GT(bars[i].Number("x"), bars[i - 1].Number("x"));
    }
  }
  // The cumulative share at each bar's middle, against the right axis.
  const std::vector<SvgElement> points = svg.WithClass("cumulative-point");
  ASSERT_EQ(points.size(), 4u);
  const auto y_of_whole = svg.TickY("100%");
  ASSERT_TRUE(y_of_whole);
  // Running sums over the total of 22: 10, then 10 + 5, then 15 + 5, then 20 + 2. The cause with
  // no failures adds nothing.
  const double shares[] = {10.0 / 22, 15.0 / 22, 20.0 / 22, 1.0};
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(points[i].Number("cx"), bars[i].Number("x") + bars[i].Number("width") / 2, 0.01);
    // Both axes share the baseline as their zero, but the right one has its own scale, so a share
    // is measured up to the 100% tick and not to a count's tick.
    EXPECT_NEAR(points[i].Number("cy"), baseline - (baseline - *y_of_whole) * shares[i], 0.01);
  }
  EXPECT_TRUE(svg.WithClass("more").empty());
}

TEST(ParetoChartTest, HundredsOfCausesShowTheLargestAndSayHowManyMore) {
  std::vector<ParetoCause> causes;
  // Counts run from 1 to 300 in rising order, so the largest cause is the last one given, step 299
  // with 300 failures.
  for (int i = 0; i < 300; ++i) causes.push_back({"step " + std::to_string(i), uint64_t(i + 1)});
  const ParsedSvg svg = WellFormed(ParetoSvg(Pareto(causes), PlainChartLocale()));
  const std::vector<SvgElement> bars = svg.WithClass("cause");
  ASSERT_EQ(bars.size(), kMaxParetoBars);
  EXPECT_EQ(bars.front().tip.substr(0, 8), "step 299");
  const std::vector<SvgElement> more = svg.WithClass("more");
  ASSERT_EQ(more.size(), 1u);
  // 300 causes less 280 hidden leaves 20 bars. A change of kMaxParetoBars has to change this
  // number and the 281 in the sum below with it.
  EXPECT_EQ(more[0].text, "and 280 more");
  // The line is of every failure: the hidden ones keep it short of 100 %.
  const double total = 300.0 * 301 / 2;
  double shown = 0;
  // The twenty largest counts, 281 to 300, add up to 5810 of 45150 failures, so the last point
  // drawn stands at about 12.9 %.
  for (int i = 281; i <= 300; ++i) shown += i;
  const double baseline = Baseline(svg);
  const double whole = *svg.TickY("100%");
  EXPECT_NEAR(svg.WithClass("cumulative-point").back().Number("cy"),
              baseline - (baseline - whole) * shown / total, 0.01);
}

TEST(ParetoChartTest, HostileLabelsStayTextAndLongOnesAreShortened) {
  // Holds a closing tag, an element, an entity that is already escaped, both quotes, a control
  // character, a byte that is not UTF-8, and "]]>", which XML does not allow in plain text.
  const std::string hostile = "</text><script>alert(1)</script>&amp;\"'\x01\xff]]>";
  const std::string long_label(60, 'x');
  const std::string svg_text =
      ParetoSvg(Pareto({{hostile, 3}, {long_label, 1}}), PlainChartLocale());
  const ParsedSvg svg = WellFormed(svg_text);
  EXPECT_TRUE(svg.Named("script").empty());
  const std::vector<SvgElement> bars = svg.WithClass("cause");
  ASSERT_EQ(bars.size(), 2u);
  // The tip carries the whole label, and its share is 3 of 3 + 1.
  EXPECT_EQ(bars[0].tip, ShownText(hostile) + ": 3 (75.0%)");
  // The two unprintable bytes become visible escapes, while "&amp;" stays those five characters:
  // text that looks escaped is shown as it was given, not decoded.
  EXPECT_EQ(ShownText(hostile), "</text><script>alert(1)</script>&amp;\"'\\x01\\xFF]]>");
  const std::vector<SvgElement> labels = svg.WithClass("label");
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, Shortened(hostile, kMaxLabelCharacters));
  // The three bytes are one character, the ellipsis, and it counts toward the limit: one x fewer
  // than the limit is kept, then the ellipsis.
  EXPECT_EQ(labels[1].text, std::string(kMaxLabelCharacters - 1, 'x') + "\xE2\x80\xA6");
  EXPECT_EQ(bars[1].tip.substr(0, 60), long_label);
  // The title is the caller's text too.
  const ParsedSvg titled = WellFormed(ParetoSvg({"<b>\"&", "f", "c", {}}, PlainChartLocale()));
  // The title goes into an attribute here, where an unescaped quote would end it early. The parser
  // gives the value back decoded, so it must equal the original.
  EXPECT_EQ(titled.elements.front().attributes.at("aria-label"), "<b>\"&");
}

// One cause is the whole: no share line of one point floating over its bar.
TEST(ParetoChartTest, OneCauseIsABarOfReadableWidthInTheMiddleWithoutAShareLine) {
  const ParsedSvg svg = WellFormed(ParetoSvg(Pareto({{"nvram", 7}}), PlainChartLocale()));
  const SvgElement bar = svg.WithClass("cause").at(0);
  EXPECT_EQ(bar.tip, "nvram: 7 (100.0%)");
  EXPECT_TRUE(svg.WithClass("cumulative-point").empty());
  EXPECT_TRUE(svg.WithClass("cumulative").empty());
  // Without a share line there is no percent axis either, so the tick is missing altogether.
  EXPECT_FALSE(svg.TickY("100%"));
  std::vector<std::string> legend;
  for (const SvgElement& name : svg.WithClass("legend-name")) legend.push_back(name.text);
  EXPECT_EQ(legend, std::vector<std::string>{"failures"});
  // Starting values beyond any coordinate, so the first axis line replaces both; the extremes over
  // all the axis lines are the plot's left and right ends.
  double left = 1e9;
  double right = -1e9;
  for (const SvgElement& line : svg.WithClass("axis")) {
    left = std::min(left, line.Number("x1"));
    right = std::max(right, line.Number("x2"));
  }
  EXPECT_EQ(bar.Number("width"), 80);
  // 40 is half of the width of 80 checked above; the two numbers change together.
  EXPECT_NEAR(bar.Number("x") + 40, (left + right) / 2, 0.01);
  // Two causes draw it again.
  EXPECT_EQ(WellFormed(ParetoSvg(Pareto({{"nvram", 7}, {"flash", 1}}), PlainChartLocale()))
                .WithClass("cumulative-point")
                .size(),
            2u);
}

// A title of a megabyte (a damaged record's step) is drawn within the chart;
// the picture's own title keeps it whole.
TEST(ChartsTest, ALongTitleIsDrawnShortenedAndKeptWhole) {
  const std::string step(1'000'000, 'S');
  const ParsedSvg svg = WellFormed(
      HistogramSvg({step, "values", "low", "high", 0, 1, {1, 2}, std::nullopt, std::nullopt},
                   PlainChartLocale()));
  EXPECT_EQ(svg.elements.front().attributes.at("aria-label"), step);
  std::vector<std::string> drawn;
  for (const SvgElement& text : svg.Named("text")) {
    // The chart's other texts given here begin with small letters, so a capital S picks out the
    // drawn title alone.
    if (!text.text.empty() && text.text.front() == 'S') drawn.push_back(text.text);
  }
  EXPECT_EQ(drawn, std::vector<std::string>{Shortened(step, kMaxTitleCharacters)});
}

TEST(YieldOverTimeChartTest, SharesStandOnThePercentAxisAndOutOfRangeIsClamped) {
  // Each period is its label, its number of runs, then its first and last pass shares. Wed and Thu
  // hold shares that no real yield has: not a number, above 1 and below 0.
  const YieldOverTimeChart chart{"Yield",
                                 "first pass",
                                 "last pass",
                                 {{"Mon", 10, 0.5, 0.75},
                                  {"Tue", 4, 1.0, 1.0},
                                  {"Wed", 1, std::nan(""), 1.5},
                                  {"Thu", 0, -0.25, 0.0}}};
  const ParsedSvg svg = WellFormed(YieldOverTimeSvg(chart, PlainChartLocale()));
  const std::vector<SvgElement> first = svg.WithClass("first-pass");
  const std::vector<SvgElement> last = svg.WithClass("last-pass");
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(last.size(), 4u);
  const double baseline = Baseline(svg);
  const double half = *svg.TickY("50%");
  const double whole = *svg.TickY("100%");
  EXPECT_DOUBLE_EQ(*svg.TickY("0%"), baseline);
  EXPECT_NEAR(Top(first[0]), half, 0.01);
  EXPECT_NEAR(Top(last[0]), *svg.TickY("75%"), 0.01);
  EXPECT_NEAR(Top(first[1]), whole, 0.01);
  EXPECT_NEAR(Top(first[2]), baseline, 0.01);  // not a number: nothing
  EXPECT_NEAR(Top(last[2]), whole, 0.01);      // above the whole: the whole
  EXPECT_NEAR(Top(first[3]), baseline, 0.01);
  // A clamped bar still stands on the axis; only its top moves.
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(Bottom(first[i]), baseline, 0.01);
  EXPECT_EQ(first[0].tip, "Mon: first pass 50.0%, last pass 75.0% (10)");
  const std::vector<SvgElement> labels = svg.WithClass("label");
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(labels[3].text, "Thu");
}

TEST(YieldOverTimeChartTest, ManyPeriodsShowTheLatestWithEveryFewLabelled) {
  YieldOverTimeChart chart{"Yield", "first pass", "last pass", {}};
  for (int hour = 0; hour < 500; ++hour) {
    std::string label = "h";
    label += std::to_string(hour);
    chart.periods.push_back({label, 1, 1, 1});
  }
  const ParsedSvg svg = WellFormed(YieldOverTimeSvg(chart, PlainChartLocale()));
  const std::vector<SvgElement> first = svg.WithClass("first-pass");
  // 500 periods less the 440 hidden leaves sixty, h440 to h499. Periods keep their given order, so
  // the earliest are the ones dropped.
  ASSERT_EQ(first.size(), kMaxYieldPeriods);
  EXPECT_EQ(first.front().tip.substr(0, 5), "h440:");
  EXPECT_EQ(first.back().tip.substr(0, 5), "h499:");
  EXPECT_EQ(svg.WithClass("more").at(0).text, "and 440 more");
  const std::vector<SvgElement> labels = svg.WithClass("label");
  // Twenty labels for sixty bars is one in three, beginning with the first bar shown.
  EXPECT_EQ(labels.size(), 20u);
  EXPECT_EQ(labels.front().text, "h440");
}

Histogram Measurement(std::vector<uint64_t> counts, std::optional<double> low,
                      std::optional<double> high, double first_edge = 0, double width = 1) {
  return {"supply (V)", "runs", "low", "high", first_edge, width, std::move(counts), low, high};
}

TEST(HistogramChartTest, LimitsAtTheValuesTheyStandFor) {
  // Bins of 0.5 from 4.0; limits on a bin's edge and at the bins' ends.
  const ParsedSvg svg = WellFormed(
      HistogramSvg(Measurement({1, 2, 8, 4, 0, 1}, 4.5, 7.0, 4.0, 0.5), PlainChartLocale()));
  const std::vector<SvgElement> bins = svg.WithClass("bin");
  ASSERT_EQ(bins.size(), 6u);
  const double baseline = Baseline(svg);
  const double eight = *svg.TickY("8");
  EXPECT_NEAR(Top(bins[2]), eight, 0.01);
  // The count of 4 is half of the tallest bin's 8, so its top lies halfway down to the baseline.
  EXPECT_NEAR(Top(bins[3]), baseline - (baseline - eight) / 2, 0.01);
  // An empty bin is still drawn, with no height, so a bin's index keeps matching its place in the
  // counts.
  EXPECT_NEAR(bins[4].Number("height"), 0, 0.01);
  const double bin_width = bins[0].Number("width");
  for (size_t i = 1; i < bins.size(); ++i) {
    EXPECT_NEAR(bins[i].Number("x"), bins[i - 1].Number("x") + bin_width, 0.02);
  }
  const std::vector<SvgElement> low = svg.WithClass("low");
  const std::vector<SvgElement> high = svg.WithClass("high");
  ASSERT_EQ(low.size(), 1u);
  ASSERT_EQ(high.size(), 1u);
  // Bin 1 starts at 4.0 + 1 * 0.5 = 4.5, so the low limit falls on its left edge.
  EXPECT_NEAR(low[0].Number("x1"), bins[1].Number("x"), 0.02);  // 4.5
  EXPECT_NEAR(low[0].Number("x2"), low[0].Number("x1"), 0.001);
  // The six bins end at 4.0 + 6 * 0.5 = 7.0, the right edge of bin 5.
  EXPECT_NEAR(high[0].Number("x1"), bins[5].Number("x") + bin_width, 0.02);  // 7.0, the end
  const std::vector<SvgElement> names = svg.WithClass("limit-name");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].text, "low 4.5");
  EXPECT_EQ(names[1].text, "high 7");
}

TEST(HistogramChartTest, LimitsFarOutsideTheValuesWidenTheAxis) {
  const ParsedSvg svg =
      WellFormed(HistogramSvg(Measurement({3, 3}, -10.0, 100.0), PlainChartLocale()));
  const std::vector<SvgElement> bins = svg.WithClass("bin");
  ASSERT_EQ(bins.size(), 2u);
  const double low_x = svg.WithClass("low").at(0).Number("x1");
  const double high_x = svg.WithClass("high").at(0).Number("x1");
  // 0 is a tenth of the way from -10 to 100, 2 a tenth and 2 %.
  EXPECT_NEAR(bins[0].Number("x"), low_x + (high_x - low_x) * 10 / 110, 0.02);
  // The two bins of width 1 end at 2, which is 12 of the 110 units between the limits.
  EXPECT_NEAR(bins[1].Number("x") + bins[1].Number("width"), low_x + (high_x - low_x) * 12 / 110,
              0.02);
  const std::vector<SvgElement> axis = svg.WithClass("axis");
  // Takes the last axis line to begin at the plot's left edge; drawing the axes in another order
  // could break this.
  const double plot_left = axis.back().Number("x1");
  EXPECT_GT(low_x, plot_left);  // inside the plot, not on its edge
}

TEST(HistogramChartTest, NothingOneValueAndBinsOfNoWidth) {
  struct Case {
    const char* name;
    Histogram histogram;
    size_t bins;
    bool no_data;
  };
  // Counts that are all zero are no data even with bins and limits. Bins of no width, or of a
  // width that is no number, become one bin. The huge bins span 2e308, which overflows a double,
  // and give no data. A thousand bins are drawn as a hundred.
  const Case cases[] = {
      {"no values, no limits", Measurement({}, std::nullopt, std::nullopt), 0, true},
      {"no values, both limits", Measurement({0, 0}, 1.0, 2.0), 0, true},
      {"all values alike", Measurement({3, 4}, std::nullopt, 5.0, 5.0, 0.0), 1, false},
      {"not a number", Measurement({1}, std::nan(""), INFINITY, std::nan(""), NAN), 1, false},
      {"huge values", Measurement({1, 1}, -1e308, 1e308, -1e308, 1e308), 0, true},
      {"thousands of bins", Measurement(std::vector<uint64_t>(1000, 1), 0.0, 1000.0), 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedSvg svg = WellFormed(HistogramSvg(c.histogram, PlainChartLocale()));
    const std::vector<SvgElement> bins = svg.WithClass("bin");
    EXPECT_EQ(bins.size(), c.bins);
    EXPECT_EQ(svg.WithClass("no-data").size(), c.no_data ? 1u : 0u);
    // A bin of zero width in the data must still be visible in the picture.
    for (const SvgElement& bin : bins) EXPECT_GT(bin.Number("width"), 0);
  }
}

TEST(ChartsTest, EveryChartOfNothingSaysSo) {
  const ChartLocale locale = PlainChartLocale();
  for (const std::string& svg :
       {YieldOverTimeSvg({"Yield", "first", "last", {}}, locale), ParetoSvg(Pareto({}), locale),
        HistogramSvg(Measurement({}, std::nullopt, std::nullopt), locale)}) {
    const ParsedSvg parsed = WellFormed(svg);
    EXPECT_EQ(parsed.WithClass("no-data").at(0).text, "No data");
    EXPECT_TRUE(parsed.WithClass("bar").empty());
  }
}

TEST(SvgTextTest, NumbersIgnoreTheLocaleAndTextsAreEscaped) {
  const char* const before = setlocale(LC_ALL, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string that the pointer
  // refers to.
  const std::string saved = before == nullptr ? "C" : before;
  // A failed setlocale changes nothing, so skipping here leaves no locale to restore. Turkish
  // writes 1.5 with a comma, which would spoil an SVG coordinate.
  if (setlocale(LC_ALL, "tr_TR.UTF-8") == nullptr) GTEST_SKIP() << "no Turkish locale";
  EXPECT_EQ(SvgNumber(1.5), "1.5");
  EXPECT_EQ(SvgNumber(1234567.125), "1234567.13");
  // Rounded to two decimals this is zero, and it must not come out as "-0".
  EXPECT_EQ(SvgNumber(-0.001), "0");
  EXPECT_EQ(SvgNumber(NAN), "0");
  EXPECT_EQ(SvgNumber(1e300).find('e'), std::string::npos);
  // The locale belongs to the whole process, so it is put back before later tests run.
  setlocale(LC_ALL, saved.c_str());
  // The escape character becomes visible text, and U+FFFE, which XML 1.0 forbids, becomes the
  // replacement character U+FFFD.
  EXPECT_EQ(XmlEscaped("a<b>&\"'\x1b\xEF\xBF\xBE"), "a&lt;b&gt;&amp;&quot;&#39;\\x1B\xEF\xBF\xBD");
  // The limit counts characters, not bytes: these letters take two bytes each, and a limit of 4
  // leaves three letters and the ellipsis.
  EXPECT_EQ(Shortened("çğışöü", 4), "çğı\xE2\x80\xA6");
  // A text of exactly the limit is left whole.
  EXPECT_EQ(Shortened("çğış", 4), "çğış");
}

}  // namespace
}  // namespace volmar::records
