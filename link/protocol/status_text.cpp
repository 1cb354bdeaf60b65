/*
 * Gives the operator's Turkish wording for a terminal's status code; the pointers lead to string
 * literals, so they stay valid and are not freed.
 */
#include "link/protocol/status_text.h"

#include "link/protocol/status_codes.h"

namespace volmar {

// Expects the flags already masked with kStatusMask: 0x80, status 0 with records, would otherwise
// reach the default.
const char* StatusText(uint8_t status_code) {
  switch (status_code) {
    case status::kOk:
      return "Tamam";
    case status::kSetupMode:
      return "Setup Modu";
    case status::kParameterError:
      return "Parametre Hatası";
    case status::kEepromWriteError:
      return "EEPROM Yazma Hatası";
    case status::kUnknownCommand:
      return "Tanımsız Komut";
    case status::kCannotCarryOut:
      return "Gerçeklenemez İstek";
    case status::kCalibrationError:
      return "Kalibrasyon Hatası";
    case status::kNvramWriteError:
      return "NVRAM Yazma Hatası";
    default:
      return "ACK HATASI";  // 8..15: flags bit 3 reports an acknowledge error
  }
}

}  // namespace volmar
