// The pieces of text that SVG, HTML and XML are written from: stored texts (unit
// labels, step and measurement names, stations) made safe to place in XML,
// and numbers as the file format reads them, whatever the program's locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace volmar::records {

// `text` as XML and HTML character data or an attribute's value: ShownText's
// form (valid UTF-8, no control character), with & < > " ' written as
// character references and the two non-characters XML refuses
// (U+FFFE, U+FFFF) as U+FFFD.
std::string XmlEscaped(std::string_view text);

// `text` in ShownText's form, cut to at most `max_characters` characters:
// when longer, its first `max_characters - 1` and "…".
std::string Shortened(std::string_view text, size_t max_characters);

// A coordinate or length in SVG: at most two decimals, a point as the
// decimal mark, no exponent; a value that is not finite is 0.
std::string SvgNumber(double value);

}  // namespace volmar::records
