/*
 * Turns one field of the device state, or the motor byte, into display text: numbers through
 * QString::number, texts through the terminal's code page.
 */
#include "console/field_text.h"

#include "console/code_page_1254.h"

namespace volmar {

QString DeviceFieldText(DeviceField field, const DeviceState& state) {
  switch (field) {
    case DeviceField::Counter0:
      return QString::number(state.Counter0);
    case DeviceField::Counter1:
      return QString::number(state.Counter1);
    case DeviceField::Encoder:
      return QString::number(state.Encoder);
    case DeviceField::DigitalInputs:
      return QString::number(state.DigitalInputs);
    case DeviceField::KeyCode:
      return QString::number(state.KeyCode);
    case DeviceField::DataText:
      return DecodeFromTerminal(state.DataText.View());
    case DeviceField::ExtDataText:
      return DecodeFromTerminal(state.ExtDataText.View());
    case DeviceField::VersionText:
      return DecodeFromTerminal(state.VersionText.View());
  }
  // A field without a case above shows as empty.
  return {};
}

QString MotorText(uint8_t value) {
  // The byte widens to int, so 65 shows as 65 and not as the letter A.
  return QString::number(value);
}

}  // namespace volmar
