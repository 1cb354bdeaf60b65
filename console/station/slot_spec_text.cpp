/*
 * Words a fault in a slot line for the operator, choosing one translated sentence by the kind of
 * fault. Each sentence quotes the slot at fault through Shown; the two faults that concern a pair
 * of slots quote the other slot as well, and the length fault adds the limit in bytes.
 */
#include "console/station/slot_spec_text.h"

#include <QCoreApplication>

#include "records/unit_label.h"

namespace volmar {
namespace {

QString Tr(const char* text) {
  // The literal itself is what the operator reads when no translation is loaded for it.
  return QCoreApplication::translate("SlotSpec", text);
}

// A slot as written, with no byte that could act on the screen.
QString Shown(const std::string& text) {
  return QStringLiteral("\"%1\"").arg(QString::fromStdString(records::ShownText(text)));
}

}  // namespace

QString SlotSpecErrorText(const station::SlotSpecError& error) {
  const QString shown = Shown(error.text);
  switch (error.fault) {
    case station::SlotSpecFault::NoPort:
      return Tr(QT_TRANSLATE_NOOP("SlotSpec", "the slot %1 names no port: write PORT or PORT=NAME"))
          .arg(shown);
    case station::SlotSpecFault::EmptyName:
      return Tr(QT_TRANSLATE_NOOP("SlotSpec", "the slot %1 has an empty name after its \"=\""))
          .arg(shown);
    case station::SlotSpecFault::NameNotUtf8:
      return Tr(QT_TRANSLATE_NOOP("SlotSpec", "the slot %1 has a name that is not UTF-8 text"))
          .arg(shown);
    case station::SlotSpecFault::NameControl:
      return Tr(QT_TRANSLATE_NOOP("SlotSpec", "the slot %1 has a name with a control character"))
          .arg(shown);
    case station::SlotSpecFault::NameTooLong:
      return Tr(QT_TRANSLATE_NOOP("SlotSpec", "the slot %1 has a name longer than %2 bytes"))
          .arg(shown, QString::number(station::kSlotNameLimit));
    case station::SlotSpecFault::SamePort:
      // The other slot is quoted first, the one at fault second.
      return Tr(QT_TRANSLATE_NOOP("SlotSpec", "the slots %1 and %2 name the same port"))
          .arg(Shown(error.other), shown);
    case station::SlotSpecFault::SameName:
      return Tr(QT_TRANSLATE_NOOP("SlotSpec", "the slots %1 and %2 have the same name"))
          .arg(Shown(error.other), shown);
  }
  // Reached only by a fault value that has no case above: the message is then the quoted slot
  // alone.
  return shown;
}

}  // namespace volmar
