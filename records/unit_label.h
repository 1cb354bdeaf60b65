// A unit's label is printable UTF-8 text: checked where it is entered
// (volmar50-cli --unit, the Records window's scan), because it goes into
// every record, table and export of the unit. What older files hold is shown
// by ShownText, so that no stored byte can reach a terminal as a control.
#pragma once

#include <locale.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace volmar::records {

enum class UnitLabelFault : uint8_t {
  NotUtf8,           // a byte that is no part of a UTF-8 character
  ControlCharacter,  // C0 (TAB, CR, ESC, ...), DEL or C1
};

// Why `label` cannot name a unit; nothing when it can. An empty label can:
// it names none.
std::optional<UnitLabelFault> CheckUnitLabel(std::string_view label);

// `text` as tables, windows and exports show it: valid UTF-8 without control
// characters, each byte of a control character or of no UTF-8 character
// written as \xNN (upper-case hex) and a backslash doubled, so that the
// stored bytes can always be read back from it. Text that passes
// CheckUnitLabel and holds no backslash comes out as it is.
std::string ShownText(std::string_view text);

// The C library's UTF-8 character rules (decoding, widths), whatever the
// program's own locale; locale_t{} where the system has no C.UTF-8.
locale_t Utf8Ctype();

// Whether `text` is UTF-8 throughout, with no zero byte: what a server that
// keeps its texts as UTF-8 takes as it is.
bool IsUtf8WithoutZero(std::string_view text);

}  // namespace volmar::records
