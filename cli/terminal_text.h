// Texts for the operator's text terminal or a log: what came from a QTN
// terminal, and the cells of the tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace volmar::cli {

// Code page 1254 bytes as UTF-8, with control bytes shown as "?" so that no
// byte off the line can move the cursor or recolour the operator's screen.
std::string TerminalTextToUtf8(std::string_view bytes);

// The columns a text terminal gives `utf8`, whatever the locale: two for a
// wide letter (CJK), none for a combining mark, one for anything else it
// draws or cannot tell.
size_t DisplayWidth(std::string_view utf8);
// `utf8` with blanks after it up to `width` columns, for a table's column.
std::string PaddedToWidth(std::string_view utf8, size_t width);
// `utf8` on one line, for a table's cell or a line redrawn in place: each
// run of line breaks and tabs (a server's message has them) as one blank.
std::string OnOneLine(std::string_view utf8);
// The characters of `utf8` that fit in `width` columns, whole.
std::string CutToWidth(std::string_view utf8, size_t width);

}  // namespace volmar::cli
