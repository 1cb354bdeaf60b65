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

// A short English name of `code` for the line monitor.
constexpr const char* Name(uint8_t code) {
  switch (code) {
    case kFirmwareBlock:
      return "firmware block";
    case kEndProgramming:
      return "end programming";
    case kEnterProgramming:
      return "enter programming";
    case kSetClock:
      return "set clock";
    case kDisplayText:
      return "display text";
    case kMemoryBlockWrite:
      return "memory block write";
    case kMode:
      return "mode";
    case kOutputs:
      return "outputs";
    case kConfirm:
      return "confirm key";
    case kQuery:
      return "query";
    case kCounterPresets:
      return "counter presets";
    case kDisplayFromEeprom:
      return "display from EEPROM";
    case kPoll:
      return "poll";
    case kRs232Data:
      return "RS232 data";
    case kSecondPoll:
      return "second poll";
    case kVersionQuery:
      return "version query";
    case kNvram:
      return "NVRAM";
    case kEepromPrint:
      return "EEPROM print";
    case kParameterBlock:
      return "parameter block";
    default:
      return "unknown";
  }
}

}  // namespace volmar::command
