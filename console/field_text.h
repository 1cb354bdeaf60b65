// What the window's fields show of the values decoded from the terminal's
// replies: numbers in decimal, texts in code page 1254 up to their first zero
// byte. Qt Core only, so that these can be checked without a window.
#pragma once

#include <QString>
#include <cstdint>

#include "link/protocol/device_state.h"

namespace volmar {

QString DeviceFieldText(DeviceField field, const DeviceState& state);

// The motor byte as the Motor field shows it.
QString MotorText(uint8_t value);

}  // namespace volmar
