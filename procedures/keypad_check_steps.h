// The 25 keys of the keypad test, in the order the operator presses them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace volmar {

struct KeypadTestStep {
  std::string_view prompt;  // exactly 20 characters for the terminal's display
  uint8_t expected_key;     // the KeyCode the terminal reports for that key
};

extern const std::array<KeypadTestStep, 25> KeypadTestSteps;

// Written on the display after the last key.
inline constexpr std::string_view kKeypadTestDoneLine = "test islemi bitti   ";

}  // namespace volmar
