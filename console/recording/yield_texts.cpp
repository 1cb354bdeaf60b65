/*
 * Supplies the wording and the number, percentage and date formats for the yield charts and page,
 * so that the records layer gets them as plain strings and callbacks. YieldChartLocale serves the
 * charts; YieldTexts serves the page and describes the filter in a sentence. The fixed strings are
 * looked up when these functions are called, so a translator installed later does not change them.
 * The callbacks ask for the default QLocale each time they run and so follow a later change of it.
 */
#include "console/recording/yield_texts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <climits>

#include "records/unit_label.h"

namespace volmar {
namespace {

// A text marked with QT_TRANSLATE_NOOP("YieldPage", ...), translated.
std::string Tr(const char* text) {
  return QCoreApplication::translate("YieldPage", text).toStdString();
}

QString Shown(const std::string& text) {
  return QString::fromStdString(records::ShownText(text));
}

QString Time(int64_t us) {
  // Whole milliseconds are enough for the short format; the division drops the rest, so 1999999
  // microseconds become 1999 ms. The time is shown in the station's local time zone.
  return QLocale().toString(QDateTime::fromMSecsSinceEpoch(us / 1000), QLocale::ShortFormat);
}

}  // namespace

records::ChartLocale YieldChartLocale() {
  records::ChartLocale locale;
  // Format 'f' keeps exactly the decimals asked for, trailing zeros included: 2.5 with two
  // decimals has the digits 2, 5, 0.
  locale.number = [](double value, int decimals) {
    return QLocale().toString(value, 'f', decimals).toStdString();
  };
  // `share` is a fraction of one: 0.985 with one decimal becomes 98.5 before the sign is added.
  // The sign is part of the translated pattern, so a language can place it differently or put a
  // space before it.
  locale.percent = [](double share, int decimals) {
    return QCoreApplication::translate("YieldPage", "%1%", "a percentage")
        .arg(QLocale().toString(share * 100, 'f', decimals))
        .toStdString();
  };
  locale.and_more = [](size_t count) {
    // The plural count of translate is an int. A larger size_t is held at INT_MAX, since a plain
    // cast could turn it negative and pick a wrong number and plural form.
    const int n = static_cast<int>(std::min<size_t>(count, INT_MAX));
    return QCoreApplication::translate("YieldPage", "and %n more", nullptr, n).toStdString();
  };

  locale.no_data = Tr(QT_TRANSLATE_NOOP("YieldPage", "No data"));
  return locale;
}

records::YieldPageTexts YieldTexts(const records::YieldFilter& filter) {
  records::YieldPageTexts texts;
  // Takes the language part of a name such as "de_DE", which gives "de".
  texts.language = QLocale().name().left(2).toStdString();
  texts.title = Tr(QT_TRANSLATE_NOOP("YieldPage", "Yield"));
  // Each condition that is set adds one phrase, in this fixed order. What counts is that the value
  // is present: a time of 0 is still listed.
  QStringList picked;
  if (filter.unit) {
    picked << QCoreApplication::translate("YieldPage", "unit %1").arg(Shown(*filter.unit));
  }
  if (filter.station) {
    picked << QCoreApplication::translate("YieldPage", "station %1").arg(Shown(*filter.station));
  }
  if (filter.target) {
    picked << QCoreApplication::translate("YieldPage", "test %1").arg(Shown(*filter.target));
  }
  if (filter.since_us) {
    picked << QCoreApplication::translate("YieldPage", "since %1").arg(Time(*filter.since_us));
  }
  if (filter.until_us) {
    picked << QCoreApplication::translate("YieldPage", "until %1").arg(Time(*filter.until_us));
  }
  // The facts are a list with a single sentence. Unit A7 and station B2 give "Runs of unit A7,
  // station B2."; with no condition set the sentence speaks of every run. The phrases are joined
  // first and inserted with one arg call, so a "%1" inside a label stays as it is.
  texts.facts = {picked.isEmpty() ? Tr(QT_TRANSLATE_NOOP("YieldPage", "Every recorded run."))
                                  : QCoreApplication::translate("YieldPage", "Runs of %1.")
                                        .arg(picked.join(QStringLiteral(", ")))
                                        .toStdString()};
  texts.units = Tr(QT_TRANSLATE_NOOP("YieldPage", "Units"));
  texts.first_pass = Tr(QT_TRANSLATE_NOOP("YieldPage", "First-pass yield"));
  texts.second_pass = Tr(QT_TRANSLATE_NOOP("YieldPage", "Second-pass yield"));
  texts.last_pass = Tr(QT_TRANSLATE_NOOP("YieldPage", "Last-pass yield"));
  texts.retests_per_unit = Tr(QT_TRANSLATE_NOOP("YieldPage", "Retests per unit"));
  texts.units_per_hour = Tr(QT_TRANSLATE_NOOP("YieldPage", "Units per hour"));
  texts.attempts = Tr(QT_TRANSLATE_NOOP("YieldPage", "Attempts"));
  texts.stopped = Tr(QT_TRANSLATE_NOOP("YieldPage", "Stopped"));
  texts.interrupted = Tr(QT_TRANSLATE_NOOP("YieldPage", "Interrupted"));
  texts.none = "\xE2\x80\x93";
  texts.over_time = Tr(QT_TRANSLATE_NOOP("YieldPage", "Yield over time"));
  texts.yield_by_day = Tr(QT_TRANSLATE_NOOP("YieldPage", "Yield by day"));
  texts.yield_by_hour = Tr(QT_TRANSLATE_NOOP("YieldPage", "Yield by hour"));
  texts.failures = Tr(QT_TRANSLATE_NOOP("YieldPage", "Failures"));
  texts.failures_by_step = Tr(QT_TRANSLATE_NOOP("YieldPage", "Failures by step"));
  texts.failures_by_measurement = Tr(QT_TRANSLATE_NOOP("YieldPage", "Failures by measurement"));
  texts.cumulative = Tr(QT_TRANSLATE_NOOP("YieldPage", "Cumulative share"));
  texts.by_station_and_slot = Tr(QT_TRANSLATE_NOOP("YieldPage", "By station and slot"));
  texts.station = Tr(QT_TRANSLATE_NOOP("YieldPage", "Station"));
  texts.slot = Tr(QT_TRANSLATE_NOOP("YieldPage", "Slot"));
  texts.no_runs = Tr(QT_TRANSLATE_NOOP("YieldPage", "No runs."));
  texts.no_failures = Tr(QT_TRANSLATE_NOOP("YieldPage", "No failures."));
  texts.measurements = Tr(QT_TRANSLATE_NOOP("YieldReport", "Measurements"));
  texts.values = Tr(QT_TRANSLATE_NOOP("YieldReport", "Values"));
  texts.low_limit = Tr(QT_TRANSLATE_NOOP("YieldReport", "Low limit"));
  texts.high_limit = Tr(QT_TRANSLATE_NOOP("YieldReport", "High limit"));
  texts.step = Tr(QT_TRANSLATE_NOOP("YieldReport", "Step"));
  texts.measurement = Tr(QT_TRANSLATE_NOOP("YieldReport", "Measurement"));
  texts.unit = Tr(QT_TRANSLATE_NOOP("YieldReport", "Unit"));
  texts.count = Tr(QT_TRANSLATE_NOOP("YieldReport", "n"));
  texts.mean = Tr(QT_TRANSLATE_NOOP("YieldReport", "Mean"));
  texts.standard_deviation = Tr(QT_TRANSLATE_NOOP("YieldReport", "s"));
  texts.min = Tr(QT_TRANSLATE_NOOP("YieldReport", "Min"));
  texts.max = Tr(QT_TRANSLATE_NOOP("YieldReport", "Max"));
  texts.cpk = Tr(QT_TRANSLATE_NOOP("YieldReport", "Cpk"));
  texts.no_measurements = Tr(QT_TRANSLATE_NOOP("YieldReport", "No measurements."));
  // Turns the key of a day or an hour into a readable date. `hour` has to match the form of the
  // key: one ending in T14 is read as 14:00 of its day, but with `hour` false it does not parse.
  texts.period = [](const std::string& period, bool hour) {
    const QDateTime start =
        QDateTime::fromString(QString::fromStdString(period), hour ? QStringLiteral("yyyy-MM-ddTHH")
                                                                   : QStringLiteral("yyyy-MM-dd"));
    // A key that does not parse is shown as text rather than as an empty label.
    if (!start.isValid()) return records::ShownText(period);
    // For a day only the date is formatted; the whole QDateTime would add a midnight that means
    // nothing.
    return (hour ? QLocale().toString(start, QLocale::ShortFormat)
                 : QLocale().toString(start.date(), QLocale::ShortFormat))
        .toStdString();
  };
  return texts;
}

}  // namespace volmar
