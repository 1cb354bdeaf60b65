// The texts the STATUS field shows for the outcome of an exchange (UTF-8).
#pragma once

#include <cstdint>

namespace volmar {

inline constexpr const char* kLinkFailureText = "iletişim hatası";

// The text for status code 0..15 of an accepted reply.
const char* StatusText(uint8_t status_code);

}  // namespace volmar
