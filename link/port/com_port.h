// The console's two serial ports as the operator knows them: "com1:" and
// "com2:". The port layer maps them onto the host's devices; nothing else
// spells their names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace volmar {

enum class ComPort : uint8_t { Com1, Com2 };

// "com1:" or "com2:", as the operator's messages write them.
const char* PortName(ComPort port);
ComPort OtherPort(ComPort port);
// The com port `name` names; none for a path or any other name.
std::optional<ComPort> ComPortNamed(std::string_view name);

}  // namespace volmar
