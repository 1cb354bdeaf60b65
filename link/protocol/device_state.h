// The values last decoded from reply records. A field changes only when a
// reply carries its record (or a procedure empties it before asking).
#pragma once

#include <cstdint>

#include "link/protocol/byte_text.h"

namespace volmar {

struct DeviceState {
  uint16_t Tag1Word = 0;
  uint16_t Tag2Word = 0;
  uint16_t Tag3Word = 0;
  uint16_t Tag4Word = 0;
  int32_t Counter0 = 0;
  int32_t Counter1 = 0;
  uint32_t Tag7Long = 0;
  uint32_t Tag8Long = 0;
  int32_t Encoder = 0;
  uint8_t DigitalInputs = 0;
  uint8_t KeyGroup = 0;
  uint8_t KeyCode = 0;
  ByteText<48> DataText;
  ByteText<48> ExtDataText;
  ByteText<16> NvramText;
  ByteText<64> VersionText;
  ByteText<64> Tag35Text;
};

// The device values that have a window field of their own.
enum class DeviceField {
  Counter0,       // vctr0
  Counter1,       // vctr1
  Encoder,        // venc
  DigitalInputs,  // vdin
  KeyCode,        // vtus
  DataText,       // vveri
  ExtDataText,    // extdat
  VersionText,    // qtnvno
};

}  // namespace volmar
