// volmar50-cli's own texts in the operator's language, from its GNU gettext
// catalogue (po/*.po, compiled to volmar50-cli.mo). The source texts are
// English; the terminal's and the procedures' Turkish texts pass through as
// they are, and JSON keys and values never change with the language.
#pragma once

#include <libintl.h>

#include <initializer_list>
#include <string>
#include <string_view>

// A text looked up in the catalogue where it stands.
#define _(text) ::gettext(text)
// A text marked for the catalogue and looked up where it is shown (tables).
#define N_(text) text

namespace volmar::cli {

// Takes the language from the locale (LC_ALL, LC_MESSAGES, LANG) and finds
// the catalogue in ../share/locale from the program's folder: where
// `cmake --install` and the package put it, and where the build puts it.
void SetUpMessages();
// The same for a program installed elsewhere (the extcap program, in
// Wireshark's folder): the catalogue is at `locale_from_program` from its folder.
void SetUpMessages(const char* locale_from_program);

// `pattern` with %1, %2, ... replaced by the arguments in that order, so that
// a translation may put them where its language wants them.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace volmar::cli
