/*
 * Builds the yield report as an HTML page in the user's language and formats, and writes it to a
 * file. YieldHtml collects the translated texts and a set of formatting callbacks, has the page
 * built from the store and renders it; WriteYieldHtml saves the result. All numbers and dates pass
 * through one shared UserLocale, which leaves the program's global locale alone.
 */
#include "cli/yield_html.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "cli/messages.h"
#include "cli/whole_file.h"
#include "records/record.h"
#include "records/report_page.h"
#include "records/unit_label.h"
#include "records/yield_charts.h"
#include "records/yield_page.h"

namespace volmar::cli {
namespace {

// The user's numbers and dates: the program itself keeps C's numbers for
// what it prints for programs, so the report formats in a locale of its own.
class UserLocale {
 public:
  // Only numbers and dates follow the environment. newlocale gives the empty value when the system
  // lacks the locale named there, and the methods below then fall back to plain formats.
  UserLocale() : locale_(newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", locale_t{})) {}
  ~UserLocale() {
    if (locale_ != locale_t{}) freelocale(locale_);
  }
  // A copy would hold the same handle, and the second destructor would free it again.
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;

  // `value` with `decimals` decimals, the locale's decimal mark and its
  // thousands separator between groups of three digits.
  std::string Number(double value, int decimals) const {
    // to_chars writes digits free of any locale, and the marks are put in by hand below. A number
    // too long for the buffer shows as "?".
    char digits[64];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    if (error != std::errc{}) return "?";
    const std::string plain(digits, end);
    // Without a decimal point, find gives npos, and the minimum makes the end of the text the end
    // of the whole part.
    const size_t point = std::min(plain.find('.'), plain.size());
    const size_t first = plain[0] == '-' ? 1 : 0;
    std::string text = plain.substr(0, first);
    for (size_t i = first; i < point; ++i) {
      // Counts from the point leftwards: for 1234567.5 the point is at 7, so separators go in
      // before indexes 1 and 4, giving 1,234,567.5 where the mark is a comma. The first digit is
      // skipped, so that -123456 does not become -,123,456.
      if (i != first && (point - i) % 3 == 0) text += Langinfo(THOUSEP, "");
      text += plain[i];
    }
    if (point < plain.size()) text += Langinfo(RADIXCHAR, ".") + plain.substr(point + 1);
    return text;
  }
  // `format` of strftime for the moment `us` (UTC microseconds), local time.
  std::string Time(int64_t us, const char* format) const {
    const std::time_t seconds = static_cast<std::time_t>(us / 1'000'000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return Format(parts, format);
  }
  std::string Format(const std::tm& parts, const char* format) const {
    char text[128];
    // strftime has no locale argument here, so the thread's locale is switched around the call and
    // put back at once. A result that does not fit has length 0 and gives an empty string.
    const locale_t before = Use();
    const size_t length = std::strftime(text, sizeof text, format, &parts);
    Restore(before);
    return std::string(text, length);
  }

 private:
  std::string Langinfo(nl_item item, const char* otherwise) const {
    if (locale_ == locale_t{}) return otherwise;
    return nl_langinfo_l(item, locale_);
  }
  // Returns the locale to go back to. The empty value says that nothing was switched, and Restore
  // then does nothing.
  locale_t Use() const { return locale_ == locale_t{} ? locale_t{} : uselocale(locale_); }
  static void Restore(locale_t before) {
    if (before != locale_t{}) uselocale(before);
  }
  locale_t locale_;
};

// Made on the first call and kept until the program ends, so the environment is read once and the
// callbacks may use it at any time.
const UserLocale& User() {
  static const UserLocale user;
  return user;
}

records::ChartLocale CliChartLocale() {
  records::ChartLocale locale;
  // The callbacks capture nothing and reach the locale through User(), so they stay valid after
  // this function returns.
  locale.number = [](double value, int decimals) { return User().Number(value, decimals); };
  locale.percent = [](double share, int decimals) {
    return Fill(_("%1%"), {User().Number(share * 100, decimals)});
  };
  locale.and_more = [](size_t count) {
    // ngettext picks the plural form from the count itself, while the text shows the count as the
    // locale writes it.
    return Fill(::ngettext("and %1 more", "and %1 more", count),
                {User().Number(static_cast<double>(count), 0)});
  };
  locale.no_data = _("No data");
  return locale;
}

// "2027-01-02" or "2027-01-02T14" as the locale writes a day or an hour.
std::string PeriodText(const std::string& period, bool hour) {
  std::tm parts{};
  int hours = 0;
  // sscanf returns how many parts it read: 3 for a day, 4 with an hour. Too few for what was
  // asked, and the period is shown as text instead.
  const int read = std::sscanf(period.c_str(), "%4d-%2d-%2dT%2d", &parts.tm_year, &parts.tm_mon,
                               &parts.tm_mday, &hours);
  if (read < 3 || (hour && read < 4)) return records::ShownText(period);
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  parts.tm_hour = hours;
  return User().Format(parts, hour ? "%x %H:00" : "%x");
}

std::string FilterText(const records::YieldFilter& filter) {
  std::string picked;
  // Puts a comma before each part but the first, so a unit and a station read "unit A, station B"
  // inside the sentence below.
  const auto add = [&](const std::string& text) { picked += (picked.empty() ? "" : ", ") + text; };
  if (filter.unit) add(Fill(_("unit %1"), {records::ShownText(*filter.unit)}));
  if (filter.station) add(Fill(_("station %1"), {records::ShownText(*filter.station)}));
  if (filter.target) add(Fill(_("test %1"), {records::ShownText(*filter.target)}));
  if (filter.slot) add(Fill(_("slot %1"), {records::ShownText(*filter.slot)}));
  if (filter.since_us) add(Fill(_("since %1"), {User().Time(*filter.since_us, "%x %X")}));
  if (filter.until_us) add(Fill(_("until %1"), {User().Time(*filter.until_us, "%x %X")}));
  return picked.empty() ? _("Every recorded run.") : Fill(_("Runs of %1."), {picked});
}

records::YieldPageTexts CliYieldTexts(const records::RecordStore& store,
                                      const records::YieldFilter& filter) {
  records::YieldPageTexts texts;
  // The catalogue names its own language; English is the source.
  texts.language = _("en");
  texts.title = _("Yield");
  // Two lines of facts: which runs the page covers, then where they came from and when it was
  // written, in local time.
  texts.facts = {FilterText(filter),
                 Fill(_("From %1, written %2."), {records::ShownText(store.Name()),
                                                  User().Time(records::UtcNowUs(), "%x %X")})};
  texts.units = _("Units");
  texts.first_pass = _("First-pass yield");
  texts.second_pass = _("Second-pass yield");
  texts.last_pass = _("Last-pass yield");
  texts.retests_per_unit = _("Retests per unit");
  texts.units_per_hour = _("Units per hour");
  texts.attempts = _("Attempts");
  texts.stopped = _("Stopped");
  texts.interrupted = _("Interrupted");
  texts.none = "\xE2\x80\x93";
  texts.over_time = _("Yield over time");
  texts.yield_by_day = _("Yield by day");
  texts.yield_by_hour = _("Yield by hour");
  texts.failures = _("Failures");
  texts.failures_by_step = _("Failures by step");
  texts.failures_by_measurement = _("Failures by measurement");
  texts.cumulative = _("Cumulative share");
  texts.by_station_and_slot = _("By station and slot");
  texts.station = _("Station");
  texts.slot = _("Slot");
  texts.no_runs = _("No runs.");
  texts.no_failures = _("No failures.");
  texts.measurements = _("Measurements");
  texts.values = _("Values");
  texts.low_limit = _("Low limit");
  texts.high_limit = _("High limit");
  texts.step = _("Step");
  texts.measurement = _("Measurement");
  texts.unit = _("Unit");
  texts.count = _("n");
  texts.mean = _("Mean");
  texts.standard_deviation = _("s");
  texts.min = _("Min");
  texts.max = _("Max");
  texts.cpk = _("Cpk");
  texts.no_measurements = _("No measurements.");
  // Handed over as a function, so each day or hour is formatted in the user's locale as the page
  // is built.
  texts.period = PeriodText;
  return texts;
}

}  // namespace

std::string YieldHtml(records::RecordStore& store, const records::YieldFilter& filter,
                      const records::StoreOpener& beside) {
  return records::ReportPageHtml(
      records::BuildYieldPage(store, filter, CliYieldTexts(store, filter), CliChartLocale(), beside)
          .page);
}

// The whole page exists in memory before the file is touched, so an exception while reading the
// store leaves an earlier page at `path` as it was. Returns 0 or the system's error number.
int WriteYieldHtml(records::RecordStore& store, const records::YieldFilter& filter,
                   const std::string& path, const records::StoreOpener& beside) {
  return WriteWholeFile(path, YieldHtml(store, filter, beside));
}

}  // namespace volmar::cli
