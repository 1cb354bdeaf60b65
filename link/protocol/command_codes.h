// The command codes the console sends: byte 0 of every request.
#pragma once

#include <cstdint>

#include "link/translatable.h"

namespace volmar::command {

// The codes stand in ascending order, which makes a free or doubled value easy to spot. A doubled
// one would not compile once both had a case in Name, since case labels must differ.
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
// This code and kSecondPoll are separate values, 70 and 89, with a name each, so the monitor can
// tell the two polls apart.
inline constexpr uint8_t kPoll = 70;
inline constexpr uint8_t kRs232Data = 85;
inline constexpr uint8_t kSecondPoll = 89;
inline constexpr uint8_t kVersionQuery = 99;
inline constexpr uint8_t kNvram = 108;
inline constexpr uint8_t kEepromPrint = 115;
inline constexpr uint8_t kParameterBlock = 122;

// A short English name of `code` for the line monitor; the monitor shows it
// translated.
constexpr const char* Name(uint8_t code) {
  // Works on the code alone: byte 0 of a request is enough, and the bytes after it play no part. A
  // request that starts with 10 gives "set clock". The result is the English text under the
  // "Command" context, so a changed wording here also needs its translations looked at.
  switch (code) {
    case kFirmwareBlock:
      return VOLMAR_TRANSLATABLE("Command", "firmware block");
    case kEndProgramming:
      return VOLMAR_TRANSLATABLE("Command", "end programming");
    case kEnterProgramming:
      return VOLMAR_TRANSLATABLE("Command", "enter programming");
    case kSetClock:
      return VOLMAR_TRANSLATABLE("Command", "set clock");
    case kDisplayText:
      return VOLMAR_TRANSLATABLE("Command", "display text");
    case kMemoryBlockWrite:
      return VOLMAR_TRANSLATABLE("Command", "memory block write");
    case kMode:
      return VOLMAR_TRANSLATABLE("Command", "mode");
    case kOutputs:
      return VOLMAR_TRANSLATABLE("Command", "outputs");
    case kConfirm:
      return VOLMAR_TRANSLATABLE("Command", "confirm key");
    case kQuery:
      return VOLMAR_TRANSLATABLE("Command", "query");
    case kCounterPresets:
      return VOLMAR_TRANSLATABLE("Command", "counter presets");
    case kDisplayFromEeprom:
      return VOLMAR_TRANSLATABLE("Command", "display from EEPROM");
    case kPoll:
      return VOLMAR_TRANSLATABLE("Command", "poll");
    case kRs232Data:
      return VOLMAR_TRANSLATABLE("Command", "RS232 data");
    case kSecondPoll:
      return VOLMAR_TRANSLATABLE("Command", "second poll");
    case kVersionQuery:
      return VOLMAR_TRANSLATABLE("Command", "version query");
    case kNvram:
      return VOLMAR_TRANSLATABLE("Command", "NVRAM");
    case kEepromPrint:
      return VOLMAR_TRANSLATABLE("Command", "EEPROM print");
    case kParameterBlock:
      return VOLMAR_TRANSLATABLE("Command", "parameter block");
    // A byte has 256 values and only 19 are named, so the rest must end here: 7, for one, gives
    // "unknown". A new constant without a case also lands here, and the compiler stays silent
    // about it because of this default.
    default:
      return VOLMAR_TRANSLATABLE("Command", "unknown");
  }
}

}  // namespace volmar::command
