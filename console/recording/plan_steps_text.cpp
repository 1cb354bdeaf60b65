/*
 * Turns the JSON text of a plan's steps into indented lines for display. PlanStepsLines parses it
 * and walks steps, attempts and measurements in stored order, and the helpers build one line per
 * entry from fields looked up by key. Unreadable text yields one line that says so, an entry that
 * is not an object is skipped, and a missing field becomes empty text.
 */
#include "console/recording/plan_steps_text.h"

#include <QCoreApplication>
#include <nlohmann/json.hpp>

namespace volmar {
namespace {

using Json = nlohmann::json;

QString Tr(const char* text) {
  return QCoreApplication::translate("RecordsModel", text);
}

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The field `key` of `object` as text: a string as it is, a number as JSON
// writes it, anything else (or nothing) empty.
QString Field(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return {};
  if (found->is_string()) return Utf8(found->get_ref<const std::string&>());
  // A boolean comes out as true or false, and a number keeps its JSON form whatever the locale, so
  // 4.98 stays 4.98.
  if (found->is_number() || found->is_boolean())
    return Utf8(found->dump(-1, ' ', false, Json::error_handler_t::replace));
  return {};
}

const Json& Array(const Json& object, const char* key) {
  // Static because the function returns a reference, which the callers' loops still use after the
  // call.
  static const Json kEmpty = Json::array();
  const auto found = object.find(key);
  return found != object.end() && found->is_array() ? *found : kEmpty;
}

QString MeasurementLine(const Json& m) {
  // None when the exchange that was to bring it failed.
  const auto measured = m.find("value");
  QString value = measured == m.end() || measured->is_null()
                      ? Tr(QT_TRANSLATE_NOOP("RecordsModel", "no value"))
                      : Field(m, "value");
  const QString unit = Field(m, "unit");
  if (!unit.isEmpty()) value += QLatin1Char(' ') + unit;
  const auto ok = m.find("ok");
  // Only a JSON true passes; a missing, null or text "ok" reads as fail.
  const bool passed = ok != m.end() && ok->is_boolean() && ok->get<bool>();
  // One arg call takes all four texts, so a "%1" inside a name is not replaced in turn. Name U1,
  // value 4.98, unit V, limit 5.1 and ok true give "U1 = 4.98 V, limit 5.1: pass".
  return Tr(QT_TRANSLATE_NOOP("RecordsModel", "%1 = %2, limit %3: %4"))
      .arg(Field(m, "name"), value, Field(m, "limit"),
           passed ? Tr(QT_TRANSLATE_NOOP("RecordsModel", "pass"))
                  : Tr(QT_TRANSLATE_NOOP("RecordsModel", "fail")));
}

QString AttemptLine(const Json& a) {
  QString line = Tr(QT_TRANSLATE_NOOP("RecordsModel", "attempt %1: %2, %3 ms"))
                     .arg(Field(a, "attempt"), Field(a, "result"), Field(a, "ms"));
  const QString message = Field(a, "message");
  if (!message.isEmpty()) line += QStringLiteral(": ") + message;
  return line;
}

}  // namespace

QStringList PlanStepsLines(const std::string& steps_json) {
  // With exceptions switched off, malformed text gives a discarded value, which is not an array
  // and so takes the branch below.
  const Json steps = Json::parse(steps_json, nullptr, false);
  if (!steps.is_array())
    return {QStringLiteral("  ") + Tr(QT_TRANSLATE_NOOP("RecordsModel", "(steps not readable)"))};
  QStringList lines;
  for (const Json& step : steps) {
    if (!step.is_object()) continue;
    lines << QStringLiteral("  ") + Tr(QT_TRANSLATE_NOOP("RecordsModel", "%1. %2 (%3): %4, %5 ms"))
                                        .arg(Field(step, "index"), Field(step, "step"),
                                             Field(step, "kind"), Field(step, "result"),
                                             Field(step, "ms"));
    for (const Json& attempt : Array(step, "attempts")) {
      if (!attempt.is_object()) continue;
      lines << QStringLiteral("     ") + AttemptLine(attempt);
      for (const Json& m : Array(attempt, "measurements")) {
        if (m.is_object()) lines << QStringLiteral("       ") + MeasurementLine(m);
      }
    }
  }
  return lines;
}

}  // namespace volmar
