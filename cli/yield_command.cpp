/*
 * Reads a yield report from the record store and prints it as tables, JSON or CSV, or hands the
 * store on to have an HTML page written. PrintYield drives it all: it opens the store, turns the
 * options into a filter and picks one output. Tables go through LocaleText, which formats for the
 * operator, and through PrintTable, which aligns by display width. JSON and CSV keep untranslated
 * names and locale-free numbers, so that programs can read them.
 */
#include "cli/yield_command.h"
#include "cli/messages.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <locale>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/records_source.h"
#include "cli/terminal_text.h"
#include "cli/yield_html.h"
#include "records/record.h"
#include "records/records_csv.h"
#include "records/sqlite_store.h"
#include "records/unit_label.h"

namespace volmar::cli {

namespace {

using records::FailureCount;
using records::MeasurementDistribution;
using records::YieldGrouping;
using records::YieldReport;
using records::YieldRow;

// The offset from UTC of the station's own clock now: its days and hours.
int64_t LocalUtcOffsetS() {
  // tm_gmtoff counts seconds east of UTC, so a station at UTC+3 gives 10800. If the local time
  // cannot be found, 0 makes the days and hours those of UTC.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

// Carries the common record filter over to the yield figures. The plan comes from its own option,
// yield_plan, and not from the record filter.
records::YieldFilter FilterOf(const CliOptions& options) {
  const records::RecordFilter& f = options.filter;
  return {.since_us = f.since_us,
          .until_us = f.until_us,
          .station = f.station,
          .unit = f.unit,
          .target = options.yield_plan,
          .slot = f.slot,
          .utc_offset_s = LocalUtcOffsetS()};
}

// The groups' names as the command line takes them.
const char* GroupingName(YieldGrouping grouping) {
  // These words serve three outputs: as they are in JSON and CSV, and as catalogue keys for the
  // table's first heading. A changed or added word therefore needs the same change in
  // kGroupHeadings, or its heading has no translation.
  switch (grouping) {
    case YieldGrouping::Station:
      return "station";
    case YieldGrouping::Slot:
      return "slot";
    case YieldGrouping::Target:
      return "plan";
    case YieldGrouping::Image:
      return "image";
    case YieldGrouping::Day:
      return "day";
    case YieldGrouping::Hour:
      return "hour";
    case YieldGrouping::None:
      break;
  }
  return "all";
}

// Marked for the catalogue: the first column's heading, by grouping.
[[maybe_unused]] constexpr const char* kGroupHeadings[] = {
    N_("station"), N_("slot"), N_("plan"), N_("image"), N_("day"), N_("hour"), N_("all"),
};

// Numbers and dates as the operator's locale (LC_ALL, LC_NUMERIC, LANG)
// writes them; the C locale's where it names none the system has.
class LocaleText {
 public:
  LocaleText() {
    try {
      // An empty name takes the locale from the environment, and the constructor throws when the
      // system does not have it. The C variants, such as "C.UTF-8", are replaced by the classic
      // locale because DayOrHour compares with that one to choose its date format.
      locale_ = std::locale("");
      const std::string name = locale_.name();
      if (name == "C" || name == "POSIX" || name.starts_with("C."))
        locale_ = std::locale::classic();
    } catch (const std::runtime_error&) {
      locale_ = std::locale::classic();
    }
  }

  // The stream gets the locale for itself, so the grouping of digits never reaches the program's
  // other output.
  std::string Count(int64_t number) const {
    std::ostringstream out;
    out.imbue(locale_);
    out << number;
    return out.str();
  }
  std::string Fixed(double number, int digits) const {
    std::ostringstream out;
    out.imbue(locale_);
    out << std::fixed << std::setprecision(digits) << number;
    return out.str();
  }
  // A figure that has no value shows as "-", which keeps it apart from a true zero.
  std::string Fixed(const std::optional<double>& number, int digits) const {
    return number ? Fixed(*number, digits) : "-";
  }
  // A measured value: six significant digits.
  std::string Value(const std::optional<double>& number) const {
    if (!number) return "-";
    std::ostringstream out;
    out.imbue(locale_);
    out << std::setprecision(6) << *number;
    return out.str();
  }
  // Takes a ratio and not a percentage: 0.975 becomes 97.5 with one decimal. The sign comes from
  // the catalogue, so that a translation can place it as its language does.
  std::string Percent(const std::optional<double>& ratio) const {
    return ratio ? Fill(_("%1%"), {Fixed(*ratio * 100, 1)}) : "-";
  }
  // "2027-01-04" or "2027-01-04T14" as the locale writes a date, and the hour.
  std::string DayOrHour(const std::string& text) const {
    std::tm tm{};
    int hour = 0;
    // Thirteen characters are a date of ten, the "T" and two digits of the hour, which start at
    // index 11.
    const bool with_hour = text.size() == 13;
    // Text that does not read as a date, or as an hour where one is expected, is returned
    // unchanged.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3 ||
        (with_hour && std::sscanf(text.c_str() + 11, "%2d", &hour) != 1)) {
      return text;
    }
    // tm counts years from 1900 and months from 0, so "2027-01-04" is held as 127, 0 and 4.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_hour = hour;
    std::ostringstream out;
    out.imbue(locale_);
    // The C locale's date is American and of two-digit years: the day as
    // the records write it instead.
    const bool plain = locale_ == std::locale::classic();
    out << std::put_time(
        &tm, plain ? (with_hour ? "%Y-%m-%d %H:00" : "%Y-%m-%d") : (with_hour ? "%x %H:00" : "%x"));
    return out.str();
  }

 private:
  std::locale locale_;
};

// A table's columns as wide as the terminal draws them; those after the
// first, the numbers, aligned right.
using TableRow = std::vector<std::string>;
// Makes two passes, the first to find each column's width and the second to print. The header sets
// the number of columns: cells beyond it are left out, and a shorter row just ends early. The
// first text_columns columns are aligned left and the rest right.
void PrintTable(std::ostream& out, const TableRow& header, const std::vector<TableRow>& rows,
                size_t text_columns = 1) {
  std::vector<size_t> width(header.size(), 0);
  const auto widen = [&width](const TableRow& row) {
    for (size_t i = 0; i < row.size() && i < width.size(); ++i) {
      width[i] = std::max(width[i], DisplayWidth(row[i]));
    }
  };
  widen(header);
  for (const TableRow& row : rows) widen(row);
  const auto print = [&](const TableRow& row) {
    std::string line;
    for (size_t i = 0; i < row.size() && i < width.size(); ++i) {
      if (i > 0) line += "  ";
      // The width is the largest over the header and these same rows, so the subtraction cannot
      // fall below zero. Counting bytes here instead would shift the columns after a letter of
      // several bytes.
      const std::string blanks(width[i] - DisplayWidth(row[i]), ' ');
      line += i < text_columns ? row[i] + blanks : blanks + row[i];
    }
    // Drops the padding at the end of the line. For a line of blanks only, find_last_not_of gives
    // npos, and npos + 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  };
  print(header);
  for (const TableRow& row : rows) print(row);
}

// The order of the tests matters: without a grouping the label is "all" whatever the group holds,
// and an empty group must be caught before it is read as a date or cut as an image.
std::string GroupLabel(const LocaleText& text, YieldGrouping grouping, const std::string& group) {
  if (grouping == YieldGrouping::None) return _("all");
  if (group.empty()) return _("(none)");
  if (grouping == YieldGrouping::Day || grouping == YieldGrouping::Hour) {
    return text.DayOrHour(group);
  }
  // Twelve hex digits tell one firmware from another; --json has them all.
  if (grouping == YieldGrouping::Image) return group.substr(0, 12);
  return records::ShownText(group);
}

// The cells stand in the order of the header in PrintTables, and a column added here must be added
// there at the same place. The mean duration is stored in milliseconds and shown in seconds: 12340
// becomes 12.3.
TableRow YieldCells(const LocaleText& text, const std::string& label, const YieldRow& y) {
  return {label,
          text.Count(y.units),
          text.Percent(y.FirstPassYield()),
          text.Percent(y.SecondPassYield()),
          text.Percent(y.LastPassYield()),
          text.Fixed(y.RetestsPerUnit(), 2),
          text.Count(y.stopped),
          text.Count(y.interrupted),
          text.Fixed(y.UnitsPerHour(), 1),
          y.mean_duration_ms ? text.Fixed(*y.mean_duration_ms / 1000, 1) : "-"};
}

// Each bar's share of all the failures of its Pareto, and the shares so far.
std::vector<TableRow> ParetoRows(const LocaleText& text, const std::vector<FailureCount>& bars,
                                 bool measurements) {
  // The total must be known before the first row, so the bars are summed in a pass of their own.
  // Bars of 6, 3 and 1 failures make 10: the shares are 60.0, 30.0 and 10.0 percent, and the
  // cumulative ones 60.0, 90.0 and 100.0. The bars keep the order they came in. With no bars the
  // loop below does not run, and nothing is divided.
  int64_t total = 0;
  for (const FailureCount& bar : bars) total += bar.failures;
  std::vector<TableRow> rows;
  int64_t so_far = 0;
  for (const FailureCount& bar : bars) {
    so_far += bar.failures;
    TableRow row = {records::ShownText(bar.step)};
    // The extra cell must match the extra heading that PrintTables passes for the failures by
    // measurement.
    if (measurements) row.push_back(records::ShownText(bar.measurement));
    row.push_back(text.Count(bar.failures));
    row.push_back(text.Count(bar.units));
    row.push_back(text.Percent(static_cast<double>(bar.failures) / static_cast<double>(total)));
    row.push_back(text.Percent(static_cast<double>(so_far) / static_cast<double>(total)));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Puts an empty line and a title before the table. Without rows it prints "none" in place of a
// header with nothing under it.
void PrintSection(std::ostream& out, const char* title, const TableRow& header,
                  const std::vector<TableRow>& rows, size_t text_columns) {
  out << '\n' << title << '\n';
  if (rows.empty()) {
    out << _("none") << '\n';
    return;
  }
  PrintTable(out, header, rows, text_columns);
}

// Prints the yield table, the two failure tables and the measurements, in that order. One
// LocaleText serves them all, so the environment's locale is looked up once per report.
void PrintTables(std::ostream& out, const YieldReport& report, YieldGrouping grouping) {
  const LocaleText text;
  out << _("Yield") << '\n';
  std::vector<TableRow> rows;
  for (const YieldRow& y : report.groups) {
    rows.push_back(YieldCells(text, GroupLabel(text, grouping, y.group), y));
  }
  // The whole period closes the table as its last row, under the groups it sums up, whereas the
  // CSV puts it first.
  rows.push_back(YieldCells(text, _("all"), report.whole));
  PrintTable(out,
             {grouping == YieldGrouping::None ? "" : _(GroupingName(grouping)), _("units"),
              _("first pass"), _("second pass"), _("last pass"), _("retests per unit"),
              _("stopped"), _("interrupted"), _("units per hour"), _("mean duration (s)")},
             rows);
  PrintSection(out, _("Failures by step"),
               {_("step"), _("failures"), _("units"), _("share"), _("cumulative")},
               ParetoRows(text, report.failures_by_step, false), 1);
  PrintSection(
      out, _("Failures by measurement"),
      {_("step"), _("measurement"), _("failures"), _("units"), _("share"), _("cumulative")},
      ParetoRows(text, report.failures_by_measurement, true), 2);
  // The vector is used again for the measurements, and without this the yield rows would be
  // printed among them.
  rows.clear();
  for (const MeasurementDistribution& d : report.measurements) {
    const std::string name = records::ShownText(d.measurement);
    // The unit joins the measurement's name in one cell, as in "name (unit)". The two leading
    // cells are text, hence the 2 passed to PrintSection below.
    rows.push_back({records::ShownText(d.step),
                    d.unit.empty() ? name : Fill(_("%1 (%2)"), {name, records::ShownText(d.unit)}),
                    text.Count(d.count), text.Value(d.mean), text.Value(d.standard_deviation),
                    text.Value(d.min), text.Value(d.max), text.Value(d.low), text.Value(d.high),
                    text.Fixed(d.cpk, 2)});
  }
  PrintSection(out, _("Measurements"),
               {_("step"), _("measurement"), _("count"), _("mean"), _("standard deviation"),
                _("min"), _("max"), _("low"), _("high"), _("Cpk")},
               rows, 2);
}

// A missing figure becomes JSON null, so the key is present in each object and a reader can tell
// "no value" from 0.
nlohmann::ordered_json Number(const std::optional<double>& number) {
  return number ? nlohmann::ordered_json(*number) : nullptr;
}
nlohmann::ordered_json Time(const std::optional<int64_t>& us) {
  return us ? nlohmann::ordered_json(records::UtcText(*us)) : nullptr;
}

// Gives the raw counts as well as the ratios, so that a program can add up groups and work out its
// own. The ratios stay fractions: 0.975 here is 97.5% in the table. ordered_json keeps the keys in
// the order written.
nlohmann::ordered_json YieldJson(const YieldRow& y) {
  return {{"group", y.group},
          {"units", y.units},
          {"first_runs", y.first_runs},
          {"first_pass", y.first_pass},
          {"second_pass", y.second_pass},
          {"last_pass", y.last_pass},
          {"attempts", y.attempts},
          {"stopped", y.stopped},
          {"interrupted", y.interrupted},
          {"first_pass_yield", Number(y.FirstPassYield())},
          {"second_pass_yield", Number(y.SecondPassYield())},
          {"last_pass_yield", Number(y.LastPassYield())},
          {"retests_per_unit", Number(y.RetestsPerUnit())},
          {"units_per_hour", Number(y.UnitsPerHour())},
          {"mean_duration_ms", Number(y.mean_duration_ms)},
          {"first_started", Time(y.first_started_us)},
          {"last_ended", Time(y.last_ended_us)}};
}

// Carries only the counts: the shares and the running sum of the printed table are left to the
// reader. "measurement" is set before the counts because the key order follows the order of
// insertion.
nlohmann::ordered_json ParetoJson(const std::vector<FailureCount>& bars, bool measurements) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const FailureCount& bar : bars) {
    nlohmann::ordered_json item = {{"step", bar.step}};
    if (measurements) item["measurement"] = bar.measurement;
    item["failures"] = bar.failures;
    item["units"] = bar.units;
    all.push_back(std::move(item));
  }
  return all;
}

nlohmann::ordered_json DistributionJson(const MeasurementDistribution& d) {
  return {{"step", d.step},         {"measurement", d.measurement},
          {"unit", d.unit},         {"low", Number(d.low)},
          {"high", Number(d.high)}, {"count", d.count},
          {"mean", Number(d.mean)}, {"standard_deviation", Number(d.standard_deviation)},
          {"min", Number(d.min)},   {"max", Number(d.max)},
          {"cpk", Number(d.cpk)}};
}

void PrintJson(std::ostream& out, const YieldReport& report, YieldGrouping grouping) {
  // Started as an explicit array, because a default json value is null and a report without groups
  // would print null instead of [].
  nlohmann::ordered_json groups = nlohmann::ordered_json::array();
  for (const YieldRow& y : report.groups) groups.push_back(YieldJson(y));
  nlohmann::ordered_json measurements = nlohmann::ordered_json::array();
  for (const MeasurementDistribution& d : report.measurements) {
    measurements.push_back(DistributionJson(d));
  }
  const nlohmann::ordered_json object = {
      {"by", grouping == YieldGrouping::None ? nlohmann::ordered_json()
                                             : nlohmann::ordered_json(GroupingName(grouping))},
      {"whole", YieldJson(report.whole)},
      {"groups", groups},
      {"failures_by_step", ParetoJson(report.failures_by_step, false)},
      {"failures_by_measurement", ParetoJson(report.failures_by_measurement, true)},
      {"measurements", measurements},
  };
  // An indent of -1 puts the object on one line. With the replace handler, bytes that are not
  // valid UTF-8 come out as the replacement character. The default handler would throw, and
  // PrintYield calls this outside its try block.
  out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// A number for a program to read: the C locale's, as short as reads back
// exactly; empty for none.
std::string CsvNumber(const std::optional<double>& number) {
  if (!number) return "";
  // The shortest exact form of a double takes at most 24 characters, such as
  // -2.2250738585072014e-308, so 32 are enough. to_chars ignores the locale, so the decimal mark
  // is a point in any language.
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, *number);
  return error == std::errc() ? std::string(text, end) : "";
}

// The sixteen fields follow the header line in PrintCsv one for one. `by` comes as an argument
// because the whole period's row is marked "all" whatever the grouping.
std::vector<std::string> YieldCsvFields(const std::string& by, const YieldRow& y) {
  return {by,
          y.group,
          std::to_string(y.units),
          std::to_string(y.first_runs),
          std::to_string(y.first_pass),
          std::to_string(y.second_pass),
          std::to_string(y.last_pass),
          std::to_string(y.attempts),
          std::to_string(y.stopped),
          std::to_string(y.interrupted),
          CsvNumber(y.FirstPassYield()),
          CsvNumber(y.SecondPassYield()),
          CsvNumber(y.LastPassYield()),
          CsvNumber(y.RetestsPerUnit()),
          CsvNumber(y.UnitsPerHour()),
          CsvNumber(y.mean_duration_ms)};
}

// One table per figure, each with its own header line, an empty line
// between them; the whole period's row first, its `by` "all".
void PrintCsv(std::ostream& out, const YieldReport& report, YieldGrouping grouping) {
  using records::CsvLineOf;
  // The column names are not translated, so a program finds them whatever language the operator
  // uses.
  out << CsvLineOf({"by", "group", "units", "first_runs", "first_pass", "second_pass", "last_pass",
                    "attempts", "stopped", "interrupted", "first_pass_yield", "second_pass_yield",
                    "last_pass_yield", "retests_per_unit", "units_per_hour", "mean_duration_ms"});
  out << CsvLineOf(YieldCsvFields("all", report.whole));
  for (const YieldRow& y : report.groups)
    out << CsvLineOf(YieldCsvFields(GroupingName(grouping), y));
  out << "\r\n" << CsvLineOf({"step", "measurement", "failures", "units"});
  // Both lists share one table and one header: first the failures by step, then those by
  // measurement.
  for (const auto* bars : {&report.failures_by_step, &report.failures_by_measurement}) {
    for (const FailureCount& bar : *bars) {
      out << CsvLineOf(
          {bar.step, bar.measurement, std::to_string(bar.failures), std::to_string(bar.units)});
    }
  }
  out << "\r\n"
      << CsvLineOf({"step", "measurement", "unit", "low", "high", "count", "mean",
                    "standard_deviation", "min", "max", "cpk"});
  for (const MeasurementDistribution& d : report.measurements) {
    out << CsvLineOf({d.step, d.measurement, d.unit, CsvNumber(d.low), CsvNumber(d.high),
                      std::to_string(d.count), CsvNumber(d.mean), CsvNumber(d.standard_deviation),
                      CsvNumber(d.min), CsvNumber(d.max), CsvNumber(d.cpk)});
  }
}

}  // namespace

// Opening and reading happen inside the try block, and printing after it, so only failures up to
// the finished report are told as records that cannot be read. A page request is settled inside
// the block and returns from there, so the JSON and CSV options have no effect on it.
ExitCode PrintYield(const CliOptions& options, std::ostream& out, std::ostream& err) {
  YieldReport report;
  try {
    const std::unique_ptr<records::RecordStore> store = OpenRecordsToRead(options);
    // Each figure is read at once on a connection of its own.
    const records::StoreOpener beside = [&options] { return OpenRecordsToRead(options); };
    // A null store means there are no records yet. That is an error only when a page was asked
    // for: the other outputs go on with the empty report and exit as passed.
    if (!store && !options.yield_html.empty()) {
      err << "volmar50-cli: "
          << Fill(_("no records yet, no page written: %1"), {records::DefaultDatabasePath()})
          << '\n';
      return ExitCode::kUsage;
    }
    if (store && !options.yield_html.empty()) {
      // WriteYieldHtml returns 0 or a system error number, so a non-zero result is both the test
      // and the reason shown. An exception while the page is built goes to the handler below
      // instead.
      if (const int error = WriteYieldHtml(*store, FilterOf(options), options.yield_html, beside)) {
        err << "volmar50-cli: "
            << Fill(_("the page %1 cannot be written: %2"),
                    {options.yield_html, std::strerror(error)})
            << '\n';
        return ExitCode::kUsage;
      }
      return ExitCode::kPassed;
    }
    if (store)
      report = records::ReadYieldReport(*store, FilterOf(options), options.yield_by, beside);
  } catch (const std::exception& error) {
    err << "volmar50-cli: " << Fill(_("the records cannot be read: %1"), {error.what()}) << '\n';
    return ExitCode::kUsage;
  }
  // JSON wins when both options are set.
  if (options.json) {
    PrintJson(out, report, options.yield_by);
  } else if (options.csv) {
    PrintCsv(out, report, options.yield_by);
  } else {
    PrintTables(out, report, options.yield_by);
  }
  return ExitCode::kPassed;
}

}  // namespace volmar::cli
