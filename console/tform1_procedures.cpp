// The service procedures started from the menus, and what they ask of the
// window while the keypad test waits for a key.
#include "console/tform1.h"
#include "procedures/eeprom_download.h"
#include "procedures/firmware_programming.h"
#include "procedures/flash_check.h"
#include "procedures/keypad_check.h"
#include "procedures/nvram_check.h"
#include "procedures/rs232_download.h"
#include "procedures/rs232_loop_check.h"

namespace volmar {

void TForm1::SETUPClick() {
  volmar::ProgramFirmware(link_, *this);
}
void TForm1::FLASHClick() {
  volmar::DownloadToEeprom(link_, *this);
}
void TForm1::RS232Click() {
  volmar::DownloadOverRs232(link_, *this);
}
void TForm1::TUSTClick() {
  volmar::RunKeypadTest(link_, *this);
}
void TForm1::NVRAMTClick() {
  volmar::RunNvramTest(link_, *this, pattern_random_);
}
void TForm1::FLASHTClick() {
  volmar::RunFlashTest(link_, *this, pattern_random_);
}
void TForm1::RS232TClick() {
  volmar::RunRs232LoopTest(link_, *this);
}

void TForm1::WaitingForKey(bool waiting) {
  ui.KeyWaitAbandon->SetWaiting(waiting);
}

bool TForm1::AbandonRequested() {
  return ui.KeyWaitAbandon->requested();
}

}  // namespace volmar
