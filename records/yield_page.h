// The yield report filled from the figures (records/yield_figures.h): the
// one place that says what the HTML page and the window's Yield tab show,
// in the caller's words (gettext in volmar50-cli, tr() in the window).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "records/record_store.h"
#include "records/report_page.h"
#include "records/yield_charts.h"
#include "records/yield_figures.h"

namespace volmar::records {

// Every text of the report in one language.
struct YieldPageTexts {
  std::string language;  // "en", "tr"
  std::string title;
  std::vector<std::string> facts;  // what the caller says of the filter and the time
  // Key figures and the tables' columns.
  std::string units, first_pass, second_pass, last_pass, retests_per_unit, units_per_hour, attempts,
      stopped, interrupted;
  std::string none;  // a figure without a base: "–"
  // Sections and charts.
  std::string over_time, yield_by_day, yield_by_hour;
  std::string failures, failures_by_step, failures_by_measurement, cumulative;
  std::string by_station_and_slot, station, slot, no_runs;
  std::string no_failures;
  // The measurements' section: its histograms' axis and limits, and the
  // table of every distribution.
  std::string measurements, values, low_limit, high_limit, step, measurement, unit, count, mean,
      standard_deviation, min, max, cpk, no_measurements;
  // A period of the figures ("2027-01-02", "2027-01-02T14") as the
  // caller's locale writes it.
  std::function<std::string(const std::string& period, bool hour)> period;
};

// Histograms drawn at most (the table lists every measurement), and the
// bins of each.
inline constexpr size_t kMaxHistograms = 40;
inline constexpr int kHistogramBins = 20;

// Runs spanning at most this are shown by hour, longer ones by day.
inline constexpr int64_t kHourlyUpToUs = 48LL * 3600 * 1'000'000;

struct YieldPage {
  ReportPage page;
  // What a click on a Pareto's bar stands for: for each Pareto that draws
  // bars, in the page's order, its bars from the left (the measurement
  // empty in the Pareto by step).
  std::vector<std::vector<FailureCount>> pareto_bars;
};

// Runs the figures' queries on `store` for `filter`; with `beside`, at
// once, each on a connection of its own. Throws what the store throws.
YieldPage BuildYieldPage(RecordStore& store, const YieldFilter& filter, const YieldPageTexts& texts,
                         const ChartLocale& locale, const StoreOpener& beside = {});

}  // namespace volmar::records
