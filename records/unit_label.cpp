#include "records/unit_label.h"

#include <locale.h>
#include <wchar.h>

namespace volmar::records {

namespace {

struct Character {
  char32_t value;
  size_t length;  // its bytes
};

// The C library's UTF-8 decoder, whatever the program's own locale.
locale_t Utf8Ctype() {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return utf8;
}

// The character the first bytes of `bytes` spell; nothing for a byte that
// starts none (stray, cut short, overlong, a surrogate, beyond U+10FFFF).
std::optional<Character> FirstCharacter(std::string_view bytes, locale_t utf8) {
  if (static_cast<unsigned char>(bytes.front()) < 0x80) {
    return Character{static_cast<unsigned char>(bytes.front()), 1};
  }
  if (utf8 == locale_t{}) return std::nullopt;
  const locale_t before = uselocale(utf8);
  mbstate_t state{};
  wchar_t value = 0;
  const size_t length = mbrtowc(&value, bytes.data(), bytes.size(), &state);
  uselocale(before);
  // The C library also takes the old five- and six-byte forms.
  if (length == 0 || length > 4 || static_cast<char32_t>(value) > 0x10FFFF) return std::nullopt;
  return Character{static_cast<char32_t>(value), length};
}

// Unicode's control characters: C0, DEL and C1.
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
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

std::optional<UnitLabelFault> CheckUnitLabel(std::string_view label) {
  const locale_t utf8 = Utf8Ctype();
  while (!label.empty()) {
    const std::optional<Character> c = FirstCharacter(label, utf8);
    if (!c) return UnitLabelFault::NotUtf8;
    if (IsControl(c->value)) return UnitLabelFault::ControlCharacter;
    label.remove_prefix(c->length);
  }
  return std::nullopt;
}

std::string ShownText(std::string_view text) {
  const locale_t utf8 = Utf8Ctype();
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const std::optional<Character> c = FirstCharacter(text, utf8);
    const size_t length = c ? c->length : 1;
    if (!c || IsControl(c->value)) {
      AppendEscaped(text.substr(0, length), shown);
    } else if (c->value == '\\') {
      shown += "\\\\";
    } else {
      shown += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return shown;
}

}  // namespace volmar::records
