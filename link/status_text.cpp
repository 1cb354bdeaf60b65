/*
 * Maps a status code to its Turkish text through literal case numbers, so a changed code has to be
 * changed here by hand; the returned literals are not to be freed.
 */
#include "status_text.h"

namespace volmar {

const char* StatusText(uint8_t status_code) {
  switch (status_code) {
    case 0:
      return "Tamam";
    case 1:
      return "Setup Modu";
    case 2:
      return "Parametre Hatası";
    case 3:
      return "EEPROM Yazma Hatası";
    case 4:
      return "Tanımsız Komut";
    case 5:
      return "Gerçeklenemez İstek";
    case 6:
      return "Kalibrasyon Hatası";
    case 7:
      return "NVRAM Yazma Hatası";
    default:
      return "ACK HATASI";  // 8..15: flags bit 3 reports an acknowledge error
  }
}

}  // namespace volmar
