// The protocol's numbers as the terminal knows them. They carry the console's
// names (link/) but are written down here again, so that the simulated
// terminal stays an independent check of the console's own numbers: a wrong
// flag or start byte in the console is refused here, not echoed.
#pragma once

#include <cstdint>

namespace volmar::sim {

// The bytes that frame requests and replies.
namespace framing {
// Starts every frame; inside a frame's data it is sent twice.
inline constexpr uint8_t kStartByte = 0xAA;
// The reply's flags byte: a record area with its length and CRC follows, a
// motor byte stands ahead of it, and the status code in the low four bits.
inline constexpr uint8_t kFlagRecords = 0x80;
inline constexpr uint8_t kFlagMotor = 0x40;
inline constexpr uint8_t kStatusMask = 0x0F;
}  // namespace framing

namespace command {
inline constexpr uint8_t kFirmwareBlock = 3;
inline constexpr uint8_t kEndProgramming = 6;
inline constexpr uint8_t kEnterProgramming = 9;
inline constexpr uint8_t kSetClock = 10;
inline constexpr uint8_t kDisplayText = 12;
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
}  // namespace command

namespace status {
inline constexpr uint8_t kOk = 0;
inline constexpr uint8_t kSetupMode = 1;
inline constexpr uint8_t kParameterError = 2;
inline constexpr uint8_t kUnknownCommand = 4;
inline constexpr uint8_t kCannotCarryOut = 5;
}  // namespace status

namespace record_tag {
inline constexpr uint8_t kWord1 = 1;
inline constexpr uint8_t kWord2 = 2;
inline constexpr uint8_t kWord3 = 3;
inline constexpr uint8_t kWord4 = 4;
inline constexpr uint8_t kCounter0 = 5;
inline constexpr uint8_t kCounter1 = 6;
inline constexpr uint8_t kLong7 = 7;
inline constexpr uint8_t kLong8 = 8;
inline constexpr uint8_t kEncoder = 9;
inline constexpr uint8_t kInputs = 10;
inline constexpr uint8_t kKey = 11;
inline constexpr uint8_t kDataText = 12;
inline constexpr uint8_t kPassedOver = 13;
inline constexpr uint8_t kExtDataText = 14;
inline constexpr uint8_t kNvram = 16;
inline constexpr uint8_t kVersion = 32;
inline constexpr uint8_t kText35 = 35;
}  // namespace record_tag

}  // namespace volmar::sim
