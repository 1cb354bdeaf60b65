/*
 * Converts byte by byte: control bytes become "?", other ASCII is copied, and bytes from 0x80 up
 * go through iconv. A byte that cannot be converted thus costs one "?" and leaves its neighbours
 * intact.
 */
#include "cli/terminal_text.h"

#include <iconv.h>

#include <array>

namespace volmar::cli {

namespace {

constexpr char kShownInPlace = '?';

bool IsControl(unsigned char byte) {
  // Covers newline and tab too, so a text stays on one line.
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
  // A converter that could not be opened ends here as well: ASCII still comes through, and the
  // rest shows as "?".
  if (converter == reinterpret_cast<iconv_t>(-1) ||
      iconv(converter, &in, &in_left, &converted, &out_left) == static_cast<size_t>(-1)) {
    out += kShownInPlace;
    return;
  }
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

}  // namespace volmar::cli
