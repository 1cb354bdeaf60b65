// The command codes the console sends: byte 0 of every request.
#pragma once

#include <cstdint>

namespace volmar::command {

inline constexpr uint8_t kFirmwareBlock = 3;
inline constexpr uint8_t kEndProgramming = 6;
inline constexpr uint8_t kEnterProgramming = 9;
inline constexpr uint8_t kSetClock = 10;
inline constexpr uint8_t kDisplayText = 12;  // a text on a display row
inline constexpr uint8_t kMemoryBlockWrite = 17;
inline constexpr uint8_t kMode = 25;
inline constexpr uint8_t kOutputs = 51;
inline constexpr uint8_t kConfirm = 54;
inline constexpr uint8_t kQuery = 57;
inline constexpr uint8_t kCounterPresets = 60;
inline constexpr uint8_t kDisplayFromEeprom = 67;
inline constexpr uint8_t kPoll = 70;
inline constexpr uint8_t kRs232Data = 85;
inline constexpr uint8_t kSecondPoll = 89;
inline constexpr uint8_t kVersionQuery = 99;
inline constexpr uint8_t kNvram = 108;
inline constexpr uint8_t kEepromPrint = 115;
inline constexpr uint8_t kParameterBlock = 122;

}  // namespace volmar::command
