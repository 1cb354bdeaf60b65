/*
 * Turns the yield queries' results into a ready report page: key figures, a chart over time,
 * failure Paretos, tables by station and slot, and the measurements with their histograms.
 * BuildYieldPage starts the Pareto and measurement reads first, reads all the yield groupings, and
 * collects each started read when its section is built. The helpers before it only format and
 * reshape: they take figures already read, the caller's texts and the locale, and never touch the
 * store. Sections are appended in the order the page shows them, and the Pareto bars are kept
 * beside the page so that a click can be traced back to its step or measurement.
 */
#include "records/yield_page.h"

#include <algorithm>
#include <future>
#include <iterator>

namespace volmar::records {

namespace {

// Written as a percentage with one decimal; a ratio without a base gives the caller's placeholder,
// so that no attempts does not read as a yield of zero.
std::string Share(const std::optional<double>& share, const YieldPageTexts& texts,
                  const ChartLocale& locale) {
  return share ? locale.percent(*share, 1) : texts.none;
}

std::string Real(const std::optional<double>& value, int decimals, const YieldPageTexts& texts,
                 const ChartLocale& locale) {
  return value ? locale.number(*value, decimals) : texts.none;
}

// The locale formats doubles only; a count converts exactly up to 2^53.
std::string Whole(int64_t value, const ChartLocale& locale) {
  return locale.number(static_cast<double>(value), 0);
}

// The yields of each group as a table, its first column `name`.
FigureTable GroupTable(const std::vector<YieldRow>& rows, const std::string& name,
                       const YieldPageTexts& texts, const ChartLocale& locale) {
  FigureTable table;
  table.caption = name;
  table.headers = {name,
                   texts.units,
                   texts.first_pass,
                   texts.second_pass,
                   texts.last_pass,
                   texts.retests_per_unit,
                   texts.stopped,
                   texts.interrupted};
  table.empty_text = texts.no_runs;
  for (const YieldRow& row : rows) {
    // A group with only stopped or interrupted runs keeps its row, its yields shown as the
    // placeholder; only a group with nothing to count is left out.
    if (row.units == 0 && row.stopped == 0 && row.interrupted == 0) continue;
    // The group's text is empty for runs on no slot, so the placeholder stands in for the name.
    // The cells must follow the order of the headers above.
    table.rows.push_back(
        {row.group.empty() ? texts.none : row.group, Whole(row.units, locale),
         Share(row.FirstPassYield(), texts, locale), Share(row.SecondPassYield(), texts, locale),
         Share(row.LastPassYield(), texts, locale), Real(row.RetestsPerUnit(), 2, texts, locale),
         Whole(row.stopped, locale), Whole(row.interrupted, locale)});
  }
  return table;
}

// The count is clamped at zero before the cast, since a negative one would wrap to a huge unsigned
// value: -1 would become 18446744073709551615.
ParetoCause Cause(const FailureCount& failure, bool measurements) {
  return ParetoCause{measurements ? failure.step + ": " + failure.measurement : failure.step,
                     static_cast<uint64_t>(std::max<int64_t>(failure.failures, 0))};
}

std::vector<ParetoCause> Causes(const std::vector<FailureCount>& failures, bool measurements) {
  std::vector<ParetoCause> causes;
  std::transform(
      failures.begin(), failures.end(), std::back_inserter(causes),
      [measurements](const FailureCount& failure) { return Cause(failure, measurements); });
  return causes;
}

// The causes a Pareto draws as bars, in its order from the left.
std::vector<FailureCount> Bars(const std::vector<FailureCount>& failures, bool measurements) {
  // Each cause travels with its failure: the chart's order is defined on causes, while the caller
  // needs step and measurement apart, not joined in one label.
  std::vector<std::pair<ParetoCause, FailureCount>> bars;
  for (const FailureCount& failure : failures) {
    const ParetoCause cause = Cause(failure, measurements);
    // A cause without failures has no bar: counts of 5, 0 and 3 give two bars, so positions here
    // count only what is drawn.
    if (cause.failures != 0) bars.emplace_back(cause, failure);
  }
  // Stable, so that causes ParetoBefore does not tell apart keep the order they came in. The order
  // and the cut at kMaxParetoBars must stay those of the chart, or a click would pick the wrong
  // bar.
  std::stable_sort(bars.begin(), bars.end(),
                   [](const auto& a, const auto& b) { return ParetoBefore(a.first, b.first); });
  std::vector<FailureCount> shown;
  for (size_t i = 0; i < bars.size() && i < kMaxParetoBars; ++i) shown.push_back(bars[i].second);
  return shown;
}

std::string Optional(const std::optional<double>& value, const YieldPageTexts& texts,
                     const ChartLocale& locale) {
  return value ? locale.number(*value, 3) : texts.none;
}

// The limits belong to the key because a change of limits gives a distribution of its own. Two
// absent limits are equal, an absent one never equals a value, and present ones must match
// exactly.
bool SameKey(const MeasurementDistribution& d, const MeasurementHistogram& h) {
  return d.step == h.step && d.measurement == h.measurement && d.unit == h.unit && d.low == h.low &&
         d.high == h.high;
}

// Every distribution in a table; the first ones drawn as histograms with
// their limits.
ReportSection Measurements(const MeasurementFigures& figures, const YieldPageTexts& texts,
                           const ChartLocale& locale) {
  const std::vector<MeasurementDistribution>& distributions = figures.distributions;
  const std::vector<MeasurementHistogram>& histograms = figures.histograms;
  ReportSection section{texts.measurements, {}, {}, texts.no_measurements};
  // Without measurements the section carries only its empty text, not a table of bare headers.
  if (distributions.empty()) return section;
  FigureTable table{
      "",
      {texts.step, texts.measurement, texts.unit, texts.low_limit, texts.high_limit, texts.count,
       texts.mean, texts.standard_deviation, texts.min, texts.max, texts.cpk},
      {},
      ""};
  for (const MeasurementDistribution& d : distributions) {
    table.rows.push_back(
        {d.step, d.measurement, d.unit, Optional(d.low, texts, locale),
         Optional(d.high, texts, locale), Whole(d.count, locale), Optional(d.mean, texts, locale),
         Optional(d.standard_deviation, texts, locale), Optional(d.min, texts, locale),
         Optional(d.max, texts, locale), Real(d.cpk, 2, texts, locale)});
    // The row is already in the table, so this skips only the drawing. It also guards the reads of
    // min and max below.
    if (section.figures.size() == kMaxHistograms || d.count == 0 || !d.min || !d.max) continue;
    const auto counts = std::find_if(histograms.begin(), histograms.end(),
                                     [&](const MeasurementHistogram& h) { return SameKey(d, h); });
    if (counts == histograms.end()) continue;
    // The bin width must come from the same kHistogramBins the counts were read with: values from
    // 1.0 to 3.0 in 20 bins give a width of 0.1. Values all alike give a width of 0, with every
    // count in the first bin.
    Histogram histogram{d.step + ": " + d.measurement + (d.unit.empty() ? "" : " (" + d.unit + ")"),
                        texts.values,
                        texts.low_limit,
                        texts.high_limit,
                        *d.min,
                        (*d.max - *d.min) / kHistogramBins,
                        {},
                        d.low,
                        d.high};
    for (const int64_t count : counts->counts) {
      histogram.counts.push_back(static_cast<uint64_t>(std::max<int64_t>(count, 0)));
    }
    // The separator is a middle dot in UTF-8 bytes; the space after it also ends the hex escape.
    const std::string caption = texts.count + " " + Whole(d.count, locale) + " \xC2\xB7 " +
                                texts.mean + " " + Optional(d.mean, texts, locale) + " \xC2\xB7 " +
                                texts.standard_deviation + " " +
                                Optional(d.standard_deviation, texts, locale) + " \xC2\xB7 " +
                                texts.cpk + " " + Real(d.cpk, 2, texts, locale);
    section.figures.push_back({HistogramSvg(histogram, locale), caption});
  }
  // Once the cap is reached, a table without headers or rows carries the note on the rest: 45
  // distributions with 40 drawn give "and more" for 5. Distributions passed over for want of
  // values count among the rest too.
  if (distributions.size() > section.figures.size() && section.figures.size() == kMaxHistograms) {
    section.tables.push_back(
        {"", {}, {}, locale.and_more(distributions.size() - section.figures.size())});
  }
  section.tables.push_back(std::move(table));
  return section;
}

}  // namespace

YieldPage BuildYieldPage(RecordStore& store, const YieldFilter& filter, const YieldPageTexts& texts,
                         const ChartLocale& locale, const StoreOpener& beside) {
  // The figures besides the yields are read while the yields are; the
  // Paretos each on one connection, as they take less time than the yields.
  auto by_step =
      ReadBeside(store, beside, [filter](RecordStore& own) { return FailuresByStep(own, filter); });
  auto by_measurement = ReadBeside(
      store, beside, [filter](RecordStore& own) { return FailuresByMeasurement(own, filter); });
  // The filter and the opener are copied into the task, which may run beside this function. The
  // opener is passed on, unlike for the Paretos, so that this read can spread over several
  // connections itself.
  auto measured = ReadBeside(store, beside, [filter, beside](RecordStore& own) {
    return ReadMeasurementFigures(own, filter, kHistogramBins, beside);
  });
  YieldPage yield;
  ReportPage& report = yield.page;
  report.language = texts.language;
  report.title = texts.title;
  report.facts = texts.facts;

  // Every grouping the page shows, at once with `beside`; by hour or by day
  // is picked from the whole's span below.
  const std::vector<std::vector<YieldRow>> yields =
      YieldsOfEach(store, filter,
                   {YieldGrouping::None, YieldGrouping::Hour, YieldGrouping::Day,
                    YieldGrouping::Station, YieldGrouping::Slot},
                   beside);
  // The indices follow the list of groupings above: 0 whole, 1 hour, 2 day, 3 station, 4 slot. A
  // change to that list must be carried through here and below. The whole always has exactly one
  // row, so front() is valid even without runs.
  const YieldRow& whole = yields[0].front();
  report.key_figures = {
      {texts.units, Whole(whole.units, locale)},
      {texts.first_pass, Share(whole.FirstPassYield(), texts, locale)},
      {texts.second_pass, Share(whole.SecondPassYield(), texts, locale)},
      {texts.last_pass, Share(whole.LastPassYield(), texts, locale)},
      {texts.retests_per_unit, Real(whole.RetestsPerUnit(), 2, texts, locale)},
      {texts.units_per_hour, Real(whole.UnitsPerHour(), 1, texts, locale)},
      {texts.stopped, Whole(whole.stopped, locale)},
      {texts.interrupted, Whole(whole.interrupted, locale)},
  };

  // By hour when the runs fit in two days, else by day.
  const bool hourly = whole.first_started_us && whole.last_ended_us &&
                      *whole.last_ended_us - *whole.first_started_us <= kHourlyUpToUs;
  // A span of exactly 48 hours still counts as hourly; without attempts there is no span, and the
  // chart goes by day.
  YieldOverTimeChart over_time{
      hourly ? texts.yield_by_hour : texts.yield_by_day, texts.first_pass, texts.last_pass, {}};
  for (const YieldRow& row : yields[hourly ? 1 : 2]) {
    // A period in which no unit had its first attempt has no yield, and drawing it would show a
    // false 0 %. Past this check the yields have a base, so the zeros below are only a formal
    // fallback.
    if (row.first_runs == 0) continue;
    over_time.periods.push_back(
        {texts.period(row.group, hourly), static_cast<uint64_t>(row.first_runs),
         row.FirstPassYield().value_or(0), row.LastPassYield().value_or(0)});
  }
  report.sections.push_back(
      {texts.over_time, {{YieldOverTimeSvg(over_time, locale), ""}}, {}, texts.no_runs});

  const std::vector<FailureCount> step_failures = by_step.get();
  ReportSection failures{texts.failures, {}, {}, texts.no_failures};
  failures.figures.push_back({ParetoSvg({texts.failures_by_step, texts.failures, texts.cumulative,
                                         Causes(step_failures, false)},
                                        locale),
                              ""});
  // Filled in step with the figures, by step first and then by measurement, since the caller
  // matches bars to charts by position.
  std::vector<std::vector<FailureCount>>& bars = yield.pareto_bars;
  bars.push_back(Bars(step_failures, false));
  const std::vector<FailureCount> measurement_failures = by_measurement.get();
  // The Pareto by step is always added, but the one by measurement only when a measurement failed:
  // steps can fail without one.
  if (!measurement_failures.empty()) {
    failures.figures.push_back({ParetoSvg({texts.failures_by_measurement, texts.failures,
                                           texts.cumulative, Causes(measurement_failures, true)},
                                          locale),
                                ""});
    bars.push_back(Bars(measurement_failures, true));
  }
  // A Pareto without bars has nothing to click.
  std::erase_if(bars, [](const std::vector<FailureCount>& shown) { return shown.empty(); });
  report.sections.push_back(std::move(failures));

  report.sections.push_back({texts.by_station_and_slot,
                             {},
                             {GroupTable(yields[3], texts.station, texts, locale),
                              GroupTable(yields[4], texts.slot, texts, locale)},
                             texts.no_runs});
  report.sections.push_back(Measurements(measured.get(), texts, locale));
  return yield;
}

}  // namespace volmar::records
