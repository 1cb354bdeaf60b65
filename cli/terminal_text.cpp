/*
 * Turns bytes received from a terminal into UTF-8 and fits UTF-8 text into the columns of a table.
 * TerminalTextToUtf8 judges each byte alone, since the code page has one byte per character.
 * DisplayWidth is the measure behind PaddedToWidth and CutToWidth, so both count screen columns
 * and not bytes. No state is kept between calls.
 */
#include "cli/terminal_text.h"

#include <iconv.h>
#include <locale.h>
#include <wchar.h>

#include <array>

#include "records/unit_label.h"

namespace volmar::cli {

namespace {

constexpr char kShownInPlace = '?';

bool IsControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

// Converts one byte; the few byte values code page 1254 leaves undefined
// come out as "?".
void AppendConverted(iconv_t converter, char byte, std::string& out) {
  char in_byte = byte;
  char* in = &in_byte;
  size_t in_left = 1;
  std::array<char, 8> buffer{};
  char* converted = buffer.data();
  size_t out_left = buffer.size();
  // A converter that could not be opened makes each byte from 0x80 up a "?", while plain ASCII
  // still passes through the caller.
  if (converter == reinterpret_cast<iconv_t>(-1) ||
      iconv(converter, &in, &in_left, &converted, &out_left) == static_cast<size_t>(-1)) {
    out += kShownInPlace;
    return;
  }
  // out_left is what iconv left unused: a letter of two UTF-8 bytes leaves 6 of 8, so 2 are
  // appended.
  out.append(buffer.data(), buffer.size() - out_left);
}

}  // namespace

std::string TerminalTextToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const iconv_t converter = iconv_open("UTF-8", "CP1254");
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    if (IsControl(value)) {
      out += kShownInPlace;
    } else if (value < 0x80) {
      out += byte;
    } else {
      AppendConverted(converter, byte, out);
    }
  }
  if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
  return out;
}

size_t DisplayWidth(std::string_view utf8) {
  const locale_t ctype = records::Utf8Ctype();
  // uselocale changes the calling thread only. The previous locale is put back before returning,
  // and the empty value marks that nothing was switched.
  const locale_t before = ctype != locale_t{} ? uselocale(ctype) : locale_t{};
  size_t width = 0;
  mbstate_t state{};
  while (!utf8.empty()) {
    wchar_t c = 0;
    const size_t length = mbrtowc(&c, utf8.data(), utf8.size(), &state);
    // mbrtowc's error results are the largest size_t values, so the one comparison catches them.
    // The state is cleared because an error leaves it undefined.
    if (length == 0 || length > utf8.size()) {  // a NUL, or no character
      state = mbstate_t{};
      width += 1;
      utf8.remove_prefix(1);
      continue;
    }
    const int columns = wcwidth(c);
    width += columns < 0 ? 1 : static_cast<size_t>(columns);
    utf8.remove_prefix(length);
  }
  if (before != locale_t{}) uselocale(before);
  return width;
}

std::string PaddedToWidth(std::string_view utf8, size_t width) {
  std::string padded(utf8);
  const size_t columns = DisplayWidth(utf8);
  if (columns < width) padded.append(width - columns, ' ');
  return padded;
}

std::string OnOneLine(std::string_view utf8) {
  std::string line;
  line.reserve(utf8.size());
  bool in_break = false;
  for (const char c : utf8) {
    const bool breaks = c == '\n' || c == '\r' || c == '\t';
    if (breaks && !in_break) line += ' ';
    if (!breaks) line += c;
    in_break = breaks;
  }
  return line;
}

std::string CutToWidth(std::string_view utf8, size_t width) {
  size_t columns = 0;
  size_t at = 0;
  while (at < utf8.size()) {
    // A character's bytes: its lead byte and the continuation bytes after it.
    size_t end = at + 1;
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    const size_t wide = DisplayWidth(utf8.substr(at, end - at));
    // With width 2, "a" followed by a two-column letter stops here at 1 + 2 > 2 and returns "a". A
    // combining mark adds 0, so it still joins a full line.
    if (columns + wide > width) break;
    columns += wide;
    at = end;
  }
  return std::string(utf8.substr(0, at));
}

}  // namespace volmar::cli
