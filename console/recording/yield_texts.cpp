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

// A text marked with QT_TRANSLATE_NOOP("ReportPage", ...), translated.
std::string Tr(const char* text) {
  return QCoreApplication::translate("ReportPage", text).toStdString();
}

QString Shown(const std::string& text) {
  return QString::fromStdString(records::ShownText(text));
}

QString Time(int64_t us) {
  return QLocale().toString(QDateTime::fromMSecsSinceEpoch(us / 1000), QLocale::ShortFormat);
}

}  // namespace

records::ChartLocale YieldChartLocale() {
  records::ChartLocale locale;
  locale.number = [](double value, int decimals) {
    return QLocale().toString(value, 'f', decimals).toStdString();
  };
  locale.percent = [](double share, int decimals) {
    return QCoreApplication::translate("ReportPage", "%1%", "a percentage")
        .arg(QLocale().toString(share * 100, 'f', decimals))
        .toStdString();
  };
  locale.and_more = [](size_t count) {
    const int n = static_cast<int>(std::min<size_t>(count, INT_MAX));
    return QCoreApplication::translate("ReportPage", "and %n more", nullptr, n).toStdString();
  };

  locale.no_data = Tr(QT_TRANSLATE_NOOP("ReportPage", "No data"));
  return locale;
}

records::YieldPageTexts YieldTexts(const records::YieldFilter& filter) {
  records::YieldPageTexts texts;
  texts.language = QLocale().name().left(2).toStdString();
  texts.title = Tr(QT_TRANSLATE_NOOP("ReportPage", "Yield"));
  QStringList picked;
  if (filter.unit) {
    picked << QCoreApplication::translate("ReportPage", "unit %1").arg(Shown(*filter.unit));
  }
  if (filter.station) {
    picked << QCoreApplication::translate("ReportPage", "station %1").arg(Shown(*filter.station));
  }
  if (filter.target) {
    picked << QCoreApplication::translate("ReportPage", "test %1").arg(Shown(*filter.target));
  }
  if (filter.since_us) {
    picked << QCoreApplication::translate("ReportPage", "since %1").arg(Time(*filter.since_us));
  }
  if (filter.until_us) {
    picked << QCoreApplication::translate("ReportPage", "until %1").arg(Time(*filter.until_us));
  }
  texts.facts = {picked.isEmpty() ? Tr(QT_TRANSLATE_NOOP("ReportPage", "Every recorded run."))
                                  : QCoreApplication::translate("ReportPage", "Runs of %1.")
                                        .arg(picked.join(QStringLiteral(", ")))
                                        .toStdString()};
  texts.units = Tr(QT_TRANSLATE_NOOP("ReportPage", "Units"));
  texts.first_pass = Tr(QT_TRANSLATE_NOOP("ReportPage", "First-pass yield"));
  texts.second_pass = Tr(QT_TRANSLATE_NOOP("ReportPage", "Second-pass yield"));
  texts.last_pass = Tr(QT_TRANSLATE_NOOP("ReportPage", "Last-pass yield"));
  texts.retests_per_unit = Tr(QT_TRANSLATE_NOOP("ReportPage", "Retests per unit"));
  texts.units_per_hour = Tr(QT_TRANSLATE_NOOP("ReportPage", "Units per hour"));
  texts.attempts = Tr(QT_TRANSLATE_NOOP("ReportPage", "Attempts"));
  texts.stopped = Tr(QT_TRANSLATE_NOOP("ReportPage", "Stopped"));
  texts.interrupted = Tr(QT_TRANSLATE_NOOP("ReportPage", "Interrupted"));
  texts.none = "\xE2\x80\x93";
  texts.over_time = Tr(QT_TRANSLATE_NOOP("ReportPage", "Yield over time"));
  texts.yield_by_day = Tr(QT_TRANSLATE_NOOP("ReportPage", "Yield by day"));
  texts.yield_by_hour = Tr(QT_TRANSLATE_NOOP("ReportPage", "Yield by hour"));
  texts.failures = Tr(QT_TRANSLATE_NOOP("ReportPage", "Failures"));
  texts.failures_by_step = Tr(QT_TRANSLATE_NOOP("ReportPage", "Failures by step"));
  texts.failures_by_measurement = Tr(QT_TRANSLATE_NOOP("ReportPage", "Failures by measurement"));
  texts.cumulative = Tr(QT_TRANSLATE_NOOP("ReportPage", "Cumulative share"));
  texts.by_station_and_slot = Tr(QT_TRANSLATE_NOOP("ReportPage", "By station and slot"));
  texts.station = Tr(QT_TRANSLATE_NOOP("ReportPage", "Station"));
  texts.slot = Tr(QT_TRANSLATE_NOOP("ReportPage", "Slot"));
  texts.no_runs = Tr(QT_TRANSLATE_NOOP("ReportPage", "No runs."));
  texts.no_failures = Tr(QT_TRANSLATE_NOOP("ReportPage", "No failures."));
  texts.period = [](const std::string& period, bool hour) {
    const QDateTime start =
        QDateTime::fromString(QString::fromStdString(period), hour ? QStringLiteral("yyyy-MM-ddTHH")
                                                                   : QStringLiteral("yyyy-MM-dd"));
    if (!start.isValid()) return records::ShownText(period);
    return (hour ? QLocale().toString(start, QLocale::ShortFormat)
                 : QLocale().toString(start.date(), QLocale::ShortFormat))
        .toStdString();
  };
  return texts;
}

}  // namespace volmar
