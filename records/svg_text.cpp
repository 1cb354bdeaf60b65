/*
 * Turns text and numbers into strings for SVG and XML. Both text functions run ShownText first, so
 * their byte loops meet only valid UTF-8; of the two, only XmlEscaped replaces markup characters.
 * The functions keep no state between calls.
 */
#include "records/svg_text.h"

#include <charconv>
#include <cmath>

#include "records/unit_label.h"

namespace volmar::records {

namespace {

// A UTF-8 continuation byte: never the first byte of a character.
bool IsContinuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::string XmlEscaped(std::string_view text) {
  const std::string shown = ShownText(text);
  std::string out;
  out.reserve(shown.size() + shown.size() / 8);
  for (size_t i = 0; i < shown.size(); ++i) {
    const char c = shown[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
        if (c == '\xEF' && i + 2 < shown.size() && shown[i + 1] == '\xBF' &&
            (shown[i + 2] == '\xBE' || shown[i + 2] == '\xBF')) {
          out += "\xEF\xBF\xBD";
          // With the loop's own ++i this passes all three bytes of the character.
          i += 2;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string Shortened(std::string_view text, size_t max_characters) {
  std::string shown = ShownText(text);
  size_t characters = 0;
  size_t cut = shown.size();
  for (size_t i = 0; i < shown.size(); ++i) {
    if (IsContinuation(shown[i])) continue;
    // Remembers where the last character that fits beside the ellipsis begins: with a limit of 3,
    // "abcd" is cut at byte 2 and gives "ab…", while "abc" returns whole.
    if (characters + 1 == max_characters) cut = i;
    if (++characters > max_characters) {
      shown.resize(cut);
      shown += "\xE2\x80\xA6";
      return shown;
    }
  }
  return shown;
}

std::string SvgNumber(double value) {
  if (!std::isfinite(value)) return "0";
  // Rounding comes before the zero test so that -0.004 becomes -0.0 and is caught there.
  value = std::round(value * 100.0) / 100.0;
  if (value == 0.0) return "0";  // never "-0"
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  // A number too long for the buffer, such as 1e70, also gives "0".
  if (error != std::errc{}) return "0";
  std::string out(buffer, end);
  while (out.back() == '0') out.pop_back();
  // The point stops the zero stripping, so 100.00 becomes "100." and then "100".
  if (out.back() == '.') out.pop_back();
  return out;
}

}  // namespace volmar::records
