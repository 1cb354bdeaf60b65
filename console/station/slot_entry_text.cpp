/*
 * Turns the configuration's slot lines into the fixtures the Station window opens with, or into
 * the sentence that tells the operator why they cannot be used. StationFixtures has the lines
 * parsed and hands a failure to SlotEntryErrorText, whose text then goes into the options in place
 * of fixtures. The text of a slot is quoted through Shown before it enters a message.
 */
#include "console/station/slot_entry_text.h"

#include <QCoreApplication>

#include "records/unit_label.h"

namespace volmar {
namespace {

QString Tr(const char* text) {
  // The context must be the "SlotEntry" of the QT_TRANSLATE_NOOP marks below, or the lookup finds
  // no translation.
  return QCoreApplication::translate("SlotEntry", text);
}

// A slot as written, with no byte that could act on the screen.
QString Shown(const std::string& text) {
  return QStringLiteral("\"%1\"").arg(QString::fromStdString(records::ShownText(text)));
}

}  // namespace

QString SlotEntryErrorText(const station::SlotEntryError& error) {
  const QString shown = Shown(error.text);
  switch (error.fault) {
    case station::SlotEntryFault::NoPort:
      return Tr(QT_TRANSLATE_NOOP("SlotEntry",
                                  "the slot %1 names no port: write PORT or PORT=NAME"))
          .arg(shown);
    case station::SlotEntryFault::EmptyName:
      return Tr(QT_TRANSLATE_NOOP("SlotEntry", "the slot %1 has an empty name after its \"=\""))
          .arg(shown);
    case station::SlotEntryFault::NameNotUtf8:
      return Tr(QT_TRANSLATE_NOOP("SlotEntry", "the slot %1 has a name that is not UTF-8 text"))
          .arg(shown);
    case station::SlotEntryFault::NameControl:
      return Tr(QT_TRANSLATE_NOOP("SlotEntry", "the slot %1 has a name with a control character"))
          .arg(shown);
    case station::SlotEntryFault::NameTooLong:
      // Both values go in with one call, so a "%2" inside the quoted slot is left as it is.
      return Tr(QT_TRANSLATE_NOOP("SlotEntry", "the slot %1 has a name longer than %2 bytes"))
          .arg(shown, QString::number(station::kSlotNameLimit));
    case station::SlotEntryFault::SamePort:
      return Tr(QT_TRANSLATE_NOOP("SlotEntry", "the slots %1 and %2 name the same port"))
          .arg(Shown(error.other), shown);
    case station::SlotEntryFault::SameName:
      return Tr(QT_TRANSLATE_NOOP("SlotEntry", "the slots %1 and %2 have the same name"))
          .arg(Shown(error.other), shown);
  }
  return shown;
}

StationWindow::Options StationFixtures(const records::RecordsConfig& config) {
  StationWindow::Options options;
  const auto entries = station::ParseSlotEntries(config.slot_lines);
  if (const auto* error = std::get_if<station::SlotEntryError>(&entries)) {
    // The fixtures stay empty here, and the window makes no slot while this text is set.
    options.fixtures_problem = SlotEntryErrorText(*error);
    return options;
  }
  for (const station::SlotEntry& entry : std::get<std::vector<station::SlotEntry>>(entries))
    options.fixtures.push_back({entry.port, entry.name, entry.index});
  return options;
}

}  // namespace volmar
