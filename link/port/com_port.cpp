/*
 * Turns the two ports into their names and back; a name must match exactly, so "com1" without its
 * colon gives none.
 */
#include "link/port/com_port.h"

namespace volmar {

const char* PortName(ComPort port) {
  return port == ComPort::Com1 ? "com1:" : "com2:";
}

ComPort OtherPort(ComPort port) {
  return port == ComPort::Com1 ? ComPort::Com2 : ComPort::Com1;
}

std::optional<ComPort> ComPortNamed(std::string_view name) {
  if (name == PortName(ComPort::Com1)) return ComPort::Com1;
  if (name == PortName(ComPort::Com2)) return ComPort::Com2;
  return std::nullopt;
}

}  // namespace volmar
