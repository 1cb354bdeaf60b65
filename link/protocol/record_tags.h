// The tags of the records in a reply: byte 0 of each record.
#pragma once

#include <cstdint>

namespace volmar::record_tag {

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
inline constexpr uint8_t kPassedOver = 13;  // one byte the console does not use
inline constexpr uint8_t kExtDataText = 14;
inline constexpr uint8_t kNvram = 16;
inline constexpr uint8_t kVersion = 32;
inline constexpr uint8_t kText35 = 35;

}  // namespace volmar::record_tag
