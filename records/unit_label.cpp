#include "records/unit_label.h"

#include <locale.h>
#include <wchar.h>

namespace volmar::records {

namespace {

// Unicode's control characters: C0, DEL and C1.
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// What the first bytes of a text are, and how many of them.
struct Piece {
  enum Kind : uint8_t { kCharacter, kBackslash, kControl, kNotUtf8 } kind;
  size_t length;
};

// Of a text that is not empty. A byte that starts no character (stray, cut
// short, overlong, a surrogate, beyond U+10FFFF) is a piece of its own.
Piece FirstPiece(std::string_view text, locale_t utf8) {
  const auto first = static_cast<unsigned char>(text.front());
  char32_t value = first;
  size_t length = 1;
  if (first >= 0x80) {
    if (utf8 == locale_t{}) return {Piece::kNotUtf8, 1};
    const locale_t before = uselocale(utf8);
    mbstate_t state{};
    wchar_t decoded = 0;
    length = mbrtowc(&decoded, text.data(), text.size(), &state);
    uselocale(before);
    value = static_cast<char32_t>(decoded);
    // The C library also takes the old five- and six-byte forms.
    if (length == 0 || length > 4 || value > 0x10FFFF) return {Piece::kNotUtf8, 1};
  }
  if (IsControl(value)) return {Piece::kControl, length};
  if (value == '\\') return {Piece::kBackslash, length};
  return {Piece::kCharacter, length};
}

void AppendEscaped(std::string_view bytes, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    out += "\\x";
    out += kHex[value >> 4];
    out += kHex[value & 0x0F];
  }
}

}  // namespace

locale_t Utf8Ctype() {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return utf8;
}

bool IsUtf8WithoutZero(std::string_view text) {
  const locale_t utf8 = Utf8Ctype();
  while (!text.empty()) {
    if (text.front() == '\0') return false;
    const Piece piece = FirstPiece(text, utf8);
    if (piece.kind == Piece::kNotUtf8) return false;
    text.remove_prefix(piece.length);
  }
  return true;
}

std::optional<UnitLabelFault> CheckUnitLabel(std::string_view label) {
  const locale_t utf8 = Utf8Ctype();
  while (!label.empty()) {
    const Piece piece = FirstPiece(label, utf8);
    if (piece.kind == Piece::kNotUtf8) return UnitLabelFault::NotUtf8;
    if (piece.kind == Piece::kControl) return UnitLabelFault::ControlCharacter;
    label.remove_prefix(piece.length);
  }
  return std::nullopt;
}

std::string ShownText(std::string_view text) {
  const locale_t utf8 = Utf8Ctype();
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const Piece piece = FirstPiece(text, utf8);
    switch (piece.kind) {
      case Piece::kNotUtf8:
      case Piece::kControl:
        AppendEscaped(text.substr(0, piece.length), shown);
        break;
      case Piece::kBackslash:
        shown += "\\\\";
        break;
      case Piece::kCharacter:
        shown += text.substr(0, piece.length);
        break;
    }
    text.remove_prefix(piece.length);
  }
  return shown;
}

}  // namespace volmar::records
