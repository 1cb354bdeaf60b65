// The status codes a terminal answers with: bits 0 to 3 of a reply's flags.
#pragma once

#include <cstdint>

namespace volmar::status {

inline constexpr uint8_t kOk = 0;
inline constexpr uint8_t kSetupMode = 1;
inline constexpr uint8_t kParameterError = 2;
inline constexpr uint8_t kEepromWriteError = 3;
inline constexpr uint8_t kUnknownCommand = 4;
inline constexpr uint8_t kCannotCarryOut = 5;
inline constexpr uint8_t kCalibrationError = 6;
inline constexpr uint8_t kNvramWriteError = 7;
// 8 to 15: bit 3 reports an acknowledge error.

}  // namespace volmar::status
