// The language of the texts the console and the demo add to the window: the
// one the system's locale names where a translation exists, English (the
// source texts) otherwise. The window's own Turkish texts are not translated.
#pragma once

class QCoreApplication;

namespace volmar {

// Installs into `application` the program's translation for the system's
// locale and Qt's own for its dialogs. Returns whether the program's was
// found; without it the texts stay in English.
bool InstallTranslations(QCoreApplication& application);

}  // namespace volmar
