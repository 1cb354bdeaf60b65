// The membrane keypad of a QTN terminal: the 25 keys, where each sits on the
// keypad and the key code the terminal reports for it.
#pragma once

#include <array>
#include <cstdint>

namespace volmar {

struct TerminalKey {
  const char* caption;  // UTF-8
  uint8_t code;
  int row;
  int column;
};

constexpr int kKeypadRows = 5;
constexpr int kKeypadColumns = 5;

extern const std::array<TerminalKey, 25> kTerminalKeys;

}  // namespace volmar
