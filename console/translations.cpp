#include "console/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace volmar {

bool InstallTranslations(QCoreApplication& application) {
  const QLocale locale = QLocale::system();
  // Built into the program (":/i18n/volmar50_tr.qm"), so nothing is looked
  // up on disk.
  auto* own = new QTranslator(&application);
  const bool found =
      own->load(locale, QStringLiteral("volmar50"), QStringLiteral("_"), QStringLiteral(":/i18n"));
  // The texts are written in English; its catalogue holds only their plural
  // forms, which every other language without a catalogue ("C" too) takes.
  if (found || own->load(QStringLiteral(":/i18n/volmar50_en.qm")))
    QCoreApplication::installTranslator(own);
  // The buttons and labels of Qt's file dialogs, from Qt's own catalogue.
  auto* qt = new QTranslator(&application);
  if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt);
  return found;
}

}  // namespace volmar
